// Starting one selected entry through the command interpreter.
#pragma once

namespace wochlauf {

struct RunContext;
struct ScheduleEntry;

// Hands the entry's command to the interpreter ("call " for a batch file), or
// for directory mode changes drive and directory first and calls the program
// by name; an over-long text is refused with three console lines instead.
void launchEntry(RunContext& ctx, const ScheduleEntry& entry);

}  // namespace wochlauf
