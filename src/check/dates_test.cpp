#include "check/dates.h"

#include <gtest/gtest.h>

#include <string>

#include "support/time_zone.h"

namespace wochlauf::check {
namespace {

TEST(Dates, ReadsOnlyDatesTheCalendarHolds) {
  const struct {
    const char* text;
    const char* iso;  // "" for none
  } isoCases[] = {
      {"2026-12-25", "2026-12-25"}, {"2024-02-29", "2024-02-29"}, {"2023-02-29", ""},
      {"1900-02-29", ""},           {"2026-13-01", ""},           {"2026-00-10", ""},
      {"2026-12-32", ""},           {"2026-1-250", ""},           {"26-12-2025", ""},
      {"2026-12-2x", ""},           {"2026-12-25 ", ""},          {"", ""},
      {"+026-12-25", ""},
  };
  for (const auto& c : isoCases) {
    SCOPED_TRACE(c.text);
    const auto date = dateOfIsoText(c.text);
    EXPECT_EQ(date ? isoText(*date) : "", c.iso);
  }
  // A user's date: either form, the same calendar, no third form.
  const struct {
    const char* text;
    const char* iso;  // "" for none
  } userCases[] = {
      {"2026-12-25", "2026-12-25"}, {"25.12.2026", "2026-12-25"}, {"29.02.2024", "2024-02-29"},
      {"29.02.2100", ""},           {"31.11.2026", ""},           {"00.12.2026", ""},
      {"25.13.2026", ""},           {"5.12.2026", ""},            {"25.12.26", ""},
      {"25-12-2026", ""},           {"12-25-2026", ""},           {"2026.12.25", ""},
      {"25.12.2026 ", ""},          {"+5.12.2026", ""},
  };
  for (const auto& c : userCases) {
    SCOPED_TRACE(c.text);
    const auto date = dateOfUserText(c.text);
    EXPECT_EQ(date ? isoText(*date) : "", c.iso);
  }
  const auto clock = dateOfClockText("12-25-2026 08:15:02");
  ASSERT_TRUE(clock.has_value());
  EXPECT_EQ(dayAndDate(*clock), "Fr 2026-12-25");
  EXPECT_FALSE(dateOfClockText("02-30-2026").has_value());
  EXPECT_FALSE(dateOfClockText("12-25-20").has_value());
}

TEST(Dates, TheNextRunIsTheFirstDayFromTodayOnWhoseRunStartsTheLine) {
  const Date friday = *dateOfIsoText("2026-12-25");
  const struct {
    const char* days;  // Mo to So: "x" where that day's run starts the line
    const char* next;
  } cases[] = {
      {"....x..", "Fr 2026-12-25"},  // today counts
      {"x......", "Mo 2026-12-28"},
      {"...x...", "Do 2026-12-31"},  // six days ahead, across the year's end
      {".....xx", "Sa 2026-12-26"},
      {".......", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.days);
    Outcomes outcomes{};
    for (std::size_t day = 0; day < kDays; ++day)
      if (c.days[day] == 'x') outcomes[day].fate = LineFate::Step;
    const auto next = nextRunOf(friday, outcomes);
    EXPECT_EQ(next ? dayAndDate(*next) : "", c.next);
  }
}

// A later pass for one day follows the other days' runs only as far as
// nextRunOf looks before it reaches that day: from today on, that day not
// included. Every other day's fate must not change the next run of its steps.
TEST(Dates, TheDaysBeforeADayAreTheOnesTheNextRunLooksAt) {
  const Date friday = *dateOfIsoText("2026-12-25");
  const struct {
    int day;
    const char* before;  // Mo to So
  } cases[] = {
      {4, "......."},  // today itself: no day before it
      {5, "....x.."},
      {6, "....xx."},
      {0, "....xxx"},  // across the week's end
      {3, "xxx.xxx"},  // the day before today: all others
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.day);
    const unsigned before = daysBefore(friday, c.day);
    std::string shown;
    for (int day = 0; day < kDays; ++day) shown += (before >> day & 1u) ? 'x' : '.';
    EXPECT_EQ(shown, c.before);
    // With the day's own step, any fate of the days outside changes nothing.
    Outcomes outcomes{};
    outcomes[static_cast<std::size_t>(c.day)].fate = LineFate::Step;
    const auto alone = nextRunOf(friday, outcomes);
    for (int day = 0; day < kDays; ++day)
      if (day != c.day && !(before >> day & 1u))
        outcomes[static_cast<std::size_t>(day)].fate = LineFate::Step;
    EXPECT_EQ(nextRunOf(friday, outcomes), alone);
  }
}

// The log holds local time; the seconds follow the checker's time zone.
TEST(Dates, StampsBecomeSecondsInTheTimeZoneOfTheChecker) {
  const struct {
    const char* zone;
    const char* stamp;
    std::int64_t seconds;  // -1: none
  } cases[] = {
      {"UTC0", "12-25-2026 08:15:02", 1798186502},
      {"CET-1", "12-25-2026 08:15:02", 1798186502 - 3600},
#ifndef _WIN32  // the Windows C library knows no rules for the change of time
      {"CET-1CEST,M3.5.0,M10.5.0/3", "07-01-2026 12:00:00", 1782907200 - 7200},
#endif
      {"UTC0", "12-25-2026 24:00:00", -1},
      {"UTC0", "02-30-2026 08:00:00", -1},
      {"UTC0", "12-25-2026", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.stamp);
    const testing::TimeZone zone(c.zone);
    EXPECT_EQ(epochSecondsOfStamp(c.stamp).value_or(-1), c.seconds);
  }
}

}  // namespace
}  // namespace wochlauf::check
