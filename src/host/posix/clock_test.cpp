#include "host/posix/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace wochlauf::posix {
namespace {

std::tm at(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

TEST(ClockTexts, RoundToTheNearestSecondHalfUp) {
  const struct {
    std::tm local;
    long nanoseconds;
    const char* date;
    const char* time;
  } cases[] = {
      {at(2024, 3, 4, 10, 0, 0), 0, "03-04-2024", "10:00:00"},
      {at(2024, 3, 4, 10, 0, 0), 499'999'999, "03-04-2024", "10:00:00"},
      {at(2024, 3, 4, 10, 0, 0), 500'000'000, "03-04-2024", "10:00:01"},
      {at(2024, 3, 4, 8, 5, 9), 0, "03-04-2024", "08:05:09"},
      {at(2004, 4, 12, 10, 59, 59), 600'000'000, "04-12-2004", "11:00:00"},
      {at(2003, 12, 31, 23, 59, 59), 400'000'000, "12-31-2003", "23:59:59"},
      // The last half second of a day: 24:00:00, and still the old date.
      {at(2003, 12, 31, 23, 59, 59), 500'000'000, "12-31-2003", "24:00:00"},
      {at(2004, 1, 1, 0, 0, 0), 0, "01-01-2004", "00:00:00"},
      {at(999, 1, 2, 0, 0, 0), 0, "01-02-0999", "00:00:00"},
  };
  for (const auto& c : cases) {
    const ClockTexts texts = clockTexts(c.local, c.nanoseconds);
    EXPECT_EQ(texts.date, c.date) << c.time;
    EXPECT_EQ(texts.time, c.time) << c.date << " +" << c.nanoseconds << "ns";
  }
}

TEST(ClockTexts, FollowTheLocalTimeZone) {
  std::optional<std::string> old;
  if (const char* tz = std::getenv("TZ")) old = tz;
  const std::time_t instant = 1709593200;  // 2024-03-04 23:00:00 UTC

  setenv("TZ", "UTC0", 1);
  ClockTexts utc = localClockTexts(instant, 0);
  setenv("TZ", "CET-1", 1);
  ClockTexts cet = localClockTexts(instant, 0);
  setenv("TZ", "UTC0", 1);
  ClockTexts lastHalfSecond = localClockTexts(instant + 3599, 700'000'000);

  if (old) {
    setenv("TZ", old->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();

  EXPECT_EQ(utc.date, "03-04-2024");
  EXPECT_EQ(utc.time, "23:00:00");
  EXPECT_EQ(cet.date, "03-05-2024");
  EXPECT_EQ(cet.time, "00:00:00");
  EXPECT_EQ(lastHalfSecond.date, "03-04-2024");
  EXPECT_EQ(lastHalfSecond.time, "24:00:00");
}

}  // namespace
}  // namespace wochlauf::posix
