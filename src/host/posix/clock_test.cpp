/*
 * Checks the date and time texts and the instants derived from them against fixed inputs, so no
 * case depends on when the tests run. Rounding is tried on broken-down times, which involve no
 * time zone. The other tests change TZ for the whole process and put its earlier value, or its
 * absence, back before they end. The expected moments follow from the rounding: a second's text
 * first appears half a second before that second begins.
 */
#include "host/posix/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace wochlauf::posix {
namespace {

// Takes calendar numbers, while tm counts years from 1900 and months from 0: at(2024, 3, 4, ...)
// stores 124 and 2. Weekday, day of the year and the summer-time flag stay 0.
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
      // Beyond the fields' widths, as printf would write them.
      {at(12345, 1, 2, 0, 0, 0), 0, "01-02-12345", "00:00:00"},
      {at(-5, 1, 2, 0, 0, 0), 0, "01-02--005", "00:00:00"},
  };
  for (const auto& c : cases) {
    const ClockTexts texts = clockTexts(c.local, c.nanoseconds);
    EXPECT_EQ(texts.date, c.date) << c.time;
    EXPECT_EQ(texts.time, c.time) << c.date << " +" << c.nanoseconds << "ns";
  }
}

TEST(ClockTexts, FollowTheLocalTimeZone) {
  // The value is copied because a later setenv may invalidate the pointer from getenv. An empty
  // optional records that TZ was unset, which is not the same as a TZ set to nothing.
  std::optional<std::string> old;
  if (const char* tz = std::getenv("TZ")) old = tz;
  const std::time_t instant = 1709593200;  // 2024-03-04 23:00:00 UTC

  setenv("TZ", "UTC0", 1);
  ClockTexts utc = localClockTexts(instant, 0);
  // POSIX counts offsets westward, so CET-1 is one hour ahead of UTC and 23:00 UTC is midnight of
  // the next day. No tzset comes between: localClockTexts has to notice the new TZ itself.
  setenv("TZ", "CET-1", 1);
  ClockTexts cet = localClockTexts(instant, 0);
  setenv("TZ", "UTC0", 1);
  // 3599 seconds after 23:00:00 is 23:59:59, and the 0.7 s on top rounds it up to 24:00:00 of the
  // old day.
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

// Runs `body` with TZ set to `zone`, and puts the old zone back.
void inZone(const char* zone, const std::function<void()>& body) {
  std::optional<std::string> old;
  if (const char* tz = std::getenv("TZ")) old = tz;
  setenv("TZ", zone, 1);
  // Changing the variable does not by itself renew the C library's zone data, so it is read again
  // here and after the restoration below.
  tzset();
  body();
  if (old) {
    setenv("TZ", old->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(MomentOfReading, IsTheHalfSecondAtWhichTheTextFirstReadsIt) {
  constexpr std::time_t kTen = 1709546400;  // 2024-03-04 10:00:00 UTC
  constexpr long kHalf = 500'000'000L;
  const struct {
    const char* name;
    const char* zone;
    timespec now;
    // A second of the local day: 36001 is 10:00:01. From 23:59:59.2, a wanted 0 is met by the text
    // 24:00:00, half a second before midnight.
    long wanted;
    timespec moment;
  } cases[] = {
      {"the next reading", "UTC0", {kTen, 200'000'000L}, 36001, {kTen, kHalf}},
      {"three on", "UTC0", {kTen, 200'000'000L}, 36003, {kTen + 2, kHalf}},
      {"in the second half", "UTC0", {kTen, 700'000'000L}, 36002, {kTen + 1, kHalf}},
      {"read already", "UTC0", {kTen, 700'000'000L}, 36001, {kTen, 700'000'000L}},
      {"gone past", "UTC0", {kTen, 200'000'000L}, 35990, {kTen, 200'000'000L}},
      {"24:00:00", "UTC0", {kTen + 50399, 200'000'000L}, 0, {kTen + 50399, kHalf}},
      {"after midnight", "UTC0", {kTen + 50399, 200'000'000L}, 1, {kTen + 50400, kHalf}},
      {"in another zone", "CET-1", {kTen, 200'000'000L}, 39602, {kTen + 1, kHalf}},
      // 31 March 2024, 00:59:58.2 UTC is 01:59:58 in Berlin; at 01:00 UTC the
      // clock goes from 02:00 to 03:00. Neither 02:00:01, which is never
      // read, nor 03:00:01, which is read at 01:00:00.5 UTC, lies where
      // today's offset puts it: the wait looks again at the next change.
      {"skipped by summer time", "CET-1CEST,M3.5.0,M10.5.0/3", {1711846798, 200'000'000L}, 7201,
       {1711846798, kHalf}},
      {"after the change", "CET-1CEST,M3.5.0,M10.5.0/3", {1711846798, 200'000'000L}, 10801,
       {1711846798, kHalf}},
      {"the change is next", "CET-1CEST,M3.5.0,M10.5.0/3", {1711846799, 700'000'000L}, 10801,
       {1711846800, kHalf}},
  };
  for (const auto& c : cases) {
    inZone(c.zone, [&] {
      const timespec moment = momentOfReading(c.wanted, c.now);
      EXPECT_EQ(moment.tv_sec, c.moment.tv_sec) << c.name;
      EXPECT_EQ(moment.tv_nsec, c.moment.tv_nsec) << c.name;
    });
  }
}

}  // namespace
}  // namespace wochlauf::posix
