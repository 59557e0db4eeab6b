#include "check/day_run.h"

#include <cstring>
#include <set>
#include <stdexcept>
#include <utility>

#include "check/text.h"
#include "host/composed_host.h"
#include "host/platform_host.h"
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

// `text` in the room `to` already has, when it fits: the library's assign
// goes through its general replace, which costs the usual step of a
// "Di 5 echo 0" three times as much.
void copyInto(std::string& to, std::string_view text) {
  if (text.size() > to.capacity()) {
    to.assign(text);
    return;
  }
  to.resize(text.size());
  std::memmove(to.data(), text.data(), text.size());
}

}  // namespace

// The day run's interpreter: runs nothing, and the commands of a recording
// are kept for the preview. With a view of the machine each command is
// answered as this machine would answer it.
class DayRun::Recorder final : public HostInterpreter {
 public:
  Recorder(std::string directory, std::unique_ptr<MachineView> machine)
      : directory_(std::move(directory)), machine_(std::move(machine)) {}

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

  // Without a machine view every change is taken to succeed. Outside a
  // recording (the probe, a step, which the launcher reports itself)
  // nothing is kept. Inline where a day run calls it itself: the usual
  // step pays for a call around a look a quarter of the look itself.
  [[gnu::always_inline]] CommandOutcome runCommand(const std::string& text) override {
    if (into_ != nullptr) keepAt(*into_, used_, text);
    if (!machine_) return CommandOutcome::Ran;
    const MachineAnswer& answer = machine_->look(text);
    if (answer.missing != MachineAnswer::Missing::Nothing) missing_ = answer;
    return answer.outcome;
  }
  // The preview must show what this platform's run hands over.
  NameQuoting nameQuoting() override { return platformNameQuoting(); }
  std::string currentDirectory() override { return directory_; }

  // The last thing found missing since the call before, taken out into
  // `into`. Mostly nothing was: then no text is moved.
  [[gnu::always_inline]] void takeMissingInto(MachineAnswer& into) {
    if (missing_.missing == MachineAnswer::Missing::Nothing) {
      if (into.missing != MachineAnswer::Missing::Nothing) into = MachineAnswer{};
      return;
    }
    into = std::exchange(missing_, MachineAnswer{});
  }
  void forgetMissing() {
    if (missing_.missing != MachineAnswer::Missing::Nothing) missing_ = MachineAnswer{};
  }

 private:
  std::string directory_;
  std::unique_ptr<MachineView> machine_;
  MachineAnswer missing_;
  std::vector<std::string>* into_ = nullptr;
  std::size_t used_ = 0;
};

namespace {

// A step as the launcher reports it: what it handed over and what it refused,
// as values, so no wording of the console is read back.
class StepReport final : public LaunchObserver {
 public:
  explicit StepReport(const RunContext& ctx) : ctx_(ctx) {}

  void start(Step& step, bool keepTexts) {
    step_ = &step;
    used_ = 0;
    keepTexts_ = keepTexts;
    // Mostly nothing to clear: the calls are not made then.
    if (!step.refusals.empty()) step.refusals.clear();
    step.programRefused = false;
    step.emptyHandedOver = false;
  }
  void end() {
    if (step_->commands.size() != used_) step_->commands.resize(used_);
    step_ = nullptr;
  }

  void handedOver(const std::string& commandLine, CommandOutcome outcome) override {
    if (keepTexts_) keepAt(step_->commands, used_, commandLine);
    note(*step_, commandLine, outcome);
  }
  // What start(), one handedOver() and end() leave in a step that keeps no
  // texts, without the report's own state in between: the usual step is
  // one hand-over, and mostly nothing is there to clear.
  static void onlyHandedOver(Step& step, const std::string& commandLine,
                             CommandOutcome outcome) {
    if (!step.refusals.empty()) step.refusals.clear();
    if (!step.commands.empty()) step.commands.clear();
    step.programRefused = false;
    step.emptyHandedOver = false;
    note(step, commandLine, outcome);
  }
  void refused(const Refusal& refusal) override {
    refusedInPlace(refusal.what, refusal.text, refusal.limit);
  }
  // The day run's console is not read: the refusal is kept as every view
  // quotes it, by the start of its text, which is all that is copied.
  bool refusedInPlace(Refusal::What what, std::string_view text, std::size_t limit) override {
    // A refused directory is not entered, and its program is not called.
    step_->programRefused = true;
    const Refusal cut{what, startOf(text), limit};
    std::string shown;
    for (const std::string& line : refusalLines(ctx_, cut))
      shown += (shown.empty() ? "" : " / ") + line +
               (shown.empty() && text.size() > kQuotedBytes ? cutLength(text.size()) : "");
    step_->refusals.push_back(std::move(shown));
    return true;
  }

