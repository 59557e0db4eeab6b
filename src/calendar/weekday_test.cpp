#include "calendar/weekday.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/run_context.h"
#include "support/scripted_host.h"

namespace wochlauf {
namespace {

using testing::ScriptedHost;
using Kind = ScriptedHost::Kind;

// Counts how often the run asks for the date: the day is taken once per run.
class DateCountingHost : public ScriptedHost {
 public:
  int dateReads = 0;
  std::string dateText() override {
    ++dateReads;
    return ScriptedHost::dateText();
  }
};

struct DateCase {
  int year;
  unsigned month;
  unsigned day;
  const char* code;
  const char* shown;  // the date as the console shows it
};

// Leap days and the days around them, year ends, both ends of the range a
// DOS clock can hold, and single-digit days and months.
constexpr DateCase kDates[] = {
    {2004, 4, 13, "Di", "13.04.2004"},  {2004, 2, 29, "So", "29.02.2004"},
    {2004, 3, 1, "Mo", "01.03.2004"},   {2000, 2, 29, "Di", "29.02.2000"},
    {2024, 2, 29, "Do", "29.02.2024"},  {2003, 12, 31, "Mi", "31.12.2003"},
    {2004, 1, 1, "Do", "01.01.2004"},   {2004, 12, 31, "Fr", "31.12.2004"},
    {1980, 1, 1, "Di", "01.01.1980"},   {2099, 12, 31, "Do", "31.12.2099"},
    {2004, 3, 5, "Fr", "05.03.2004"},
};

TEST(ComputeToday, GivesTheWeekdayAndDateTextsOfTheSystemDate) {
  for (const DateCase& c : kDates) {
    SCOPED_TRACE(c.shown);
    DateCountingHost host;
    host.setClock(c.year, c.month, c.day, 23, 59, 59);
    RunContext ctx(host);
    computeToday(ctx);

    EXPECT_EQ(ctx.todayCode, c.code);
    const std::string shown = c.shown;
    EXPECT_EQ(ctx.dayText, shown.substr(0, 2));
    EXPECT_EQ(ctx.monthText, shown.substr(3, 2));
    EXPECT_EQ(ctx.yearText, shown.substr(6, 4));
    EXPECT_EQ(host.dateReads, 1);

    // The weekday line is opened with writeText and completed by writeLine,
    // so the split between the two calls is part of what the user sees on a
    // console that wraps at 80 columns.
    ASSERT_EQ(host.console.size(), 5u);
    const std::string head = "Es ist heute " + std::string(c.code) + ", der " +
                             shown.substr(0, 5);
    const std::vector<std::pair<Kind, std::string>> expected = {
        {Kind::Line, ""},
        {Kind::Text, head},
        {Kind::Line, shown.substr(5) + "."},
        {Kind::Line, "Falls das nicht stimmt, kontaktieren Sie mich bitte."},
        {Kind::Line, ""},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(host.console[i].kind, expected[i].first);
      EXPECT_EQ(host.console[i].text, expected[i].second);
    }
  }
}

TEST(ComputeToday, ShowsTheExampleLineForThirteenthOfApril2004) {
  ScriptedHost host;
  host.setClock(2004, 4, 13);
  RunContext ctx(host);
  computeToday(ctx);
  EXPECT_EQ(host.transcript(),
            "\n"
            "Es ist heute Di, der 13.04.2004.\n"
            "Falls das nicht stimmt, kontaktieren Sie mich bitte.\n"
            "\n");
}

TEST(ComputeToday, NamesEveryDayOfAWeekWithItsCode) {
  const char* const codes[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
  for (unsigned offset = 0; offset < 7; ++offset) {
    SCOPED_TRACE(codes[offset]);
    ScriptedHost host;
    host.setClock(2004, 4, 12 + offset);  // 12 April 2004 was a Monday
    RunContext ctx(host);
    computeToday(ctx);
    EXPECT_EQ(ctx.todayCode, codes[offset]);
    EXPECT_EQ(weekdayCodeFor(offset + 1), codes[offset]);
    EXPECT_EQ(isoWeekdayOf(2004, 4, 12 + offset), offset + 1);
  }
}

// A system date that names no day of the calendar has no weekday code.
TEST(ComputeToday, GivesNoCodeForAnInvalidDate) {
  class FixedDateHost : public ScriptedHost {
   public:
    std::string date;
    std::string dateText() override { return date; }
  };
  struct Invalid {
    const char* date;
    int year;
    unsigned month, day;
  };
  const Invalid cases[] = {
      {"02-30-2004", 2004, 2, 30}, {"02-29-2003", 2003, 2, 29}, {"13-01-2004", 2004, 13, 1},
      {"00-10-2004", 2004, 0, 10}, {"04-31-2004", 2004, 4, 31}, {"04-00-2004", 2004, 4, 0},
  };
  for (const Invalid& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(isoWeekdayOf(c.year, c.month, c.day), 0u);
    FixedDateHost host;
    host.date = c.date;
    RunContext ctx(host);
    computeToday(ctx);
    EXPECT_EQ(ctx.todayCode, "");
  }
  FixedDateHost host;
  host.date = "garbage";
  RunContext ctx(host);
  computeToday(ctx);
  EXPECT_EQ(ctx.todayCode, "");
}

TEST(WeekdayCodeFor, HasNoCodeOutsideOneToSeven) {
  EXPECT_EQ(weekdayCodeFor(0), "");
  EXPECT_EQ(weekdayCodeFor(8), "");
}

}  // namespace
}  // namespace wochlauf
