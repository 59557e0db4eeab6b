/*
 * Runs both functions over tables of file tails; a failure prints the row's name. The first table
 * fixes the offset where appending starts, the second what goes before the first new line. The
 * length stands apart from the tail, because a tail may be only the end of a longer file.
 */
#include "host/append_position.h"

#include <gtest/gtest.h>

#include <string>

namespace wochlauf {
namespace {

// In a, ^Z, b, ^Z, NUL the last text is b at 2, so the search starts at 3 and the ^Z at 1 is
// passed over.
TEST(AppendPosition, WritesAtAMarkOnlyWhenNothingButPaddingFollows) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    // Rows with NULs need the s suffix: a plain literal would stop at the first NUL.
    std::string tail;
    std::uint64_t fileLength;
    std::uint64_t position;
  } cases[] = {
      {"empty file", "", 0, 0},
      {"no mark", "abc", 3, 3},
      {"mark last", "abc\x1a", 4, 3},
      {"first mark of the padding", "ab\x1a\x1a\x1a", 5, 2},
      {"padding of marks and NULs", "ab\x1a\0\x1a\0"s, 6, 2},
      {"text after the mark", "ab\x1a" "cd", 5, 5},
      {"mark after the last text", "a\x1a" "b\x1a\0"s, 5, 3},
      {"NULs without a mark", "ab\0\0"s, 4, 4},
      {"padding before the mark stays", "ab\0\x1a"s, 4, 3},
      {"tail of a longer file", "x\x1a", 1000, 999},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(appendPosition(c.tail, c.fileLength), c.position) << c.name;
  }
}

// A closing NUL is no LF, so NUL padding without a mark also gets CR LF.
TEST(AppendPosition, ALineEndComesFirstOnlyWhereTheFileEndsInsideALine) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    std::string tail;
    std::uint64_t fileLength;
    const char* before;
  } cases[] = {
      {"empty file", "", 0, ""},
      {"ends in CR LF", "a\r\n", 3, ""},
      {"ends in LF", "a\n", 2, ""},
      {"torn line", "12-24-2026 17:2", 15, "\r\n"},
      {"ends in CR", "a\r", 2, "\r\n"},
      {"text after the mark", "xxx\x1a" "KEEP", 8, "\r\n"},
      {"a mark after a line end", "a\r\n\x1a", 4, ""},
      {"a mark after text is written over as it is", "abc\x1a", 4, ""},
      {"NULs without a mark", "a\r\n\0"s, 4, "\r\n"},
      {"tail of a longer file", "\n", 1000, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lineEndBeforeAppending(c.tail, c.fileLength), c.before) << c.name;
  }
}

}  // namespace
}  // namespace wochlauf
