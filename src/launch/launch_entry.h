// Starting one selected entry through the command interpreter.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "host/host_services.h"

namespace wochlauf {

struct RunContext;
struct ScheduleEntry;

// A text the launcher did not hand over because the interpreter would not
// take a line that long.
struct Refusal {
  enum class What { Batch, Command, ProgramWithParameters, Path };
  What what = What::Command;
  std::string text;       // the refused text, without the quotes around it
  std::size_t limit = 0;  // the longest text of its kind handed over
};

// The three console lines that show a refusal.
std::array<std::string, 3> refusalLines(const RunContext& ctx, const Refusal& refusal);

// What the launcher did with an entry, as values: the checker learns from it
// what a day's run does without reading the console back. The run sets none.
class LaunchObserver {
 public:
  // After each command the interpreter ran, with what became of it.
  virtual void handedOver(const std::string& commandLine, CommandOutcome outcome) = 0;
  // After the refusal was shown; what it names is not handed over.
  virtual void refused(const Refusal& refusal) = 0;
  // Before anything is shown: true when the observer takes the refusal in
  // place of the console's lines and refused(), as one whose run's console
  // nobody reads does. `text` lives for this call only, so a text of
  // hundreds of megabytes is neither copied nor put into a line for it.
  virtual bool refusedInPlace(Refusal::What, std::string_view, std::size_t) { return false; }

 protected:
  ~LaunchObserver() = default;
};

// Hands the entry's command to the interpreter ("call " for a batch file), or
// for directory mode changes drive and directory first and calls the program
// by name; an over-long text is refused with three console lines instead.
// Each hand-over and refusal is also told to ctx.launchObserver, if set.
// Only the command text up to its first LF is handed over.
void launchEntry(RunContext& ctx, const ScheduleEntry& entry);
// The usual command, "echo 0", when not in directory mode: no LF, no point
// (so no ".bat"), no blank at its end and within the limit. The rule hands
// exactly this text over as it is, in one command line.
bool usualCommandText(std::string_view text);
// The same by the whole rule alone: launchEntry hands the usual plain
// command over in a quicker lane and leaves every other entry to this.
void launchEntryByRule(RunContext& ctx, const ScheduleEntry& entry);

// Tells the user once per run, on the error output, when a schedule line holds
// an LF: the file was saved with LF line ends, and how to convert it.
void noteLineFeedLineEnds(RunContext& ctx, std::string_view scheduleLine);

// Tells the user once per run, on the error output, when the echo of a
// command is no UTF-8 on a UTF-8 console: the bytes go to the interpreter as
// they are, and how to convert the file.
void noteEchoNotUtf8(RunContext& ctx, std::string_view commandText);

}  // namespace wochlauf
