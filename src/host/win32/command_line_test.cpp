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
      {"\"C:\\Program Files\\W\\wochlauf.exe\"/x", "/X"},  // no blank needed after quotes
      {"\"C:\\Program Files\\W\\wochlauf.exe /p", ""},    // unclosed: all program name
      {"wochlauf.exe \x81" "ber", "\x81" "BER"},            // only a-z are raised
  };
  for (const Case& c : cases) {
    EXPECT_EQ(commandTailOf(c.line), c.tail) << c.line;
  }
}

}  // namespace
}  // namespace wochlauf::win32
