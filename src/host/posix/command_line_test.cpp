/*
 * Feeds word lists through an argv built like the one main receives and compares the joined tail
 * byte for byte.
 */
#include "host/posix/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wochlauf::posix {
namespace {

// The strings are taken by value so that argv can point into writable copies; the closing null is
// not counted in argc.
std::string tailOf(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return commandTailOf(static_cast<int>(args.size()), argv.data());
}

TEST(CommandTail, JoinsAndKeepsLettersAndTrailingBlanksAsTyped) {
  EXPECT_EQ(tailOf({"wochlauf"}), "");
  EXPECT_EQ(tailOf({"wochlauf", "/p"}), "/p");
  EXPECT_EQ(tailOf({"wochlauf", "/P"}), "/P");
  EXPECT_EQ(tailOf({"wochlauf", "   /p"}), "/p");
  EXPECT_EQ(tailOf({"wochlauf", "", "/p"}), "/p");
  EXPECT_EQ(tailOf({"wochlauf", "/p "}), "/p ");
  EXPECT_EQ(tailOf({"wochlauf", "/p", "/X"}), "/p /X");
  EXPECT_EQ(tailOf({"wochlauf", "a  b"}), "a  b");
  EXPECT_EQ(tailOf({"wochlauf", "\xe4x", "", ""}), "\xe4x  ");
  EXPECT_EQ(tailOf({"wochlauf", " "}), "");
}

}  // namespace
}  // namespace wochlauf::posix
