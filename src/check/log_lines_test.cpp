#include "check/log_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "schedule/crlf_line_reader.h"

namespace wochlauf::check {
namespace {

struct Cut {
  std::vector<std::string> lines;  // whole lines, as long as they are short
  std::vector<bool> ended;
};

Cut cut(const std::string& bytes, std::size_t piece) {
  Cut out;
  LogLines lines([&](const LogLine& line) {
    out.lines.emplace_back(line.head);
    out.ended.push_back(line.ended);
    EXPECT_TRUE(line.whole());
  });
  for (std::size_t at = 0; at < bytes.size(); at += piece) lines.feed(bytes.substr(at, piece));
  lines.finish();
  return out;
}

TEST(LogLines, CutsAsTheRunsLineReaderDoes) {
  using namespace std::string_literals;
  const std::string cases[] = {
      "",
      "a\r\nb\r\n",
      "a\r\n\r\n\r\nb",
      "a\rb\r",
      "a\nb\r\n",         // a lone LF is a character
      "a\n\rb\r\nc",      // and so is a CR right after it
      "a\r\r\n\nb\r\n",
      "a\0b\r\0\nc"s,     // NUL is dropped, also inside a line end
      "\r\n",
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, bytes.size() + 1}) {
      EXPECT_EQ(cut(bytes, piece).lines, splitScheduleLines(bytes));
    }
  }
}

TEST(LogLines, ReadsPastAMarkAndTellsATornLastLine) {
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
    std::vector<bool> ended;
  } cases[] = {
      {"text after an old mark", "old\r\n\x1aTRAILER\r\nnew\r\n", {"old", "TRAILER", "new"},
       {true, true, true}},
      {"marks as padding", "a\r\n\x1a\x1a\x1a", {"a"}, {true}},
      {"a mark inside a line end", "a\r\x1a\nb\r\n", {"a", "b"}, {true, true}},
      {"torn last line", "a\r\n04-12-20", {"a", "04-12-20"}, {true, false}},
      {"a last line ended by CR alone", "a\r", {"a"}, {true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Cut got = cut(c.bytes, 3);
    EXPECT_EQ(got.lines, c.lines);
    EXPECT_EQ(got.ended, c.ended);
  }
}

// Up to the head's size a line is whole, whether it stands in one piece of
// what is read or is cut across pieces.
TEST(LogLines, ALineAsLongAsTheHeadIsWhole) {
  for (const std::size_t length : {LogLines::kHeadBytes - 1, LogLines::kHeadBytes}) {
    const std::string line = std::string(length - 1, 'x') + '$';
    for (const std::size_t piece : {std::size_t{1000}, length + 10}) {
      SCOPED_TRACE(::testing::Message() << length << " in pieces of " << piece);
      const Cut got = cut("a\r\n" + line + "\r\nb\r\n", piece);
      EXPECT_EQ(got.lines, (std::vector<std::string>{"a", line, "b"}));
    }
  }
}

TEST(LogLines, KeepsTheStartAndTheEndOfAGiantLine) {
  for (const std::size_t length :
       {LogLines::kHeadBytes + 1, LogLines::kHeadBytes + LogLines::kTailBytes + 7,
        std::size_t{3} << 20}) {
    SCOPED_TRACE(length);
    std::string line(length, 'x');
    for (std::size_t i = 0; i < length; i += 997) line[i] = static_cast<char>('a' + i % 26);
    line.back() = '$';
    std::vector<LogLine> got;
    std::vector<std::string> heads;
    std::vector<std::string> tails;
    LogLines lines([&](const LogLine& l) {
      got.push_back(l);
      heads.emplace_back(l.head);
      tails.emplace_back(l.tail);
    });
    lines.feed(line + "\r\nshort\r\n");
    lines.finish();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].length, length);
    EXPECT_FALSE(got[0].whole());
    EXPECT_EQ(heads[0], line.substr(0, LogLines::kHeadBytes));
    EXPECT_EQ(tails[0], line.substr(length - LogLines::kTailBytes));
    EXPECT_EQ(heads[1], "short");
    EXPECT_EQ(tails[1], "");
    EXPECT_TRUE(got[1].whole());
  }
}

// A line as handed out, with everything a reader may look at.
using Seen = std::tuple<std::string, std::string, std::uint64_t, bool>;

std::vector<Seen> careful(const std::string& bytes) {
  std::vector<Seen> out;
  LogLines lines([&](const LogLine& l) {
    out.emplace_back(std::string(l.head), std::string(l.tail), l.length, l.ended);
  });
  for (const char c : bytes) lines.feed(std::string_view(&c, 1));
  lines.finish();
  return out;
}

