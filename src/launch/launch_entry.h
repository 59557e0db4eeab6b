// Starting one selected entry through the command interpreter.
#pragma once

#include <string>
#include <string_view>

namespace wochlauf {

struct RunContext;
struct ScheduleEntry;

// Hands the entry's command to the interpreter ("call " for a batch file), or
// for directory mode changes drive and directory first and calls the program
// by name; an over-long text is refused with three console lines instead.
// Only the command text up to its first LF is handed over.
void launchEntry(RunContext& ctx, const ScheduleEntry& entry);

// Tells the user once per run, on the error output, when a schedule line holds
// an LF: the file was saved with LF line ends, and how to convert it.
void noteLineFeedLineEnds(RunContext& ctx, std::string_view scheduleLine);

}  // namespace wochlauf
