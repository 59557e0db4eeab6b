// The date text of the clock, "mm-dd-yyyy", and the reading of a date from
// its written parts. Every date the tools take, from the clock or from a
// user, is read here, so that a text naming no day of the calendar is
// refused in one place and never turns into a weekday.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace wochlauf {

// The parts of a date text as written, leading zeros kept.
struct DateParts {
  std::string_view month;
  std::string_view day;
  std::string_view year;
};

// Cuts "mm-dd-yyyy" at its fixed places. A text too short for a part leaves
// that part short or empty; nothing is checked.
DateParts splitDateText(std::string_view text);

// Exactly "mm-dd-yyyy": ten characters, digits but for the two "-".
bool isDateText(std::string_view text);

// The ISO weekday (1 = Monday) of the date the parts name, each part written
// in decimal digits only (at most two for month and day, four for the year).
// Nothing for any other text and for a date the calendar does not hold
// (30 February, 29 February 1900, month 13).
std::optional<unsigned> isoWeekdayOfParts(const DateParts& date);

// The day the parts name, by the same reading; nothing where that gives none.
std::optional<std::chrono::sys_days> dayOfParts(const DateParts& date);

}  // namespace wochlauf
