#include "check/day_run.h"

#include <stdexcept>

#include "launch/launch_entry.h"
#include "run/run_context.h"
#include "run/start_directory.h"
#include "schedule/select_entry.h"

namespace wochlauf::check {
namespace {

// Puts `text` at texts[used++], over what that place held: a step takes the
// room of the step before, so a line costs no allocation once the longest
// command has been seen.
void keepAt(std::vector<std::string>& texts, std::size_t& used, const std::string& text) {
  if (used < texts.size())
    texts[used] = text;
  else
    texts.push_back(text);
  ++used;
}

}  // namespace

// Runs nothing, writes nothing, opens nothing: the commands of a recording
// are kept, console and run log lines are dropped.
class DayRun::Recorder final : public HostServices {
 public:
  explicit Recorder(std::string directory) : directory_(std::move(directory)) {}

  // Commands from now on go to `texts`, over what it held.
  void recordInto(std::vector<std::string>& texts) {
    into_ = &texts;
    used_ = 0;
  }
  // The end of a recording: `texts` holds exactly what was handed over.
  void endRecording() {
    if (into_ != nullptr) into_->resize(used_);
    into_ = nullptr;
    used_ = 0;
  }

  // Every change is taken to succeed: whether a directory exists on the day
  // of the run cannot be known beforehand. Outside a recording (the probe,
  // a step, which the launcher reports itself) nothing is kept.
  CommandOutcome runCommand(const std::string& text) override {
    if (into_ != nullptr) keepAt(*into_, used_, text);
    return CommandOutcome::Ran;
  }
  std::string currentDirectory() override { return directory_; }
  void writeLine(const std::string&) override {}
  void writeText(const std::string&) override {}
  void writeError(const std::string&) override {}
  std::string ownText(std::string_view cp437) override { return std::string(cp437); }
  std::string pollKey() override { return {}; }
  bool breakRequested() override { return false; }
  bool keyboardEnded() override { return true; }
  bool interactiveConsole() override { return false; }
  void waitForKeyOrNextSecond() override {}
  void waitForKey() override {}
  void pause(int) override {}
  std::string dateText() override { return "01-01-2001"; }
  std::string timeText() override { return "00:00:00"; }
  std::string commandTail() override { return {}; }
  FileId openForReading(const std::string& name) override {
    throw HostFailure("Datei " + name + " wird bei der Pruefung nicht geoeffnet.");
  }
  std::size_t readBytes(FileId, char*, std::size_t) override { return 0; }
  FileId openForAppending(const std::string& name) override {
    throw HostFailure("Datei " + name + " wird bei der Pruefung nicht geoeffnet.");
  }
  void writeBytes(FileId, std::string_view) override {}
  FileStatus fileStatus(const std::string&) override { return {FileKind::Regular, 1}; }
  void deleteFile(const std::string&) override {}
  // No scratch file, so no listing: the probe takes currentDirectory().
  bool claimScratchFile(const std::string&) override { return false; }
  void releaseScratchFile() override {}
  void closeFile(FileId) override {}
  void closeAllFiles() override {}

 private:
  std::string directory_;
  std::vector<std::string>* into_ = nullptr;
  std::size_t used_ = 0;
};

namespace {

// A step as the launcher reports it: what it handed over and what it refused,
// as values, so no wording of the console is read back.
class StepReport final : public LaunchObserver {
 public:
  explicit StepReport(const RunContext& ctx) : ctx_(ctx) {}

  void start(Step& step) {
    step_ = &step;
    used_ = 0;
    step.refusals.clear();
    step.programRefused = false;
  }
  void end() {
    step_->commands.resize(used_);
    step_ = nullptr;
  }

  void handedOver(const std::string& commandLine, CommandOutcome) override {
    keepAt(step_->commands, used_, commandLine);
  }
  void refused(const Refusal& refusal) override {
    // A refused directory is not entered, and its program is not called.
    step_->programRefused = true;
    std::string shown;
    for (const std::string& line : refusalLines(ctx_, refusal))
      shown += (shown.empty() ? "" : " / ") + line;
    step_->refusals.push_back(std::move(shown));
  }

 private:
  const RunContext& ctx_;
  Step* step_ = nullptr;
  std::size_t used_ = 0;
};

}  // namespace

struct DayRun::State {
  explicit State(HostServices& host) : ctx(host), report(ctx) {}
  RunContext ctx;
  StepReport report;
};

namespace {

// The run log's file id for the launch plan lines; the recorder drops them.
constexpr FileId kDroppedLog = 1;

}  // namespace

DayRun::DayRun(WeekdayCode day, const std::string& startDirectory)
    : day_(std::move(day)),
      host_(std::make_unique<Recorder>(startDirectory)),
      state_(std::make_unique<State>(*host_)) {
  RunContext& ctx = state_->ctx;
  probeStartDirectory(ctx);
  ctx.launchObserver = &state_->report;
  ctx.todayCode = day_;
  ctx.logFile = kDroppedLog;
}

DayRun::~DayRun() = default;

long DayRun::entries() const { return state_->ctx.selectedCount; }

bool DayRun::returns() const { return !stopped() && entries() > 0; }

// The lines that the quick day test leaves to the run's selection.
void DayRun::select(long lineNumber, std::string_view line, LineOutcome& outcome) {
  RunContext& ctx = state_->ctx;
  const Selection selection = selectEntry(line, ctx);
  if (selection.result == SelectionResult::Skip) return;
  if (selection.result == SelectionResult::StopRun) {
    stopLine_ = lineNumber;
    outcome.fate = LineFate::Stop;
    return;
  }
  Step& step = outcome.step;
  state_->report.start(step);
  launchEntry(ctx, selection.entry);
  state_->report.end();
  step.line = lineNumber;
  step.number = ctx.selectedCount;
  step.wait = selection.entry.waitSeconds;
  step.directoryMode = selection.entry.directoryMode;
  step.commandText.assign(selection.entry.commandText);
  if (!step.programRefused) ++starts_;
  waitSum_ += static_cast<double>(step.wait);
  outcome.fate = LineFate::Step;
}

std::vector<std::string> DayRun::finish() {
  std::vector<std::string> commands;
  if (!returns()) return commands;
  host_->recordInto(commands);
  restoreStartDirectory(state_->ctx);
  host_->endRecording();
  return commands;
}

}  // namespace wochlauf::check
