#include "schedule/crlf_line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "schedule/select_entry.h"
#include "support/scripted_host.h"

namespace wochlauf {
namespace {

using testing::ScriptedHost;
using Lines = std::vector<std::string>;
using namespace std::string_literals;

// A host whose reads deliver at most `chunk` bytes, as a pipe or a slow
// device may: the line rules must not depend on where a read ends.
class ChunkedHost : public ScriptedHost {
 public:
  std::size_t chunk = 1;
  std::size_t readBytes(FileId file, char* buffer, std::size_t capacity) override {
    return ScriptedHost::readBytes(file, buffer, std::min(capacity, chunk));
  }
};

// Reads the file the way the run does: the first line without asking for the
// end, every further one only after the end test said no.
Lines readAsTheRunDoes(HostServices& host) {
  CrLfLineReader file(host, host.openForReading("WOCHLAUF.PRG"));
  Lines lines{file.readScheduleLine()};
  while (!file.scheduleAtEnd()) lines.push_back(file.readScheduleLine());
  return lines;
}

Lines readUntilEnd(HostServices& host) {
  CrLfLineReader file(host, host.openForReading("WOCHLAUF.PRG"));
  Lines lines;
  while (!file.scheduleAtEnd()) lines.push_back(file.readScheduleLine());
  return lines;
}

// A line as a reading hands it out, or nullopt for a line it stepped over.
using ReadLines = std::vector<std::optional<std::string>>;

// The splitter with a tiny block, fed `piece` bytes at a time: line ends,
// NULs and the mark fall on every possible buffer edge, and the buffer must
// move and grow under unfinished lines. With a day code, quiet lines are
// stepped over before each line, as the run does, one entry per CR.
ReadLines splitInPieces(const std::string& bytes, std::size_t block, std::size_t piece,
                        std::string_view today = {}) {
  LineSplitter splitter(block);
  ReadLines lines;
  std::string_view line;
  std::size_t at = 0;
  for (;;) {
    if (!today.empty()) {
      const std::string_view quiet = splitter.passOverQuietLines(today);
      const auto ends = std::count(quiet.begin(), quiet.end(), '\r');
      lines.insert(lines.end(), static_cast<std::size_t>(ends), std::nullopt);
    }
    switch (splitter.next(line)) {
      case LineSplitter::Next::Line:
        lines.emplace_back(std::string(line));
        break;
      case LineSplitter::Next::End:
        return lines;
      case LineSplitter::Next::NeedInput:
        if (at >= bytes.size()) {
          splitter.finish();
        } else {
          splitter.feed(std::string_view(bytes).substr(at, piece));
          at += piece;
        }
        break;
    }
  }
}

ReadLines handedOut(const Lines& lines) { return {lines.begin(), lines.end()}; }

// Stepping over lines changes nothing a run could see: the other lines come
// out as before, in their places, and each line stepped over is one the run
// passes over without a trace (no LF for the hint, no day of today).
void expectOnlyQuietLinesSteppedOver(const ReadLines& read, const Lines& plain,
                                     std::string_view today) {
  ASSERT_EQ(read.size(), plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if (read[i]) {
      EXPECT_EQ(*read[i], plain[i]) << "line " << i;
    } else {
      EXPECT_TRUE(passedOverByDay(plain[i], today)) << "line " << i << ": " << plain[i];
      EXPECT_EQ(plain[i].find('\n'), std::string::npos) << "line " << i;
    }
  }
}

struct SplitCase {
  const char* name;
  std::string bytes;
  Lines lines;
};

const SplitCase kSplitCases[] = {
    {"CR LF ends a line", "Mo 5 a\r\nDi 5 b\r\n"s, {"Mo 5 a", "Di 5 b"}},
    {"CR alone ends a line", "a\rb\r"s, {"a", "b"}},
    {"mixed CR and CR LF", "a\rb\r\nc\r"s, {"a", "b", "c"}},
    {"a lone LF is a character", "a\nb\r\n"s, {"a\nb"}},
    {"a file of LF line ends is one line", "Mo 5 a\nDi 5 b\n"s,
     {"Mo 5 a\nDi 5 b\n"}},
    {"LF CR are both characters", "a\n\rb\r\nc"s, {"a\n\rb", "c"}},
    {"an LF after a character CR is lone again", "a\n\r\nb\r\n"s,
     {"a\n\r\nb"}},
    {"LF LF CR are characters", "a\n\n\rb\r"s, {"a\n\n\rb"}},
    {"an LF after a CR LF begins the next line", "a\r\n\nb\r\n"s,
     {"a", "\nb"}},
    {"an LF that begins a line makes a CR after it a character",
     "a\r\n\n\rb\r"s, {"a", "\n\rb"}},
    {"CR CR LF gives an extra empty line", "a\r\r\nb\r\n"s, {"a", "", "b"}},
    {"empty lines", "\r\n\r\n\rx"s, {"", "", "", "x"}},
    {"a lone CR is one empty line", "\r"s, {""}},
    {"the last line needs no line end", "a\r\nb"s, {"a", "b"}},
    {"a last lone LF stays in its line", "a\r\nb\n"s, {"a", "b\n"}},
    {"NUL is dropped anywhere", "\0M\0o 5 a\0\r\n\0b\0"s, {"Mo 5 a", "b"}},
    {"NUL between CR and LF leaves one line end", "a\r\0\nb"s, {"a", "b"}},
    {"NUL between LF and CR leaves both characters", "a\n\0\rb"s, {"a\n\rb"}},
    {"a line of NULs only is empty", "a\r\n\0\0\r\nb"s, {"a", "", "b"}},
    {"^Z ends the file", "a\r\nb\r\n\x1a" "c\r\nd\r\n"s, {"a", "b"}},
    {"^Z cuts a line short", "a\r\nMo 5 b\x1a" "c\r\nd"s, {"a", "Mo 5 b"}},
    {"^Z between CR and LF", "a\r\x1a\nb"s, {"a"}},
    {"^Z after a lone LF", "a\n\x1a\rb"s, {"a\n"}},
    {"^Z as first byte leaves no line", "\x1aMo 5 a\r\n"s, {}},
    {"^Z after NULs only leaves no line", "\0\0\x1a" "a"s, {}},
    {"tabs, blanks and high bytes are kept", " \tMo 5 \x81\xff \r\n"s,
     {" \tMo 5 \x81\xff "}},
};

TEST(LineRules, CutBytesIntoLines) {
  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(splitScheduleLines(c.bytes), c.lines);
    for (const std::size_t block : {1u, 2u, 3u, 8u})
      for (const std::size_t piece : {1u, 2u, 5u}) {
        SCOPED_TRACE(::testing::Message() << "block " << block << ", piece " << piece);
        EXPECT_EQ(splitInPieces(c.bytes, block, piece), handedOut(c.lines));
        for (const char* today : {"Mo", "Di"}) {
          SCOPED_TRACE(today);
          expectOnlyQuietLinesSteppedOver(splitInPieces(c.bytes, block, piece, today), c.lines,
                                          today);
        }
      }

    ScriptedHost host;
    host.files["WOCHLAUF.PRG"] = c.bytes;
    EXPECT_EQ(readUntilEnd(host), c.lines);

    // The run reads a first line before any end test: a file without lines
    // gives one empty line there, which selection passes over.
    const Lines firstRead = c.lines.empty() ? Lines{""} : c.lines;
    EXPECT_EQ(readAsTheRunDoes(host), firstRead);

    ChunkedHost byteAtATime;
    byteAtATime.files["WOCHLAUF.PRG"] = c.bytes;
    EXPECT_EQ(readUntilEnd(byteAtATime), c.lines);
  }
}

// Random schedules made of the pieces that matter to the prefilter: today's
// code inside and outside day fields, blanks, comments, every kind of line
// end, lone LFs, NULs and now and then a mark. Whatever the block and piece
// sizes, stepping over quiet lines must leave every other line as it was.
TEST(LineRules, SteppingOverQuietLinesAgreesWithThePlainReading) {
  static const char* const kPieces[] = {"Mo", "Di", "M", "o", " ", "  ", "\r\n", "\r\n",
                                        "\r", "\n", ";", "5 ", "echo", "x", "MoDi"};
  std::mt19937 random(17);  // a fixed seed: the same schedules on every run
  std::ptrdiff_t steppedOver = 0;
  for (int round = 0; round < 400; ++round) {
    std::string bytes;
    const std::size_t pieces = random() % 300;
    for (std::size_t i = 0; i < pieces; ++i) {
      const auto pick = random() % 200;
      if (pick == 0) {
        bytes += '\x1a';
      } else if (pick < 4) {
        bytes += '\0';
      } else {
        bytes += kPieces[pick % std::size(kPieces)];
      }
    }
    SCOPED_TRACE(::testing::Message() << "round " << round);
    const Lines plain = splitScheduleLines(bytes);
    const struct {
      std::size_t block, piece;
    } feeds[] = {{1, 1}, {3, 2}, {8, 5}, {64, 7}, {LineSplitter::kDefaultBlock, bytes.size() + 1}};
    for (const auto& feed : feeds) {
      for (const char* today : {"Mo", "Di"}) {
        const ReadLines read = splitInPieces(bytes, feed.block, feed.piece, today);
        expectOnlyQuietLinesSteppedOver(read, plain, today);
        steppedOver += std::count(read.begin(), read.end(), std::nullopt);
      }
    }
  }
  // Not a test of the figure, only that the comparison above had lines
  // stepped over to look at.
  EXPECT_GT(steppedOver, 1000);
}

TEST(LineRules, EndTestConsumesNothing) {
  ScriptedHost host;
  host.files["WOCHLAUF.PRG"] = "a\r\nb";
  CrLfLineReader file(host, host.openForReading("WOCHLAUF.PRG"));
  EXPECT_FALSE(file.scheduleAtEnd());
  EXPECT_FALSE(file.scheduleAtEnd());
  EXPECT_EQ(file.readScheduleLine(), "a");
  EXPECT_FALSE(file.scheduleAtEnd());
  EXPECT_FALSE(file.scheduleAtEnd());
  EXPECT_EQ(file.readScheduleLine(), "b");
  EXPECT_TRUE(file.scheduleAtEnd());
  EXPECT_TRUE(file.scheduleAtEnd());
  EXPECT_EQ(file.readScheduleLine(), "");
  EXPECT_TRUE(file.scheduleAtEnd());
}

TEST(LineRules, ReadingWithoutEndTestsGivesTheSameLines) {
  ScriptedHost host;
  host.files["WOCHLAUF.PRG"] = "a\r\n\r\nb\rc";
  CrLfLineReader file(host, host.openForReading("WOCHLAUF.PRG"));
  EXPECT_EQ(file.readScheduleLine(), "a");
  EXPECT_EQ(file.readScheduleLine(), "");
  EXPECT_EQ(file.readScheduleLine(), "b");
  EXPECT_EQ(file.readScheduleLine(), "c");
  EXPECT_TRUE(file.scheduleAtEnd());
}

// A file larger than one read of the schedule reader, with line ends, a
// character LF CR pair and NULs placed across read boundaries, a line longer
// than a read, and a mark far behind the first read.
TEST(LineRules, FileLargerThanOneReadKeepsLineEndsAcrossReads) {
  constexpr std::size_t kRead = 4096;
  const std::string first(kRead - 1, 'a');  // its CR is the last byte of a read
  const std::string second = std::string(kRead - 2, 'b') + "\n\rb";
  std::string bytes = first + "\r\n" + second + "\r\n";
  // The third line runs over several reads and ends with a CR just before a
  // read boundary, a NUL on the boundary and its LF after it.
  const std::size_t nulAt = 5 * kRead;
  const std::string third(nulAt - 1 - bytes.size(), 'c');
  bytes += third + "\r"s + "\0"s + "\n" + "tail" + "\x1a" + "Mo 1 nie\r\n";
  bytes += std::string(2 * kRead, 'z');

  ASSERT_EQ(bytes[kRead - 1], '\r');
  ASSERT_EQ(bytes[kRead], '\n');
  ASSERT_EQ(bytes[2 * kRead - 1], '\n');  // the character LF CR of `second`
  ASSERT_EQ(bytes[2 * kRead], '\r');
  ASSERT_GT(third.size(), 2 * kRead);
  ASSERT_EQ(bytes[nulAt - 1], '\r');
  ASSERT_EQ(bytes[nulAt], '\0');
  const Lines expected = {first, second, third, "tail"};

  ScriptedHost host;
  host.files["WOCHLAUF.PRG"] = bytes;
  EXPECT_EQ(readUntilEnd(host), expected);
  EXPECT_EQ(splitScheduleLines(bytes), expected);

  for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, kRead - 1}) {
    SCOPED_TRACE(chunk);
    ChunkedHost chunked;
    chunked.chunk = chunk;
    chunked.files["WOCHLAUF.PRG"] = bytes;
    EXPECT_EQ(readUntilEnd(chunked), expected);
  }
}

