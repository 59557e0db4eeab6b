#include "calendar/weekday.h"

#include <array>
#include <chrono>

#include "calendar/date_text.h"
#include "run/run_context.h"

namespace wochlauf {
namespace {

constexpr std::array<const char*, 7> kCodes = {"Mo", "Di", "Mi", "Do",
                                               "Fr", "Sa", "So"};

}  // namespace

WeekdayCode weekdayCodeFor(unsigned isoWeekday) {
  if (isoWeekday < 1 || isoWeekday > 7) return {};
  return kCodes[isoWeekday - 1];
}

unsigned isoWeekdayOf(int year, unsigned month, unsigned day) {
  using namespace std::chrono;
  const year_month_day date{std::chrono::year{year} / std::chrono::month{month} /
                            std::chrono::day{day}};
  // The days since the epoch of an invalid date (30 February, month 0) are
  // unspecified: such a date has no weekday, and so no code.
  if (!date.ok()) return 0;
  return weekday{sys_days{date}}.iso_encoding();
}

void computeToday(RunContext& ctx) {
  const std::string date = ctx.host.dateText();
  // The texts are kept as written, leading zeros included; a date that names
  // no day of the calendar gives no code.
  const DateParts parts = splitDateText(date);
  ctx.monthText = parts.month;
  ctx.dayText = parts.day;
  ctx.yearText = parts.year;
  ctx.todayCode = weekdayCodeFor(isoWeekdayOfParts(parts).value_or(0));

  HostServices& host = ctx.host;
  host.writeLine("");
  host.writeText("Es ist heute " + ctx.todayCode + ", der " + ctx.dayText +
                 "." + ctx.monthText);
  host.writeLine("." + ctx.yearText + ".");
  host.writeLine("Falls das nicht stimmt, kontaktieren Sie mich bitte.");
  host.writeLine("");
}

}  // namespace wochlauf
