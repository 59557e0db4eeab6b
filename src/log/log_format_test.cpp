#include "log/log_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace wochlauf::log_format {
namespace {

TEST(FormatCount, PadsToThreeColumnsAndMarksWiderCounts) {
  const struct {
    long count;
    const char* text;
  } cases[] = {{0, "  0"},   {1, "  1"},     {9, "  9"},       {10, " 10"},
               {99, " 99"},  {100, "100"},   {999, "999"},     {1000, "%1000"},
               {12345, "%12345"}};
  for (const auto& c : cases) EXPECT_EQ(formatCount(c.count), c.text) << c.count;
}

// Whatever the writer makes is read back; a text that only resembles an
// entry line is not taken for one.
TEST(LogFormat, EntryNumberOfWrittenLinesAndOfNearMisses) {
  for (long count : {1L, 42L, 999L, 1000L, 123456789L}) {
    SCOPED_TRACE(count);
    EXPECT_EQ(entryNumberIn(entryText(count, "c:\\a b$c", "p")), count);
    EXPECT_EQ(entryNumberIn(entryText(count, "", "")), count);
  }
  const struct {
    const char* text;
    std::optional<long> number;
  } cases[] = {
      {"  12 $x$", 12},         {"   7 $x$y$p", 7},   {" %1000 $a$", 1000},
      {"   7 x$", std::nullopt},   // no " $" before the command
      {"   7 $x", std::nullopt},   // the command is not closed
      {"     $x$", std::nullopt},  // no digits
      {"  1a $x$", std::nullopt},  {" %1000$a$", std::nullopt},
      {" %1234567890 $a$", std::nullopt},  // more digits than any run counts
      {"   0", std::nullopt},      {" C:", std::nullopt},
      {"1    $x$", std::nullopt},  // no blank after the stamp
      {" 1 2 $x$", std::nullopt},  {" 12  $x$", std::nullopt},  // not right-aligned
      {" 9 7 $x$", std::nullopt},  {"   9 $$", 9},  {"  42 $x$$", 42},  {" 999 $x$", 999},
  };
  for (const auto& c : cases) EXPECT_EQ(entryNumberIn(c.text), c.number) << c.text;
}

TEST(LogFormat, StampStartAndDayLinesAreKnownByTheirShape) {
  EXPECT_TRUE(beginsWithStamp(stamp("04-12-2004", "08:15:02")));
  EXPECT_EQ(stamp("04-12-2004", "08:15:02").size(), kStampSize);
  for (const char* line : {"04-12-2004 08:15:0", "04/12/2004 08:15:02", "04-12-2004T08:15:02",
                           "0a-12-2004 08:15:02", "04-12-2004 08.15.02", ""})
    EXPECT_FALSE(beginsWithStamp(line)) << line;

  // Every byte at every place of a stamp: only a digit where a digit goes,
  // only the very mark elsewhere.
  const std::string good = stamp("04-12-2004", "08:15:02") + " START";
  for (std::size_t at = 0; at < kStampSize; ++at) {
    for (int byte = 0; byte < 256; ++byte) {
      std::string line = good;
      line[at] = static_cast<char>(byte);
      const bool digitPlace = good[at] >= '0' && good[at] <= '9';
      const bool fits = digitPlace ? byte >= '0' && byte <= '9' : byte == good[at];
      EXPECT_EQ(beginsWithStamp(line), fits) << "byte " << byte << " at " << at;
    }
  }

  EXPECT_TRUE(isStartText(startText("1.05")));
  EXPECT_FALSE(isStartText(" STARTE 1.05"));
  EXPECT_FALSE(isStartText(endText()));
  EXPECT_TRUE(isStartText(startText("")));
  for (const char* text : {" START", "START 1.05", "  START 1.05", " Start 1.05"})
    EXPECT_FALSE(isStartText(text)) << text;

  EXPECT_EQ(dayCodeIn(dayText("Mo", "2004", "04", "12")), "Mo");
  EXPECT_EQ(dayCodeIn(" Xy 2004-04-12"), "Xy");  // the reader decides on the letters
  for (const char* text : {" Mo 2004-4-12", "Mo 2004-04-12 ", " Mo-2004-04-12", " Mo", ""})
    EXPECT_EQ(dayCodeIn(text), std::nullopt) << text;
}

TEST(LogFormat, TheEndAndNothingSelectedAreKnownByTheirWholeText) {
  EXPECT_TRUE(isEndText(endText()));
  EXPECT_TRUE(isNoneSelectedText(noneSelectedText()));
  for (const std::string& text : {std::string(" ENDE "), std::string("ENDE"), std::string(" ENDE\r"),
                                 noneSelectedText(), std::string("")})
    EXPECT_FALSE(isEndText(text)) << text;
  for (const std::string& text : {std::string("   0 "), std::string("  0"), entryText(0, "x", ""),
                                 endText(), std::string("")})
    EXPECT_FALSE(isNoneSelectedText(text)) << text;
}

// The one look at a line tells each text the writer makes by its kind, and
// a text that only begins like one of them is none of them.
TEST(LogFormat, OneLookTellsEachWrittenTextAndNoNearMiss) {
  const std::string at = stamp("12-21-2026", "08:00:00");
  const struct {
    std::string line;
    bool stamped;
    TextKind::Kind kind;
    long entry;
  } cases[] = {
      {at + startText("1.05"), true, TextKind::kStart, 0},
      {at + endText(), true, TextKind::kEnd, 0},
      {at + noneSelectedText(), true, TextKind::kNoneSelected, 0},
      {at + entryText(7, "a$b", "j"), true, TextKind::kEntry, 7},
      {at + entryText(1000, "x", ""), true, TextKind::kEntry, 1000},
      {at + dayText("Mo", "2026", "12", "21"), true, TextKind::kOther, 0},
      {at + fieldText("C:"), true, TextKind::kOther, 0},
      {at + " STARTX", true, TextKind::kOther, 0},
      {at + " ENDE ", true, TextKind::kOther, 0},
      {at + " ENDEN", true, TextKind::kOther, 0},
      {at + "   0 ", true, TextKind::kOther, 0},
      {at + "   7 $x", true, TextKind::kOther, 0},
      {at, true, TextKind::kOther, 0},
      {"12-21-2026 08:00:0x" + endText(), false, TextKind::kOther, 0},
      {"", false, TextKind::kOther, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const LineKind seen = kindOfLine(c.line);
    EXPECT_EQ(seen.stamped, c.stamped);
    EXPECT_EQ(seen.text.kind, c.kind);
    EXPECT_EQ(seen.text.entry, c.entry);
  }
}

// The one look takes the usual entry lines by a shorter way: it must come to
// the number the full look finds, for every count column and line end alike.
TEST(LogFormat, OneLookAndTheFullLookAgreeOnEveryCountAndEnd) {
  const std::string columns = " 07x%";
  const char* const ends[] = {"$",    "$$",    "$x$",  "$$j",  "$x$j", "$xy",
                              "$x$yz", "x$",   "$ $",  "$x$$", "",     "$x"};
  for (const char a : columns)
    for (const char b : columns)
      for (const char c : columns)
        for (const char* end : ends) {
          const std::string text = std::string(" ") + a + b + c + " " + end;
          SCOPED_TRACE("\"" + text + "\"");
          const std::optional<long> full = entryNumberIn(text);
          const TextKind one = kindOfText(text);
          EXPECT_EQ(one.kind == TextKind::kEntry, full.has_value());
          if (full) {
            EXPECT_EQ(one.entry, *full);
          }
        }
}

}  // namespace
}  // namespace wochlauf::log_format
