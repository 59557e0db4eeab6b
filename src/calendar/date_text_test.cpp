/*
 * Checks the path from a date text to a weekday in three separate steps, each with a table of
 * cases: the cut at fixed places, the test of the form, and the calendar's verdict on the parts.
 * Each step needs its own refusals, since the cut takes "garbage" without complaint and the form
 * test passes a month 99.
 */
#include "calendar/date_text.h"

#include <gtest/gtest.h>

#include <optional>

namespace wochlauf {
namespace {

// "garbage" gives "ga", "ba" and "e": places 0-1, 3-4 and from 6 on are taken, and whatever stands
// at 2 and 5 is skipped.
TEST(SplitDateText, KeepsThePartsAsWrittenAndCutsShortTextsShort) {
  const struct {
    const char* text;
    const char* month;
    const char* day;
    const char* year;
  } cases[] = {
      {"04-13-2004", "04", "13", "2004"}, {"12-31-99999", "12", "31", "9999"},
      {"garbage", "ga", "ba", "e"},       {"04-1", "04", "1", ""},
      {"04", "04", "", ""},               {"", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const DateParts parts = splitDateText(c.text);
    EXPECT_EQ(parts.month, c.month);
    EXPECT_EQ(parts.day, c.day);
    EXPECT_EQ(parts.year, c.year);
  }
}

TEST(IsDateText, WantsTenCharactersOfDigitsAndTwoDashes) {
  EXPECT_TRUE(isDateText("04-13-2004"));
  EXPECT_TRUE(isDateText("99-99-0000"));  // the form only, not the calendar
  for (const char* text : {"04-13-200", "04-13-20045", "04/13/2004", "4-13-2004 ", "04-1a-2004",
                           "04-13-2o04", "+4-13-2004", ""})
    EXPECT_FALSE(isDateText(text)) << text;
}

// The calendar decides, leap days by the Gregorian rule included; a part
// that is not plain digits never reaches it.
TEST(IsoWeekdayOfParts, GivesTheWeekdayOfCalendarDatesOnly) {
  // One digit will do for month or day, so 9 February 2004 is read as a Monday, but "001" is
  // refused for its length.
  const struct {
    DateParts date;
    std::optional<unsigned> iso;
  } cases[] = {
      {{"04", "13", "2004"}, 2u}, {{"02", "29", "2000"}, 2u}, {{"02", "29", "2024"}, 4u},
      {{"2", "9", "2004"}, 1u},   {{"12", "31", "2099"}, 4u},
      {{"02", "29", "1900"}, std::nullopt}, {{"02", "29", "2100"}, std::nullopt},
      {{"02", "30", "2004"}, std::nullopt}, {{"13", "01", "2004"}, std::nullopt},
      {{"00", "10", "2004"}, std::nullopt}, {{"04", "00", "2004"}, std::nullopt},
      {{"1a", "01", "2004"}, std::nullopt}, {{"01", "01", "-004"}, std::nullopt},
      {{"01", " 1", "2004"}, std::nullopt}, {{"", "01", "2004"}, std::nullopt},
      {{"001", "01", "2004"}, std::nullopt}, {{"01", "01", "20040"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.date.year) + "-" + std::string(c.date.month) + "-" +
                 std::string(c.date.day));
    // Comparing the optionals keeps "no weekday" apart from a weekday 0.
    EXPECT_EQ(isoWeekdayOfParts(c.date), c.iso);
  }
}

}  // namespace
}  // namespace wochlauf
