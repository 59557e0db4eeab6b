/*
 * Cuts ISO, German and clock texts into year, month and day, lets dayOfParts judge digits and
 * calendar, and formats days back into text. The next run is found by walking the weekdays from
 * today. Log stamps go through mktime, so their seconds depend on the process's time zone.
 */
#include "check/dates.h"

#include <ctime>

#include "calendar/date_text.h"
#include "log/log_format.h"

namespace wochlauf::check {
namespace {

// Two places of a stamp that beginsWithStamp has found to be digits.
int twoDigits(std::string_view text) { return (text[0] - '0') * 10 + (text[1] - '0'); }

std::optional<Date> dateOf(std::string_view year, std::string_view month, std::string_view day) {
  return dayOfParts({month, day, year});
}

}  // namespace

std::optional<Date> dateOfIsoText(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  return dateOf(text.substr(0, 4), text.substr(5, 2), text.substr(8, 2));
}

std::optional<Date> dateOfUserText(std::string_view text) {
  // An ISO text has digits at places 2 and 5, so the two dots settle the form.
  if (text.size() == 10 && text[2] == '.' && text[5] == '.')
    return dateOf(text.substr(6, 4), text.substr(3, 2), text.substr(0, 2));
  return dateOfIsoText(text);
}

std::optional<Date> dateOfClockText(std::string_view text) {
  // Only a least length is asked, so a stamp's time may follow the date.
  if (text.size() < 10 || text[2] != '-' || text[5] != '-') return std::nullopt;
  return dateOf(text.substr(6, 4), text.substr(0, 2), text.substr(3, 2));
}

std::string isoText(Date date) {
  const std::chrono::year_month_day ymd{date};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return text;
}

int weekdayIndexOf(Date date) {
  return static_cast<int>(std::chrono::weekday{date}.iso_encoding()) - 1;
}

std::string dayAndDate(Date date) {
  return weekCodes()[static_cast<std::size_t>(weekdayIndexOf(date))] + " " + isoText(date);
}

// The literal is split because \x84 would otherwise take the c as another hex digit.
std::string nextRunText(Date date) { return "n\x84" "chster Lauf: " + dayAndDate(date); }

std::optional<Date> nextRunOf(Date today, const Outcomes& outcomes) {
  // Seven days meet each weekday once; beyond them the outcomes would only repeat.
  for (int ahead = 0; ahead < kDays; ++ahead) {
    const Date day = today + std::chrono::days{ahead};
    if (outcomes[static_cast<std::size_t>(weekdayIndexOf(day))].fate == LineFate::Step)
      return day;
  }
  return std::nullopt;
}

unsigned daysBefore(Date today, int day) {
  unsigned days = 0;
  // From Friday (4) to Monday (0) bits 4, 5 and 6 are set, giving 0x70; today itself gives 0. The
  // day must lie in 0 to 6, as only meeting it ends the loop.
  for (int at = weekdayIndexOf(today); at != day; at = (at + 1) % kDays) days |= 1u << at;
  return days;
}

std::optional<std::int64_t> epochSecondsOfStamp(std::string_view stamp) {
  if (!log_format::beginsWithStamp(stamp)) return std::nullopt;
  const std::optional<Date> date = dateOfClockText(stamp);
  const int hour = twoDigits(stamp.substr(11, 2));
  const int minute = twoDigits(stamp.substr(14, 2));
  const int second = twoDigits(stamp.substr(17, 2));
  // A second of 60 passes as a leap second, and mktime carries it into the next minute.
  if (!date || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  const std::chrono::year_month_day ymd{*date};
  std::tm local{};
  local.tm_year = static_cast<int>(ymd.year()) - 1900;
  local.tm_mon = static_cast<int>(static_cast<unsigned>(ymd.month())) - 1;
  local.tm_mday = static_cast<int>(static_cast<unsigned>(ymd.day()));
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;  // whether summer time held is the time zone's to say
  const std::time_t seconds = std::mktime(&local);
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<std::int64_t>(seconds);
}

}  // namespace wochlauf::check
