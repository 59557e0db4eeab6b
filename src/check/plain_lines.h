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

// Groups looked at in one call at most: the look sets itself up once for
// them all.
inline constexpr std::size_t kPlainBatch = 8;

// The marks of the groups of the `count` bytes from `at` (at most
// kPlainBatch groups) into `marks`, one a group; the bits past `count` are
// clear. `others` are the tab, '.', '-' and every byte above 0x7F.
// `afterLineEnd`: the byte before `at` is a CR. Returns the groups.
std::size_t plainMarksOf(const char* at, std::size_t count, bool afterLineEnd, PlainLook look,
                         PlainMarks (&marks)[kPlainBatch]);

// Hands each plain line at the front of `bytes` to take(line, othersIn,
// pairedLineFeed): the line without its end, whether it holds one of the
// `others` bytes, and whether an LF completed its CR. Returns the bytes
// taken: every one of them belongs to a line handed over.
template <class Take>
std::size_t takePlainLines(std::string_view bytes, Take&& take,
                           PlainLook look = PlainLook::kNarrow) {
  const char* const first = bytes.data();
  const char* const last = first + bytes.size();
  const char* from = first;  // the line not yet handed over
  // 1 where that line holds one of the `others` in an earlier group: as
  // bit 0 of this group's it joins the line that goes on here.
  std::uint64_t othersBefore = 0;
  PlainMarks marks[kPlainBatch];
  // Few groups at first, so that a lane that stops soon has not looked far
  // ahead for nothing.
  std::size_t batch = 1;
  for (const char* batchAt = first; batchAt != last;
       batch = batch < kPlainBatch ? 2 * batch : batch) {
    const auto left = static_cast<std::size_t>(last - batchAt);
    const std::size_t ahead = left < batch * kPlainGroup ? left : batch * kPlainGroup;
    const std::size_t groups =
        plainMarksOf(batchAt, ahead, batchAt > first && batchAt[-1] == '\r', look, marks);
    // A CR as the piece's last byte may have its LF in the next piece: the
    // splitter waits for it.
    if (ahead == left && last[-1] == '\r')
      marks[groups - 1].stops |= std::uint64_t{1} << ((ahead - 1) % kPlainGroup);
    const char* group = batchAt;
    for (const PlainMarks* m = marks; m != marks + groups; ++m) {
      if (m != marks) group += kPlainGroup;  // never past the piece
      // The lines before the first stop go, all in one: a line is plain up
      // to its CR exactly when no stop comes before that.
      const std::uint64_t stops = m->stops;
      std::uint64_t ends = m->lineEnds & ((stops & (~stops + 1)) - 1);
      std::uint64_t others = m->others | othersBefore;
      // Only what the next line needs is kept across the call.
      while (ends != 0) {
        const std::uint64_t line = ends ^ (ends - 1);  // its bytes here, and its CR
        const char* const end = group + std::countr_zero(ends);
        const bool pairedLineFeed = end[1] == '\n';
        const std::string_view text(from, static_cast<std::size_t>(end - from));
        from = end + 1 + (pairedLineFeed ? 1 : 0);
        const bool othersIn = (others & line) != 0;
        others &= ~line;
        ends &= ~line;
        take(text, othersIn, pairedLineFeed);
      }
      if (stops != 0) return static_cast<std::size_t>(from - first);
      // The rest of the group starts the line the next group goes on with.
      othersBefore = others != 0 ? 1 : 0;
    }
    batchAt += ahead;
  }
  return static_cast<std::size_t>(from - first);
}

}  // namespace wochlauf::check
