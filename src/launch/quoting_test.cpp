#include "launch/quoting.h"

#include <gtest/gtest.h>

#include <string>

namespace wochlauf {
namespace {

// Every character that would let a name turn into something else: a second
// command, a redirection, an escape, a separator or an expansion.
TEST(QuotedForInterpreter, WrapsANameForEachCharacterTheInterpreterReadsSpecially) {
  const struct {
    const char* interpreter;
    NameQuoting quoting;
    std::string special;
    std::string ordinary;
  } cases[] = {
      {"cmd.exe", kCmdNameQuoting, " \t&|<>^(),;=!@", "$`'*?#~%.-_\\:"},
      {"/bin/sh", kShellNameQuoting, " \t|&;<>()$`\"'*?[]#~={}", "^,!@%.-_\\:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interpreter);
    for (char special : c.special) {
      const std::string name = std::string("a") + special + "b.exe";
      EXPECT_EQ(quotedForInterpreter(name, c.quoting), '"' + name + '"') << special;
    }
    for (char ordinary : c.ordinary) {
      const std::string name = std::string("a") + ordinary + "b.exe";
      EXPECT_EQ(quotedForInterpreter(name, c.quoting), name) << ordinary;
    }
    EXPECT_EQ(quotedForInterpreter("", c.quoting), "");
  }
}

// No Windows name holds a double quote, and one left inside would end the
// wrapping early ("a"&b" runs b); a POSIX name may hold one.
TEST(QuotedForInterpreter, DropsInnerQuotesOnlyWhereNoNameHoldsThem) {
  EXPECT_EQ(quotedForInterpreter("a\"&b.exe", kCmdNameQuoting), "\"a&b.exe\"");
  EXPECT_EQ(quotedForInterpreter("C:\\X\"", kCmdNameQuoting), "C:\\X");
  EXPECT_EQ(quotedForInterpreter("\"", kCmdNameQuoting), "");
  EXPECT_EQ(quotedForInterpreter("a\"b", kShellNameQuoting), "\"a\"b\"");
}

TEST(QuotedWhenBlank, WrapsForABlankOnly) {
  EXPECT_EQ(quotedWhenBlank("C:\\A B"), "\"C:\\A B\"");
  EXPECT_EQ(quotedWhenBlank("C:\\A\tB&C"), "C:\\A\tB&C");
  EXPECT_EQ(quotedWhenBlank("x y", '\''), "'x y'");
  EXPECT_EQ(quotedWhenBlank(""), "");
}

TEST(DriveOf, IsTheFirstTwoCharactersWhateverTheyAre) {
  EXPECT_EQ(driveOf("C:\\WORK"), "C:");
  EXPECT_EQ(driveOf("TOOLS"), "TO");
  EXPECT_EQ(driveOf("X"), "X");
  EXPECT_EQ(driveOf(""), "");
}

}  // namespace
}  // namespace wochlauf