 private:
  const RunContext& ctx_;
  Step* step_ = nullptr;
  std::size_t used_ = 0;
  bool keepTexts_ = true;

  static void note(Step& step, const std::string& commandLine, CommandOutcome outcome) {
    if (commandLine.empty()) step.emptyHandedOver = true;
    // The launcher calls no program after a change that failed.
    if (outcome == CommandOutcome::ChangeFailed) step.programRefused = true;
  }
};

// The day run's console: the launcher reports its steps as values, so
// nothing written needs to be kept.
class NullConsole final : public HostConsole {
 public:
  void writeLine(const std::string&) override {}
  void writeText(const std::string&) override {}
  void writeError(const std::string&) override {}
  std::string ownText(std::string_view cp437) override { return std::string(cp437); }
};

// No key is ever typed and no interruption comes: nothing a day run waits
// for can keep it.
class NoKeys final : public HostKeyboard {
 public:
  std::string pollKey() override { return {}; }
  bool breakRequested() override { return false; }
  bool keyboardEnded() override { return true; }
  bool interactiveConsole() override { return false; }
  void waitForKeyOrSecond(long) override {}
  void waitForKey() override {}
  void pause(int) override {}
};

// A day run keeps no run log, whose lines alone are stamped with the clock:
// any reading does.
class StoppedClock final : public HostClock {
 public:
  std::string dateText() override { return "01-01-2001"; }
  std::string timeText() override { return "00:00:00"; }
};

// The platform's files, looked at but never changed: no run log is opened,
// and the probe gets no scratch file, so it takes the recorder's
// currentDirectory().
class ReadOnlyFiles final : public HostFiles {
 public:
  explicit ReadOnlyFiles(FileView& view) : view_(view) {}
  FileStatus fileStatus(const std::string& name) override { return view_.fileStatus(name); }
  FileId openForReading(const std::string& name) override {
    const FileId file = view_.openForReading(name);
    opened_.insert(file);
    return file;
  }
  std::size_t readBytes(FileId file, char* buffer, std::size_t capacity) override {
    return view_.readBytes(file, buffer, capacity);
  }
  // Only a file opened here: the platform's own files stay open.
  void closeFile(FileId file) override {
    if (opened_.erase(file) != 0) view_.closeFile(file);
  }
  FileTrust trustworthy(const std::string& name) override { return view_.trustworthy(name); }
  FileId openForAppending(const std::string& name) override {
    throw HostFailure("Datei " + name + " wird bei der Pruefung nicht geoeffnet.");
  }
  void writeBytes(FileId, std::string_view) override {}
  void deleteFile(const std::string&) override {}
  bool claimScratchFile(const std::string&) override { return false; }
  void releaseScratchFile() override {}
  void closeAllFiles() override {
    while (!opened_.empty()) closeFile(*opened_.begin());
  }

 private:
  FileView& view_;
  std::set<FileId> opened_;
};

}  // namespace

struct DayRun::State {
  State(Recorder& recorder, FileView& view)
      : files(view),
        host(HostParts{.interpreter = &recorder,
                       .console = &console,
                       .keyboard = &keys,
                       .clock = &clock,
                       .files = &files}),
        ctx(host),
        report(ctx) {}
  NullConsole console;
  NoKeys keys;
  StoppedClock clock;
  ReadOnlyFiles files;
  ComposedHost host;
  RunContext ctx;
  StepReport report;
  // The entry selected last; its room is reused by the next one.
  ScheduleEntry entry;
};

namespace {

// The longest text a string holds without room of its own.
const std::size_t kTextInString = std::string().capacity();

}  // namespace

DayRun::DayRun(WeekdayCode day, const std::string& startDirectory, FileView& files,
               std::unique_ptr<MachineView> machine)
    : day_(std::move(day)),
      host_(std::make_unique<Recorder>(startDirectory, std::move(machine))),
      state_(std::make_unique<State>(*host_, files)) {
  RunContext& ctx = state_->ctx;
  probeStartDirectory(ctx);
  // What the probe met missing is no step's: each step takes out its own.
  host_->forgetMissing();
  ctx.launchObserver = &state_->report;
  ctx.todayCode = day_;
  // The code the lane compares a line's first two bytes with: one that
  // readUsualLine() would read as a day field of its own.
  laneCode_ = day_.size() == 2 && day_[0] != ' ' && day_[0] != ';' && day_[1] != ' ';
  ctx.interruptible = false;  // NoKeys asks for no interruption
  // ctx.logFile stays empty: the launcher's plan lines are not even put
  // together.
}