TEST(LineSplitter, HandsOutEachLineAtItsEndAndStopsAtTheMark) {
  using Next = LineSplitter::Next;
  LineSplitter splitter(4);
  std::string_view line;
  splitter.feed("a");
  EXPECT_EQ(splitter.next(line), Next::NeedInput);  // no line end yet
  splitter.feed("\r");
  ASSERT_EQ(splitter.next(line), Next::Line);
  EXPECT_EQ(line, "a");
  // Whether another line follows depends on the byte after the CR: an LF
  // there belongs to the line end.
  EXPECT_EQ(splitter.peek(), Next::NeedInput);
  splitter.feed("\n");
  EXPECT_EQ(splitter.peek(), Next::NeedInput);
  splitter.feed("b");
  EXPECT_EQ(splitter.peek(), Next::Line);
  EXPECT_EQ(splitter.next(line), Next::NeedInput);  // peeking took nothing
  EXPECT_FALSE(splitter.markSeen());
  splitter.feed("\x1a\r");  // the CR after the mark is never read
  EXPECT_TRUE(splitter.markSeen());
  EXPECT_TRUE(splitter.inputDone());
  splitter.feed("c\r");
  ASSERT_EQ(splitter.next(line), Next::Line);
  EXPECT_EQ(line, "b");
  EXPECT_EQ(splitter.next(line), Next::End);
  EXPECT_EQ(splitter.peek(), Next::End);
}

