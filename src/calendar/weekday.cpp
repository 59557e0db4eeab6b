#include "calendar/weekday.h"

#include <array>
#include <charconv>
#include <chrono>
#include <string_view>

#include "run/run_context.h"

namespace wochlauf {
namespace {

constexpr std::array<const char*, 7> kCodes = {"Mo", "Di", "Mi", "Do",
                                               "Fr", "Sa", "So"};

// The date text holds exactly two or four digits per part; anything else
// reads as 0, which makes the date invalid.
unsigned readDecimal(std::string_view text) {
  unsigned value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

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
  // "mm-dd-yyyy": the texts are kept as written, leading zeros included.
  ctx.monthText = date.substr(0, 2);
  ctx.dayText = date.size() > 3 ? date.substr(3, 2) : std::string();
  ctx.yearText = date.size() > 6 ? date.substr(6, 4) : std::string();
  ctx.todayCode = weekdayCodeFor(isoWeekdayOf(
      static_cast<int>(readDecimal(ctx.yearText)), readDecimal(ctx.monthText),
      readDecimal(ctx.dayText)));

  HostServices& host = ctx.host;
  host.writeLine("");
  host.writeText("Es ist heute " + ctx.todayCode + ", der " + ctx.dayText +
                 "." + ctx.monthText);
  host.writeLine("." + ctx.yearText + ".");
  host.writeLine("Falls das nicht stimmt, kontaktieren Sie mich bitte.");
  host.writeLine("");
}

}  // namespace wochlauf
