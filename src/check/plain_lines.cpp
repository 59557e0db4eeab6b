#include "check/plain_lines.h"

#include <cstring>

#include "check/wide_look.h"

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

#if defined(WOCHLAUF_WIDE_LOOK)
// Thirty-two bytes a load. No lambda, which would lose the target.
[[gnu::target("avx2")]] PlainMarks wideMarksOfGroup(const char* at, std::uint64_t& lineFeeds) {
  const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n'),
                nul = _mm256_setzero_si256(), mark = _mm256_set1_epi8('\x1a'),
                tab = _mm256_set1_epi8('\t'), dot = _mm256_set1_epi8('.'),
                dash = _mm256_set1_epi8('-');
  PlainMarks marks;
  for (int part = 0; part < 2; ++part) {
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32 * part));
    const __m256i stops = _mm256_or_si256(_mm256_cmpeq_epi8(b, nul), _mm256_cmpeq_epi8(b, mark));
    const __m256i others = _mm256_or_si256(
        b, _mm256_or_si256(_mm256_cmpeq_epi8(b, tab),
                           _mm256_or_si256(_mm256_cmpeq_epi8(b, dot), _mm256_cmpeq_epi8(b, dash))));
    const int shift = 32 * part;
    marks.lineEnds |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(
                          _mm256_movemask_epi8(_mm256_cmpeq_epi8(b, cr))))
                      << shift;
    lineFeeds |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(
                     _mm256_movemask_epi8(_mm256_cmpeq_epi8(b, lf))))
                 << shift;
    marks.stops |=
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(stops)))
        << shift;
    marks.others |=
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(others)))
        << shift;
  }
  return marks;
}
#endif

PlainMarks marksOf(PlainLook look, const char* at, std::uint64_t& lineFeeds) {
  static_cast<void>(look);  // where there is only one
#if defined(WOCHLAUF_WIDE_LOOK)
  if (look == PlainLook::kWide) return wideMarksOfGroup(at, lineFeeds);
#endif
  return marksOfGroup(at, lineFeeds);
}

}  // namespace

bool hasWidePlainLook() {
  return processorHasWideLook();
}

PlainMarks plainMarksAt(const char* at, std::size_t count, bool afterLineEnd, PlainLook look) {
  std::uint64_t lineFeeds = 0;
  PlainMarks marks;
  if (count == kPlainGroup) {
    marks = marksOf(look, at, lineFeeds);
  } else {
    // The last bytes of a piece: looked at in a copy, whose padding is cut off.
    char group[kPlainGroup] = {};
    std::memcpy(group, at, count);
    marks = marksOf(look, group, lineFeeds);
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
