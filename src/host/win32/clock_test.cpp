/*
 * Pins the rounding of the time text, the layout of the date text and the search from a wanted
 * reading back to its instant. The first two use fixed SYSTEMTIME values; the last starts from the
 * running clock and goes through the local zone, so it checks relations between readings, not
 * fixed times.
 */
#include "host/win32/clock.h"

#include <gtest/gtest.h>

#include <string>

namespace wochlauf::win32 {
namespace {

SYSTEMTIME at(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second,
              WORD milliseconds) {
  SYSTEMTIME time{};
  time.wYear = year;
  time.wMonth = month;
  time.wDay = day;
  time.wHour = hour;
  time.wMinute = minute;
  time.wSecond = second;
  time.wMilliseconds = milliseconds;
  return time;
}

TEST(Clock, TimeIsRoundedToTheNearestSecond) {
  struct Case {
    WORD hour, minute, second, milliseconds;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, 0, 0, "00:00:00"},
      {8, 15, 2, 499, "08:15:02"},
      {8, 15, 2, 500, "08:15:03"},
      {8, 15, 59, 500, "08:16:00"},
      {8, 59, 59, 700, "09:00:00"},
      {23, 59, 59, 499, "23:59:59"},
      // The last half second of the day does not carry into the next one.
      {23, 59, 59, 500, "24:00:00"},
      {23, 59, 59, 999, "24:00:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(timeTextOf(at(2004, 4, 12, c.hour, c.minute, c.second, c.milliseconds)), c.text)
        << c.text;
  }
}

TEST(Clock, DateIsMonthDayYearWithLeadingZeros) {
  EXPECT_EQ(dateTextOf(at(2004, 4, 12, 23, 59, 59, 999)), "04-12-2004");
  EXPECT_EQ(dateTextOf(at(2026, 12, 31, 0, 0, 0, 0)), "12-31-2026");
}

long readingOf(ULONGLONG systemTime) {
  const std::string text = timeTextOf(localTimeOf(systemTime));
  // 24:00:00 is 0 of the next day.
  return (std::stol(text.substr(0, 2)) * 3600 + std::stol(text.substr(3, 2)) * 60 +
          std::stol(text.substr(6, 2))) %
         86400;
}

TEST(Clock, TheMomentOfAReadingIsTheFirstInstantThatReadsIt) {
  constexpr ULONGLONG kSecond = 10'000'000;
  const ULONGLONG whole = systemTimeNow() / kSecond * kSecond;
  // The fractions 0 and 0.2 s lie before the half second, 0.7 s after it. From 0.2 s the next
  // change of the reading is 0.3 s off, from 0.7 s it is 0.8 s off.
  for (const ULONGLONG fraction : {ULONGLONG{0}, kSecond / 5, kSecond * 7 / 10}) {
    const ULONGLONG now = whole + fraction;
    const long reading = readingOf(now);
    for (const long ahead : {1L, 3L}) {
      const long wanted = (reading + ahead) % 86400;
      const ULONGLONG moment = momentOfReading(wanted, now);
      EXPECT_EQ(readingOf(moment), wanted) << ahead << " on";
      // One tick of 100 ns earlier the milliseconds are 499, which still round down to the second
      // before. Adding 86399 instead of taking 1 away keeps a wanted 0 from going negative.
      EXPECT_EQ(readingOf(moment - 1), (wanted + 86399) % 86400) << "not the first instant";
    }
    for (const long behind : {0L, 2L}) {
      EXPECT_EQ(momentOfReading((reading + 86400 - behind) % 86400, now), now)
          << "read already or past";
    }
  }
}

}  // namespace
}  // namespace wochlauf::win32
