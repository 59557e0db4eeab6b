// A fast lane beside the line reader's splitter, for the checker: the whole
// lines at the front of a piece of schedule bytes whose cut is plain, found
// with one look at each 64 bytes instead of a search per line and a copy of
// every byte into the splitter's buffer.
//
// A plain line holds no CR, no LF, no NUL and no ^Z, and ends with a CR
// whose next byte is in the piece: the splitter would end it at that CR,
// take an LF right after it as the rest of the line end, and start the next
// line after both. Everything else (an LF inside a line, a NUL, the mark, a
// line not complete in the piece) stops the lane and is left to the
// splitter, which knows every rule. The lane takes only bytes from the start
// of a line, with the splitter holding nothing.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace wochlauf::check {

// Bytes of the piece that the lane looks at in one go.
inline constexpr std::size_t kPlainGroup = 64;

// One group's bytes by what the lane does with them, bit i for byte i.
struct PlainMarks {
  std::uint64_t lineEnds = 0;  // CR
  // NUL, ^Z and an LF that no CR stands before: the splitter's business.
  // An LF after a CR completes a line end, as every CR the lane sees ends
  // a line: an LF inside a line would have stopped it before.
  std::uint64_t stops = 0;
  std::uint64_t others = 0;  // a byte some check of a line looks for
};

// Sixteen bytes a step everywhere (SSE2 where there is any), or 32 where
// the processor has AVX2; the lane takes the widest there is.
enum class PlainLook { kNarrow, kWide };
bool hasWidePlainLook();

// The marks of `count` bytes (at most kPlainGroup) from `at`; the bits past
// `count` are clear. `others` are the tab, '.', '-' and every byte above
// 0x7F. `afterLineEnd`: the byte before `at` is a CR.
PlainMarks plainMarksAt(const char* at, std::size_t count, bool afterLineEnd, PlainLook look);

// Hands each plain line at the front of `bytes` to take(line, othersIn,
// pairedLineFeed): the line without its end, whether it holds one of the
// `others` bytes, and whether an LF completed its CR. Returns the bytes
// taken: every one of them belongs to a line handed over.
template <class Take>
std::size_t takePlainLines(std::string_view bytes, Take&& take,
                           PlainLook look = PlainLook::kNarrow) {
  const char* const data = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t begin = 0;  // of the line not yet handed over
  bool othersBefore = false;  // in that line, in an earlier group
  bool afterLineEnd = false;
  for (std::size_t base = 0; base < size; base += kPlainGroup) {
    const std::size_t count = size - base < kPlainGroup ? size - base : kPlainGroup;
    PlainMarks marks = plainMarksAt(data + base, count, afterLineEnd, look);
    // The marks of the lines handed over are cleared as they go: a stop
    // among them would have ended the lane, so what is left of either kind
    // belongs to the lines still to come.
    for (std::uint64_t ends = marks.lineEnds; ends != 0; ends &= ends - 1) {
      const auto at = static_cast<unsigned>(std::countr_zero(ends));
      const std::size_t end = base + at;
      // Its LF may be in the next piece: the splitter waits for it.
      if (end + 1 >= size) return begin;
      const std::uint64_t before = (std::uint64_t{1} << at) - 1;
      if ((marks.stops & before) != 0) return begin;
      const std::uint64_t others = marks.others & before;
      marks.others ^= others;
      const bool pairedLineFeed = data[end + 1] == '\n';
      take(std::string_view(data + begin, end - begin), othersBefore || others != 0,
           pairedLineFeed);
      begin = end + 1 + (pairedLineFeed ? 1 : 0);
      othersBefore = false;
    }
    // The rest of the group starts the line the next group goes on with.
    if (marks.stops != 0) return begin;
    othersBefore = othersBefore || marks.others != 0;
    afterLineEnd = (marks.lineEnds >> (kPlainGroup - 1)) != 0;
  }
  return begin;
}

}  // namespace wochlauf::check
