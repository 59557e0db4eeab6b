#include "check/day_run.h"

#include <stdexcept>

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

  std::vector<std::string> commands;
  std::vector<std::string> lines;
  bool keepLines = false;  // only what the launcher writes is kept: refusals

  // Every change is taken to succeed: whether a directory exists on the day
  // of the run cannot be known beforehand.
  CommandOutcome runCommand(const std::string& text) override {
    commands.push_back(text);
    return CommandOutcome::Ran;
  }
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
  host_->commands.clear();
  host_->lines.clear();
  ctx.todayCode = day_;
  ctx.logFile = kDroppedLog;
}

DayRun::~DayRun() = default;

long DayRun::entries() const { return state_->ctx.selectedCount; }

bool DayRun::returns() const { return !stopped() && entries() > 0; }

LineOutcome DayRun::feed(long lineNumber, const std::string& line) {
  LineOutcome outcome;
  if (stopped()) {
    outcome.fate = LineFate::Unreached;
    return outcome;
  }
  RunContext& ctx = state_->ctx;
  // The run's own quick day test first, as the driver does it.
  if (passedOverByDay(line, ctx.todayCode)) return outcome;
  const Selection selection = selectEntry(line, ctx);
  host_->lines.clear();
  if (selection.result == SelectionResult::Skip) return outcome;
  if (selection.result == SelectionResult::StopRun) {
    stopLine_ = lineNumber;
    outcome.fate = LineFate::Stop;
    return outcome;
  }
  host_->keepLines = true;
  launchEntry(ctx, selection.entry);
  host_->keepLines = false;
  Step& step = outcome.step;
  step.line = lineNumber;
  step.number = ctx.selectedCount;
  step.wait = selection.entry.waitSeconds;
  step.directoryMode = selection.entry.directoryMode;
  step.commandText = selection.entry.commandText;
  step.commands = std::move(host_->commands);
  host_->commands.clear();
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
  return outcome;
}

std::vector<std::string> DayRun::finish() {
  if (!returns()) return {};
  restoreStartDirectory(state_->ctx);
  std::vector<std::string> commands = std::move(host_->commands);
  host_->commands.clear();
  return commands;
}

}  // namespace wochlauf::check
