#include "schedule/quiet_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace wochlauf {
namespace {

using namespace std::string_literals;

// Where the part of quiet lines ends, for bytes as the splitter holds them.
// The agreement with the plain reading over random bytes is tested with the
// line rules; these cases pin down how far the part reaches.
TEST(QuietLines, ThePartEndsBeforeTheFirstLineThatMayMatter) {
  const struct {
    const char* name;
    std::string bytes;
    std::string today;
    std::string quiet;  // the front part vouched for
  } cases[] = {
      {"other days, CR LF", "Di 5 a\r\nMi 5 b\r\nDo 5 c\r\n", "Mo",
       "Di 5 a\r\nMi 5 b\r\nDo 5 c\r"},
      {"a line without its end yet stays", "Di 5 a\r\nMi 5 b", "Mo", "Di 5 a\r"},
      {"no complete line", "Di 5 a", "Mo", ""},
      {"CR alone", "Di 5 a\rMi 5 b\r", "Mo", "Di 5 a\rMi 5 b\r"},
      {"today's line stops the part", "Di 5 a\r\nMo 5 b\r\nDi 5 c\r\n", "Mo", "Di 5 a\r"},
      {"today's code within a day field", "Di 5 a\r\nDiMoFr 5 b\r\n", "Mo", "Di 5 a\r"},
      {"a day field after blanks", "Di 5 a\r\n   Mo 5 b\r\n", "Mo", "Di 5 a\r"},
      {"a field without a blank is the whole line", "Di 5 a\r\nxMo\r\n", "Mo", "Di 5 a\r"},
      {"the first line matters", "Mo 5 a\r\nDi 5 b\r\n", "Mo", ""},
      {"the code in the command does not matter", "Di 5 echo Mo\r\nDi 5 MoMo\r\n", "Mo",
       "Di 5 echo Mo\r\nDi 5 MoMo\r"},
      {"the code after a later blank of the field's line", "Di 5 Mo  Mo\r\nMo 1 x\r\n", "Mo",
       "Di 5 Mo  Mo\r"},
      {"the code split by a line end", "DiM\r\no 5 a\r\n", "Mo", "DiM\r\no 5 a\r"},
      {"a comment with the code in its first word stops the part", "Di 5 a\r\n;Mo x\r\n",
       "Mo", "Di 5 a\r"},
      {"a lone LF stops the part", "Di 5 a\r\nDi 5 b\nc\r\n", "Mo", "Di 5 a\r"},
      {"an LF that starts a line is lone", "Di 5 a\r\n\nDi 5 b\r\n", "Mo", "Di 5 a\r"},
      {"an LF first of all", "\nDi 5 b\r\n", "Mo", ""},
      {"a lone LF in the unfinished line", "Di 5 a\r\nDi\n", "Mo", "Di 5 a\r"},
      {"an empty line and blanks", "\r\n   \r\n\r", "Mo", "\r\n   \r\n\r"},
      {"no code, nothing vouched for", "Di 5 a\r\n", "", ""},
      {"a code of line-end bytes is refused", "Di 5 a\r\n", "\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.bytes.substr(0, quietLinesPrefix(c.bytes, c.today)), c.quiet);
  }
}

// Many codes outside the day fields of one long line are looked at once
// each: the walk back to the line's start stops at the code before.
TEST(QuietLines, ManyCodesInOneLongLineCostNoMoreThanTheLine) {
  const std::string line = "Di 5 " + std::string(1 << 20, 'M') + "o" +
                           [] {
                             std::string codes;
                             for (int i = 0; i < (1 << 18); ++i) codes += "Mo";
                             return codes;
                           }() +
                           "\r\n";
  const std::string bytes = line + line + "Mo 1 x\r\n";
  EXPECT_EQ(quietLinesPrefix(bytes, "Mo"), 2 * line.size() - 1);
}

}  // namespace
}  // namespace wochlauf
