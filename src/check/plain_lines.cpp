#include "check/plain_lines.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace wochlauf::check {
namespace {

#if defined(__SSE2__)
// Sixteen bytes a load; the high bit of a byte is its own mark of "others".
PlainMarks marksOfGroup(const char* at, std::uint64_t& lineFeeds) {
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), nul = _mm_setzero_si128(),
                mark = _mm_set1_epi8('\x1a'), tab = _mm_set1_epi8('\t'),
                dot = _mm_set1_epi8('.'), dash = _mm_set1_epi8('-');
  PlainMarks marks;
  for (int part = 0; part < 4; ++part) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
    const __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(b, nul), _mm_cmpeq_epi8(b, mark));
    const __m128i others = _mm_or_si128(
        b, _mm_or_si128(_mm_cmpeq_epi8(b, tab),
                        _mm_or_si128(_mm_cmpeq_epi8(b, dot), _mm_cmpeq_epi8(b, dash))));
    const int shift = 16 * part;
    auto bits = [shift](__m128i v) {
      return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v))) << shift;
    };
    marks.lineEnds |= bits(_mm_cmpeq_epi8(b, cr));
    lineFeeds |= bits(_mm_cmpeq_epi8(b, lf));
    marks.stops |= bits(stops);
    marks.others |= bits(others);
  }
  return marks;
}
#else
PlainMarks marksOfGroup(const char* at, std::uint64_t& lineFeeds) {
  PlainMarks marks;
  for (std::size_t i = 0; i < kPlainGroup; ++i) {
    const auto byte = static_cast<unsigned char>(at[i]);
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (byte == '\r') marks.lineEnds |= bit;
    if (byte == '\n') lineFeeds |= bit;
    if (byte == '\0' || byte == 0x1a) marks.stops |= bit;
    if (byte == '\t' || byte == '.' || byte == '-' || byte > 0x7f) marks.others |= bit;
  }
  return marks;
}
#endif

}  // namespace

PlainMarks plainMarksAt(const char* at, std::size_t count, bool afterLineEnd) {
  std::uint64_t lineFeeds = 0;
  PlainMarks marks;
  if (count == kPlainGroup) {
    marks = marksOfGroup(at, lineFeeds);
  } else {
    // The last bytes of a piece: looked at in a copy, whose padding is cut off.
    char group[kPlainGroup] = {};
    std::memcpy(group, at, count);
    marks = marksOfGroup(group, lineFeeds);
    const std::uint64_t kept = (std::uint64_t{1} << count) - 1;
    marks.lineEnds &= kept;
    marks.stops &= kept;
    marks.others &= kept;
    lineFeeds &= kept;
  }
  marks.stops |= lineFeeds & ~(marks.lineEnds << 1 | (afterLineEnd ? 1u : 0u));
  return marks;
}

}  // namespace wochlauf::check
