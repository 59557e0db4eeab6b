#include "check/day_run.h"

#include <stdexcept>

#include "host/platform_host.h"
#include "launch/launch_entry.h"
#include "run/run_context.h"
#include "run/start_directory.h"
#include "schedule/select_entry.h"

namespace wochlauf::check {

// Runs nothing, writes nothing, opens nothing: commands and console lines are
// kept for the preview, run log lines are dropped.
class DayRun::Recorder final : public HostServices {
 public:
  explicit Recorder(std::string directory) : directory_(std::move(directory)) {}

  std::vector<std::string> lines;
  bool keepLines = false;  // only what the launcher writes is kept: refusals

  // Commands from now on go to `texts`, over what it held: a step takes the
  // room of the step before, so a line costs no allocation once the longest
  // command has been seen.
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
  // of the run cannot be known beforehand. Outside a recording (the probe)
  // nothing is kept.
  CommandOutcome runCommand(const std::string& text) override {
    if (into_ != nullptr) {
      if (used_ < into_->size())
        (*into_)[used_] = text;
      else
        into_->push_back(text);
      ++used_;
    }
    return CommandOutcome::Ran;
  }
  // The preview must show what this platform's run hands over.
  NameQuoting nameQuoting() override { return platformNameQuoting(); }
  std::string currentDirectory() override { return directory_; }
  void writeLine(const std::string& text) override {
    if (keepLines) lines.push_back(text);
  }
  void writeText(const std::string& text) override {
    if (keepLines) lines.push_back(text);
  }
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

struct DayRun::State {
  explicit State(HostServices& host) : ctx(host) {}
  RunContext ctx;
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
  host_->lines.clear();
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
  host_->lines.clear();
  if (selection.result == SelectionResult::Skip) return;
  if (selection.result == SelectionResult::StopRun) {
    stopLine_ = lineNumber;
    outcome.fate = LineFate::Stop;
    return;
  }
  Step& step = outcome.step;
  host_->keepLines = true;
  host_->recordInto(step.commands);
  launchEntry(ctx, selection.entry);
  host_->endRecording();
  host_->keepLines = false;
  step.line = lineNumber;
  step.number = ctx.selectedCount;
  step.wait = selection.entry.waitSeconds;
  step.directoryMode = selection.entry.directoryMode;
  step.commandText.assign(selection.entry.commandText);
  step.programRefused = false;
  step.refusals.clear();
  // A refusal is three console lines; the launcher writes nothing else.
  const std::vector<std::string>& lines = host_->lines;
  for (std::size_t at = 0; at < lines.size(); at += 3) {
    std::string refusal = lines[at];
    for (std::size_t more = at + 1; more < at + 3 && more < lines.size(); ++more)
      refusal += " / " + lines[more];
    // A refused directory is not entered, and its program is not called.
    step.programRefused = true;
    step.refusals.push_back(std::move(refusal));
  }
  host_->lines.clear();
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
