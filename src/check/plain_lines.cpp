#include "check/plain_lines.h"

#include <cstring>

#include "check/wide_look.h"

namespace wochlauf::check {
namespace {

// A strip of bytes by kind, bit i for byte i.
struct Kinds {
  std::uint64_t lineEnds, lineFeeds, nulsAndMarks, others;
};

// A group's marks: of its LFs those after a CR complete a line end.
PlainMarks marksFrom(const Kinds& kinds, bool afterLineEnd) {
  const std::uint64_t afterCr = kinds.lineEnds << 1 | (afterLineEnd ? 1u : 0u);
  return {kinds.lineEnds, kinds.nulsAndMarks | (kinds.lineFeeds & ~afterCr), kinds.others};
}

bool endsWithLineEnd(const Kinds& kinds) {
  return (kinds.lineEnds >> (kPlainGroup - 1)) != 0;
}

#if defined(__SSE2__)
// Sixteen bytes; the high bit of a byte is its own mark of "others".
inline Kinds sixteenAt(const char* at) {
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  auto is = [b](char c) { return _mm_cmpeq_epi8(b, _mm_set1_epi8(c)); };
  auto bits = [](__m128i v) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v)));
  };
  return {bits(is('\r')), bits(is('\n')), bits(_mm_or_si128(is('\0'), is('\x1a'))),
          bits(_mm_or_si128(b, _mm_or_si128(is('\t'), _mm_or_si128(is('.'), is('-')))))};
}

inline Kinds narrowKinds(const char* at) {
  const Kinds a = sixteenAt(at), b = sixteenAt(at + 16), c = sixteenAt(at + 32),
              d = sixteenAt(at + 48);
  auto joined = [&](std::uint64_t Kinds::*kind) {
    return a.*kind | b.*kind << 16 | c.*kind << 32 | d.*kind << 48;
  };
  return {joined(&Kinds::lineEnds), joined(&Kinds::lineFeeds), joined(&Kinds::nulsAndMarks),
          joined(&Kinds::others)};
}
#else
inline Kinds narrowKinds(const char* at) {
  Kinds kinds{};
  for (std::size_t i = 0; i < kPlainGroup; ++i) {
    const auto byte = static_cast<unsigned char>(at[i]);
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (byte == '\r') kinds.lineEnds |= bit;
    if (byte == '\n') kinds.lineFeeds |= bit;
    if (byte == '\0' || byte == 0x1a) kinds.nulsAndMarks |= bit;
    if (byte == '\t' || byte == '.' || byte == '-' || byte > 0x7f) kinds.others |= bit;
  }
  return kinds;
}
#endif

void narrowMarks(const char* at, std::size_t groups, bool afterLineEnd, PlainMarks* marks) {
  for (std::size_t g = 0; g < groups; ++g, at += kPlainGroup) {
    const Kinds kinds = narrowKinds(at);
    marks[g] = marksFrom(kinds, afterLineEnd);
    afterLineEnd = endsWithLineEnd(kinds);
  }
}

#if defined(WOCHLAUF_WIDE_LOOK)
// Thirty-two bytes a load. A NUL or ^Z, and a tab, '-' or '.', differ from
// the others of their kind in their low half: a byte is of the kind when it
// is the one of the kind's table at its low half (a byte with its high bit
// set finds a zero there, which it is not). No lambda, which would lose the
// target.
struct WideTables {
  __m256i lineEnd, lineFeed, nulsAndMarks, others;
};

[[gnu::target("avx2")]] inline std::uint64_t wideBits(__m256i v) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
}

[[gnu::target("avx2")]] inline Kinds thirtyTwoAt(const char* at, const WideTables& t) {
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  return {wideBits(_mm256_cmpeq_epi8(b, t.lineEnd)), wideBits(_mm256_cmpeq_epi8(b, t.lineFeed)),
          wideBits(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(t.nulsAndMarks, b), b)),
          wideBits(_mm256_or_si256(b, _mm256_cmpeq_epi8(_mm256_shuffle_epi8(t.others, b), b)))};
}

[[gnu::target("avx2")]] void wideMarks(const char* at, std::size_t groups, bool afterLineEnd,
                                       PlainMarks* marks) {
  const WideTables t{
      _mm256_set1_epi8('\r'), _mm256_set1_epi8('\n'),
      _mm256_setr_epi8(0x00, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0x1a, -1, -1, -1, -1, -1,
                       0x00, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0x1a, -1, -1, -1, -1, -1),
      _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, '\t', -1, -1, -1, '-', '.', -1,
                       -1, -1, -1, -1, -1, -1, -1, -1, -1, '\t', -1, -1, -1, '-', '.', -1)};
  for (std::size_t g = 0; g < groups; ++g, at += kPlainGroup) {
    const Kinds low = thirtyTwoAt(at, t), high = thirtyTwoAt(at + 32, t);
    const Kinds kinds{low.lineEnds | high.lineEnds << 32, low.lineFeeds | high.lineFeeds << 32,
                      low.nulsAndMarks | high.nulsAndMarks << 32,
                      low.others | high.others << 32};
    marks[g] = marksFrom(kinds, afterLineEnd);
    afterLineEnd = endsWithLineEnd(kinds);
  }
}
#endif

void marksOf(const char* at, std::size_t groups, bool afterLineEnd, PlainLook look,
             PlainMarks* marks) {
  static_cast<void>(look);  // where there is only one
#if defined(WOCHLAUF_WIDE_LOOK)
  if (look == PlainLook::kWide) return wideMarks(at, groups, afterLineEnd, marks);
#endif
  narrowMarks(at, groups, afterLineEnd, marks);
}

}  // namespace

bool hasWidePlainLook() {
  return processorHasWideLook();
}

std::size_t plainMarksOf(const char* at, std::size_t count, bool afterLineEnd, PlainLook look,
                         PlainMarks (&marks)[kPlainBatch]) {
  const std::size_t whole = count / kPlainGroup, rest = count % kPlainGroup;
  marksOf(at, whole, afterLineEnd, look, marks);
  if (rest == 0) return whole;
  // The last bytes: looked at in a copy, whose padding is cut off.
  char group[kPlainGroup] = {};
  std::memcpy(group, at + whole * kPlainGroup, rest);
  PlainMarks& tail = marks[whole];
  marksOf(group, 1, count > rest ? at[count - rest - 1] == '\r' : afterLineEnd, look, &tail);
  const std::uint64_t kept = (std::uint64_t{1} << rest) - 1;
  tail.lineEnds &= kept;
  tail.stops &= kept;
  tail.others &= kept;
  return whole + 1;
}

}  // namespace wochlauf::check
