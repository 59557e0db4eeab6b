// Calendar days for the checker's views of time: the day a run of the log
// took place, today, the next day an entry runs, and the seconds a monitor
// wants. Validity is the calendar's: a date std::chrono does not hold is none.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check/schedule_check.h"

namespace wochlauf::check {

using Date = std::chrono::sys_days;

// "JJJJ-MM-TT", as a user writes a date on the command line.
std::optional<Date> dateOfIsoText(std::string_view text);
// A date as a user gives it: "JJJJ-MM-TT" or the German "TT.MM.JJJJ", each
// with its leading zeros, so that no form is read two ways.
std::optional<Date> dateOfUserText(std::string_view text);
// "mm-dd-yyyy", as the clock and the run log's stamps write it (the date
// part of a longer stamp is taken).
std::optional<Date> dateOfClockText(std::string_view text);

std::string isoText(Date date);          // "2026-12-25"
int weekdayIndexOf(Date date);           // Monday 0 .. Sunday 6
std::string dayAndDate(Date date);       // "Fr 2026-12-25"
// "naechster Lauf: Fr 2026-12-25", as the day preview and the week table say it.
std::string nextRunText(Date date);

// The first day from `today` on (today included) whose run starts the line,
// by the line's outcome on each weekday; none for a line no run starts.
std::optional<Date> nextRunOf(Date today, const Outcomes& outcomes);
// The weekdays nextRunOf looks at before it reaches `day` (Monday as bit 0):
// what a step of `day` needs known of the other days' runs.
unsigned daysBefore(Date today, int day);

// A stamp "mm-dd-yyyy hh:mm:ss" of the run log, which holds the local time
// of the machine that ran, as seconds since 1970-01-01 00:00 UTC, read in the
// checker's own time zone (TZ); an hour that the change to summer time skips
// or winter time repeats is taken as the C library's mktime takes it.
std::optional<std::int64_t> epochSecondsOfStamp(std::string_view stamp);

}  // namespace wochlauf::check
