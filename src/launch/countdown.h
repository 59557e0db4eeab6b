// The wait after each start: a hint and a row of dots, cut short by any key.
#pragma once

#include <string_view>

namespace wochlauf {

struct RunContext;
struct ScheduleEntry;

// hh*3600 + mm*60 + ss of an "hh:mm:ss" text.
long secondOfDay(std::string_view timeText);

// Returns when the wait is over or a key other than "a" was pressed; "a" ends
// the run through abortRun and does not return.
void runCountdown(RunContext& ctx, const ScheduleEntry& entry);

}  // namespace wochlauf