TEST(LineSplitter, EndOfInputEndsTheLastLine) {
  using Next = LineSplitter::Next;
  LineSplitter splitter;
  std::string_view line;
  splitter.feed("a\r\nb\n");
  ASSERT_EQ(splitter.next(line), Next::Line);
  EXPECT_EQ(line, "a");
  EXPECT_EQ(splitter.next(line), Next::NeedInput);
  splitter.finish();
  ASSERT_EQ(splitter.next(line), Next::Line);
  EXPECT_EQ(line, "b\n");
  EXPECT_EQ(splitter.next(line), Next::End);
}

// The buffer follows the longest line, never the number of lines: many short
// lines leave it at its first size, one long line grows it about to that
// line's length, and the lines after it are read from the same buffer.
TEST(LineSplitter, BufferFollowsTheLongestLineNotTheLineCount) {
  ScriptedHost host;
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes += "Di 5 echo " + std::to_string(i % 10) + "\r\n";
  host.files["WOCHLAUF.PRG"] = bytes;
  CrLfLineReader shortLines(host, host.openForReading("WOCHLAUF.PRG"));
  EXPECT_EQ(shortLines.nextLine(), "Di 5 echo 0");
  const std::size_t firstCapacity = shortLines.bufferCapacity();
  EXPECT_GE(firstCapacity, LineSplitter::kDefaultBlock);
  long count = 1;
  while (!shortLines.scheduleAtEnd()) {
    EXPECT_EQ(shortLines.nextLine(), "Di 5 echo " + std::to_string(count % 10));
    ++count;
  }
  EXPECT_EQ(count, 100000);
  EXPECT_EQ(shortLines.bufferCapacity(), firstCapacity);

  const std::string longLine(10 * LineSplitter::kDefaultBlock + 3, 'x');
  host.files["WOCHLAUF.PRG"] = "a\r\n" + longLine + "\r\n" + bytes;
  CrLfLineReader oneLong(host, host.openForReading("WOCHLAUF.PRG"));
  EXPECT_EQ(oneLong.nextLine(), "a");
  EXPECT_EQ(oneLong.nextLine(), longLine);
  const std::size_t grown = oneLong.bufferCapacity();
  EXPECT_GE(grown, longLine.size());
  EXPECT_LE(grown, 2 * (longLine.size() + LineSplitter::kDefaultBlock));
  count = 0;
  while (!oneLong.scheduleAtEnd()) {
    ASSERT_EQ(oneLong.nextLine(), "Di 5 echo " + std::to_string(count % 10));
    ++count;
  }
  EXPECT_EQ(count, 100000);
  EXPECT_EQ(oneLong.bufferCapacity(), grown);
}

// A check between the reads of one huge line can end the reading; without
// the check the whole line is read.
TEST(LineSplitter, ChecksBetweenTheReadsOfOneLine) {
  struct Stop {};
  ScriptedHost host;
  host.files["WOCHLAUF.PRG"] = std::string(50 * LineSplitter::kDefaultBlock, 'x');
  CrLfLineReader file(host, host.openForReading("WOCHLAUF.PRG"));
  int checks = 0;
  file.checkBetweenReads([&checks] {
    if (++checks == 3) throw Stop{};
  });
  EXPECT_THROW(file.nextLine(), Stop);
  EXPECT_EQ(checks, 3);

  CrLfLineReader unchecked(host, host.openForReading("WOCHLAUF.PRG"));
  EXPECT_EQ(unchecked.nextLine().size(), 50 * LineSplitter::kDefaultBlock);
}

}  // namespace
}  // namespace wochlauf