DayRun::~DayRun() = default;

long DayRun::entries() const { return state_->ctx.selectedCount; }

bool DayRun::returns() const { return !stopped() && entries() > 0; }

// The lines that the quick day test leaves to the run's selection.
bool DayRun::select(long lineNumber, std::string_view line, LineOutcome& outcome) {
  RunContext& ctx = state_->ctx;
  ScheduleEntry& entry = state_->entry;
  const SelectionResult result = selectEntryInto(line, ctx, entry, reading_);
  if (result == SelectionResult::Skip) return false;
  if (result == SelectionResult::StopRun) {
    stopLine_ = lineNumber;
    outcome.fate = LineFate::Stop;
    return false;
  }
  Step& step = outcome.step;
  state_->report.start(step, keepTexts_ || entry.directoryMode);
  launchEntry(ctx, entry);
  state_->report.end();
  return endStep(lineNumber, outcome);
}

// The selection's and the launcher's own rules, taken in the order they
// are met, for what they make of "Di 5 echo 0": every way out is before
// the entry is counted and its command looked at, which moves this run's
// view of the machine. What selected() writes goes to a console nobody
// reads, and the one hand-over is handOver()'s for a run that honours no
// interruption.
DayRun::Lane DayRun::usualStep(long lineNumber, std::string_view line, LineOutcome& outcome) {
  // A line that begins with the run's code and a blank has it for its day
  // field: three bytes say so, and the reading starts at the wait.
  if (!laneCode_ || line.size() < 3 || line[2] != ' ' || line[0] != day_[0] ||
      line[1] != day_[1] || !readUsualLineAfterDay(line, 2, reading_))
    return Lane::NotTaken;
  RunContext& ctx = state_->ctx;
  const float wait = reading_.wait.value;
  if (!waitSelects(wait) || waitEndsRun(wait)) return Lane::NotTaken;
  const EntryCommand command = entryCommandOf(reading_.fields.rest);
  if (command.directoryMode || command.text.empty() || !usualCommandText(command.text))
    return Lane::NotTaken;
  reading_.split = true;
  reading_.waitRead = true;
  ++ctx.selectedCount;
  ScheduleEntry& entry = state_->entry;
  entry.waitSeconds = wait;
  entry.directoryMode = false;
  copyInto(entry.commandText, command.text);
  Step& step = outcome.step;
  StepReport::onlyHandedOver(step, entry.commandText, host_->runCommand(entry.commandText));
  return endStep(lineNumber, outcome) ? Lane::Plain : Lane::Unusual;
}

[[gnu::always_inline]] inline bool DayRun::endStep(long lineNumber, LineOutcome& outcome) {
  const RunContext& ctx = state_->ctx;
  ScheduleEntry& entry = state_->entry;
  Step& step = outcome.step;
  host_->takeMissingInto(step.missing);
  step.line = lineNumber;
  step.number = ctx.selectedCount;
  step.wait = entry.waitSeconds;
  step.directoryMode = entry.directoryMode;
  // A step kept takes the entry's text, and the entry the step's old room,
  // instead of a copy of a command that may be giant. A text held in the
  // string itself is copied: a swap of two such strings copies three.
  if (keepTexts_) {
    if (entry.commandText.size() <= kTextInString)
      step.commandText.assign(entry.commandText);
    else
      step.commandText.swap(entry.commandText);
  }
  if (!step.programRefused && step.missing.missing == MachineAnswer::Missing::Nothing) ++starts_;
  waitSum_ += static_cast<double>(step.wait);
  outcome.fate = LineFate::Step;
  return step.missing.missing == MachineAnswer::Missing::Nothing &&
         plainAfterDayField(step, reading_);
}

const std::string& DayRun::commandOf(const Step& step) const {
  return keepTexts_ ? step.commandText : state_->entry.commandText;
}

std::vector<std::string> DayRun::finish() {
  // The room of the entries' texts goes back with the check's own.
  std::string().swap(state_->entry.commandText);
  std::vector<std::string> commands;
  if (!returns()) return commands;
  host_->recordInto(commands);
  restoreStartDirectory(state_->ctx);
  host_->endRecording();
  return commands;
}

}  // namespace wochlauf::check
