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
      {"wochlauf.exe /p", "/p"},
      {"wochlauf.exe /P", "/P"},  // letters as typed: the core folds them
      {"wochlauf.exe    /p  ", "/p  "},  // leading blanks go, trailing ones stay
      {"WOCHLAUF /p /X", "/p /X"},
      {"wochlauf.exe \"a  b\"", "\"a  b\""},  // quotes and inner blanks as typed
      {"\"C:\\Program Files\\W\\wochlauf.exe\" /p", "/p"},
      // After the closing quote the name goes on to the next blank, as argv[0].
      {"\"C:\\Program Files\\W\\wochlauf.exe\"/x", ""},
      {"\"C:\\Program Files\\W\\wochlauf.exe\"/x /p", "/p"},
      {"\"C:\\Program Files\\W\\wochlauf.exe /p", ""},    // unclosed: all program name
      // Quotes inside the path open and close a stretch with blanks.
      {"C:\\\"my dir\"\\wochlauf.exe /p", "/p"},
      {"C:\\\"my dir\"\\wochlauf.exe", ""},
      {"\"C:\\my\"\" dir\\wochlauf.exe\" /p", "/p"},
      {"wochlauf.exe\t/p", "\t/p"},  // a tab ends the name but is no blank of the tail
      {"wochlauf.exe \x81" "ber", "\x81" "ber"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(commandTailOf(c.line), c.tail) << c.line;
  }
}

}  // namespace
}  // namespace wochlauf::win32
