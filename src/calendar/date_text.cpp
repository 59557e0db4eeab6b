/*
 * Cuts month-day-year text at fixed columns and turns the parts into a calendar day or an ISO
 * weekday. Cutting checks nothing: digits are tested as each part is read, and whether the day
 * exists only in dayOfParts, on which the weekday rests.
 */
#include "calendar/date_text.h"

#include "calendar/weekday.h"
#include "host/ascii.h"

namespace wochlauf {
namespace {

// A part of at most `width` decimal digits, or nothing. The width keeps every
// value within what the calendar's types hold exactly.
std::optional<unsigned> readPart(std::string_view text, std::size_t width) {
  // An empty part would otherwise pass the loop and read as 0.
  if (text.empty() || text.size() > width) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (!isAsciiDigit(c)) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

}  // namespace

DateParts splitDateText(std::string_view text) {
  DateParts parts;
  parts.month = text.substr(0, 2);
  // The length tests keep substr from throwing on a start past the end; "04-1" still gives month
  // "04" and day "1".
  if (text.size() > 3) parts.day = text.substr(3, 2);
  if (text.size() > 6) parts.year = text.substr(6, 4);
  return parts;
}

// Judges the form alone: "02-31-2004" passes here, yet dayOfParts gives nothing for it.
bool isDateText(std::string_view text) {
  if (text.size() != 10 || text[2] != '-' || text[5] != '-') return false;
  const DateParts parts = splitDateText(text);
  return readPart(parts.month, 2) && readPart(parts.day, 2) && readPart(parts.year, 4);
}

std::optional<std::chrono::sys_days> dayOfParts(const DateParts& date) {
  const std::optional<unsigned> month = readPart(date.month, 2);
  const std::optional<unsigned> day = readPart(date.day, 2);
  const std::optional<unsigned> year = readPart(date.year, 4);
  if (!month || !day || !year) return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year{static_cast<int>(*year)},
                                        std::chrono::month{*month}, std::chrono::day{*day}};
  // Must precede the conversion, which would quietly turn 02-31-2004 into March 2.
  if (!ymd.ok()) return std::nullopt;
  return std::chrono::sys_days{ymd};
}

std::optional<unsigned> isoWeekdayOfParts(const DateParts& date) {
  const std::optional<std::chrono::sys_days> day = dayOfParts(date);
  if (!day) return std::nullopt;
  // Monday is 1 and Sunday 7, so 04-12-2004 gives 1.
  return std::chrono::weekday{*day}.iso_encoding();
}

}  // namespace wochlauf