std::vector<Seen> quick(const std::string& bytes, std::size_t piece) {
  std::vector<Seen> out;
  auto take = [&](const LogLine& l) {
    out.emplace_back(std::string(l.head), std::string(l.tail), l.length, l.ended);
    // A line said to hold no START inside has no 'S' where one would begin.
    if (!l.mayHoldStart) {
      EXPECT_EQ(l.head.find('S', 21), std::string_view::npos) << l.head;
    }
  };
  LogLines lines(take);
  for (std::size_t at = 0; at < bytes.size(); at += piece)
    lines.feedQuick(std::string_view(bytes).substr(at, piece), take);
  lines.finish();
  return out;
}

// The quick cut hands out what the careful one does, byte by byte, wherever
// the pieces of what is read end: at a CR, between CR and LF, between a CR
// and padding before its LF, inside a 64-byte group or at its edge.
TEST(LogLines, TheQuickCutHandsOutWhatTheCarefulOneDoes) {
  using namespace std::string_literals;
  std::vector<std::string> cases = {
      "a\r\0\nb\r\n"s,
      "a\r\x1a\nb\r\n",
      "x\n\ry\r\n",
      "\r\n\r\n\r",
      "\n\n\r\n",
      "01-02-2026 08:15:02 C: 01-02-2026 08:15:02 START 1.05\r\n",
      std::string(LogLines::kHeadBytes, 'S') + "\r\n" + std::string(LogLines::kHeadBytes + 1, 'x') +
          "\r\nend\r\n",
  };
  // More lines than one batch holds, their ends at every place of a group.
  std::string many;
  for (int i = 0; i < 700; ++i) many += std::string(static_cast<std::size_t>(i % 70), 'S') + "\r\n";
  cases.push_back(many);
  // Bytes from the few that matter to the cut, with a fixed seed.
  std::mt19937 random(17);
  const std::string alphabet = "aS \r\r\r\n\n\x1a"s + '\0';
  for (int round = 0; round < 60; ++round) {
    std::string bytes(std::uniform_int_distribution<std::size_t>(1, 400)(random), 'a');
    for (char& c : bytes)
      if (random() % 3 == 0) c = alphabet[random() % alphabet.size()];
    cases.push_back(bytes);
  }
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(::testing::PrintToString(bytes.substr(0, 80)));
    const std::vector<Seen> expected = careful(bytes);
    for (const std::size_t piece : {1u, 2u, 3u, 5u, 63u, 64u, 65u, 200u, 1u << 16})
      EXPECT_EQ(quick(bytes, piece), expected) << "pieces of " << piece;
  }
}

// Each look that this processor has finds every CR, NUL, ^Z and 'S' and
// nothing else (not the bytes that share their low or high half), the bits
// past the bytes' end cleared, from any base and for any tail.
TEST(LogLines, EveryLookMarksWhatAByteByByteLookMarks) {
  std::vector<LogLines::Look> looks = {LogLines::Look::kNarrow};
  if (LogLines::hasWideLook()) looks.push_back(LogLines::Look::kWide);
  std::mt19937 random(17);
  const std::string alphabet =
      std::string("aS\r\n\x1a\x0a\x1d\x13\x10\x03\x8d\xd3\x9a\x80\xff ") + '\0';
  std::string bytes(3 * LogLines::kGroup * LogLines::kGroupsAtOnce + 77, 'a');
  for (char& c : bytes) c = alphabet[random() % alphabet.size()];
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{64},
                                 std::size_t{130}, bytes.size()}) {
    const std::string_view view = std::string_view(bytes).substr(0, size);
    for (std::size_t base = 0; base < size; base += LogLines::kGroup * LogLines::kGroupsAtOnce) {
      std::vector<std::uint64_t> expected;
      for (std::size_t at = base; at < size && expected.size() < LogLines::kGroupsAtOnce;
           at += LogLines::kGroup) {
        std::uint64_t marks = 0;
        for (std::size_t i = 0; i < LogLines::kGroup && at + i < size; ++i)
          if (std::string_view("\r\x1aS\0", 4).find(view[at + i]) != std::string_view::npos)
            marks |= std::uint64_t{1} << i;
        expected.push_back(marks);
      }
      for (const LogLines::Look look : looks) {
        SCOPED_TRACE(::testing::Message() << "size " << size << ", base " << base << ", look "
                                          << static_cast<int>(look));
        std::uint64_t marks[LogLines::kGroupsAtOnce];
        const std::size_t count = LogLines::marksIn(look, view, base, marks);
        EXPECT_EQ(std::vector<std::uint64_t>(marks, marks + count), expected);
      }
    }
  }
}

}  // namespace
}  // namespace wochlauf::check
