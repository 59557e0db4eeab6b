/*
 * Each table row goes through the two calls a writer makes: needsBreakBefore decides from the
 * text's width, then advanceColumn runs from column 0 if it broke, else from the given column. A
 * second test pins the widths of textColumns alone, so a wrong count can be told from a wrong
 * break.
 */
#include "host/console_columns.h"

#include <gtest/gtest.h>

#include <string>

namespace wochlauf {
namespace {

// In the row "one too many" 75 + 6 is 81, so the text breaks and `after` is 6, counted from the
// new line.
struct ColumnCase {
  const char* name;
  int column;
  std::string text;
  bool utf8;
  bool breaks;  // needsBreakBefore(column, textColumns(text))
  int after;    // advanceColumn from the column after the break, if any
};

// The last two rows belong together: the hint is 50 characters, so at column 40 it breaks (90 >
// 80) and ends at 50, where 30 dots still fit exactly.
const ColumnCase kCases[] = {
    {"fits exactly", 75, "12345", false, false, 80},
    {"one too many", 75, "123456", false, true, 6},
    {"start of line never breaks", 0, std::string(100, 'z'), false, false, 20},
    {"exactly one line", 0, std::string(80, 'z'), false, false, 80},
    {"two whole lines", 0, std::string(160, 'z'), false, false, 80},
    {"after column 80 folds to 1", 80, "*", false, true, 1},
    {"empty text never breaks", 80, "", false, false, 80},
    {"controls take no column", 79, "\a\x1b\x7f", false, false, 79},
    {"line end resets", 40, "ab\r\ncd", false, false, 2},
    {"carriage return resets", 40, "ab\rc", false, false, 1},
    {"backspace goes back", 3, "\b\b", false, false, 1},
    {"backspace stops at 0", 0, "\b", false, false, 0},
    {"tab to the next stop", 3, "\t", false, false, 8},
    {"tab on a stop", 8, "\t", false, false, 16},
    {"tab stops at the last column", 77, "\t", false, false, 80},
    {"tab after column 80", 80, "\t", false, false, 8},
    {"utf-8 counts characters", 79, "\xc3\xbc", true, false, 80},
    {"utf-8 two characters break", 79, "\xc3\xbc\xc3\xbc", true, true, 2},
    // U+00BF and U+00FF end in the last continuation byte, 0xBF: lines of
    // them wrap where as many ASCII characters would.
    {"utf-8 inverted question mark and y diaeresis", 78, "\xc2\xbf\xc3\xbf", true, false, 80},
    {"utf-8 80 y diaeresis are one line", 0, [] {
       // A loop, because the repeating string constructor takes a single char and this character
       // is two bytes: 160 bytes, 80 columns.
       std::string line;
       for (int i = 0; i < 80; ++i) line += "\xc3\xbf";
       return line;
     }(), true, false, 80},
    {"utf-8 two of them break at 79", 79, "\xc2\xbf\xc3\xbf", true, true, 2},
    {"single-byte counts bytes", 79, "\xc3\xbc", false, true, 2},
    {"code page 437 umlaut takes one", 79, "\x81", false, false, 80},
    {"hint and 30 dots", 50, std::string(30, '.'), false, false, 80},
    {"hint after a command at 40", 40,
     "(a) Abbruch Wochlauf, sonstige Taste sofort weiter", false, true, 50},
};

TEST(ConsoleColumns, OneRuleForBreaksAndColumns) {
  for (const ColumnCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const bool breaks = needsBreakBefore(c.column, textColumns(c.text, c.utf8));
    EXPECT_EQ(breaks, c.breaks);
    EXPECT_EQ(advanceColumn(breaks ? 0 : c.column, c.text, c.utf8), c.after);
  }
}

TEST(ConsoleColumns, OnlyPrintableCharactersTakeAColumn) {
  EXPECT_EQ(textColumns("", false), 0);
  // The five are a, b, [, 0 and m; the tab, line end and escape byte count nothing here.
  EXPECT_EQ(textColumns("a\tb\r\n\x1b[0m", false), 5);
  // The literal is split because "c" is a hex digit and would be read as part of the escape before
  // it.
  EXPECT_EQ(textColumns("dr\xc3\xbc" "cken", true), 7);
  EXPECT_EQ(textColumns("dr\x81" "cken", false), 7);
  EXPECT_EQ(textColumns("\xff\x80", false), 2);
  EXPECT_EQ(textColumns("\xe2\x94\x80", true), 1);
  EXPECT_EQ(textColumns("\xc2\xbf" "a\xc3\xbf", true), 3);
}

}  // namespace
}  // namespace wochlauf
