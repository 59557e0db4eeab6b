#include "host/win32/command_line.h"

#include <gtest/gtest.h>

namespace wochlauf::win32 {
namespace {

TEST(CommandTail, IsTheRawTextAfterTheProgramName) {
  struct Case {
    const char* line;
    const char* tail;
  };
  const Case cases[] = {
      {"wochlauf.exe", ""},
      {"wochlauf.exe    ", ""},
      {"wochlauf.exe /p", "/P"},
      {"wochlauf.exe    /p  ", "/P  "},  // leading blanks go, trailing ones stay
      {"WOCHLAUF /p /x", "/P /X"},
      {"wochlauf.exe \"a  b\"", "\"A  B\""},  // quotes and inner blanks as typed
      {"\"C:\\Program Files\\W\\wochlauf.exe\" /p", "/P"},
      // After the closing quote the name goes on to the next blank, as argv[0].
      {"\"C:\\Program Files\\W\\wochlauf.exe\"/x", ""},
      {"\"C:\\Program Files\\W\\wochlauf.exe\"/x /p", "/P"},
      {"\"C:\\Program Files\\W\\wochlauf.exe /p", ""},    // unclosed: all program name
      // Quotes inside the path open and close a stretch with blanks.
      {"C:\\\"my dir\"\\wochlauf.exe /p", "/P"},
      {"C:\\\"my dir\"\\wochlauf.exe", ""},
      {"\"C:\\my\"\" dir\\wochlauf.exe\" /p", "/P"},
      {"wochlauf.exe\t/p", "\t/P"},  // a tab ends the name but is no blank of the tail
      {"wochlauf.exe \x81" "ber", "\x81" "BER"},            // only a-z are raised
  };
  for (const Case& c : cases) {
    EXPECT_EQ(commandTailOf(c.line), c.tail) << c.line;
  }
}

}  // namespace
}  // namespace wochlauf::win32
