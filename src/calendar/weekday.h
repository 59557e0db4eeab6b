// Today's day of the week, from the system date.
#pragma once

#include <string>

namespace wochlauf {

struct RunContext;

// "Mo" .. "So"; empty before computeToday has run and for an invalid date.
using WeekdayCode = std::string;

// The code for an ISO weekday number, 1 (Monday) to 7 (Sunday).
WeekdayCode weekdayCodeFor(unsigned isoWeekday);

// ISO weekday number (1 = Monday) of a Gregorian date; 0 for an invalid one.
unsigned isoWeekdayOf(int year, unsigned month, unsigned day);

// Reads dateText once, fills todayCode and the three date texts, and tells
// the user which day was taken.
void computeToday(RunContext& ctx);

}  // namespace wochlauf
