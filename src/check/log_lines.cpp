#include "check/log_lines.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace wochlauf::check {

namespace {

// The bytes up to the first that is not a plain character of a line.
std::size_t plainPrefix(std::string_view bytes) {
  std::size_t end = bytes.size();
  for (const char special : {'\r', '\0', '\x1a'}) {
    if (const void* at = std::memchr(bytes.data(), special, end))
      end = static_cast<std::size_t>(static_cast<const char*>(at) - bytes.data());
  }
  return end;
}

// Of 64 bytes, one bit each: where a line ends (CR), where a byte is
// dropped (NUL, ^Z) and where an 'S' stands, which a START inside a line
// needs.
struct Group {
  std::uint64_t ends = 0, dropped = 0, letters = 0;
};
constexpr std::size_t kGroup = 64;
constexpr char kStartLetter = 'S';

#if defined(__SSE2__)
// Four loads of 16 bytes; padding and marks share one compare's mask.
Group groupAt(const char* at) {
  const __m128i cr = _mm_set1_epi8('\r'), nul = _mm_setzero_si128(),
                mark = _mm_set1_epi8('\x1a'), letter = _mm_set1_epi8(kStartLetter);
  auto load = [&](int part) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
  };
  auto bits = [](__m128i equal, int part) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(equal)))
           << (16 * part);
  };
  const __m128i b0 = load(0), b1 = load(1), b2 = load(2), b3 = load(3);
  auto dropped = [&](__m128i b) {
    return _mm_or_si128(_mm_cmpeq_epi8(b, nul), _mm_cmpeq_epi8(b, mark));
  };
  Group group;
  group.ends = bits(_mm_cmpeq_epi8(b0, cr), 0) | bits(_mm_cmpeq_epi8(b1, cr), 1) |
               bits(_mm_cmpeq_epi8(b2, cr), 2) | bits(_mm_cmpeq_epi8(b3, cr), 3);
  // Padding and marks are rare: whether the group holds any is asked of the
  // bytes' lane minimum (a marked byte xor the mark is zero) first.
  auto least = [](__m128i a, __m128i b, __m128i c, __m128i d) {
    return _mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d));
  };
  const __m128i anyNul = _mm_cmpeq_epi8(least(b0, b1, b2, b3), nul);
  const __m128i anyMark = _mm_cmpeq_epi8(
      least(_mm_xor_si128(b0, mark), _mm_xor_si128(b1, mark), _mm_xor_si128(b2, mark),
            _mm_xor_si128(b3, mark)),
      nul);
  if (_mm_movemask_epi8(_mm_or_si128(anyNul, anyMark)) != 0)
    group.dropped = bits(dropped(b0), 0) | bits(dropped(b1), 1) | bits(dropped(b2), 2) |
                    bits(dropped(b3), 3);
  group.letters = bits(_mm_cmpeq_epi8(b0, letter), 0) | bits(_mm_cmpeq_epi8(b1, letter), 1) |
                  bits(_mm_cmpeq_epi8(b2, letter), 2) | bits(_mm_cmpeq_epi8(b3, letter), 3);
  return group;
}
#else
Group groupAt(const char* at) {
  Group group;
  for (std::size_t i = 0; i < kGroup; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (at[i] == '\r') group.ends |= bit;
    if (at[i] == '\0' || at[i] == '\x1a') group.dropped |= bit;
    if (at[i] == kStartLetter) group.letters |= bit;
  }
  return group;
}
#endif

// The group from `base`, its bits past the bytes' end cleared.
Group groupIn(std::string_view bytes, std::size_t base) {
  if (bytes.size() - base >= kGroup) return groupAt(bytes.data() + base);
  char padded[kGroup];
  std::memset(padded, ' ', sizeof padded);
  std::memcpy(padded, bytes.data() + base, bytes.size() - base);
  Group group = groupAt(padded);
  const std::uint64_t inside = (std::uint64_t{1} << (bytes.size() - base)) - 1;
  group.ends &= inside;
  group.dropped &= inside;
  group.letters &= inside;
  return group;
}

// The first byte of a START inside a line stands after a stamp, its blank
// and at least one more byte; its 'S' one further.
constexpr std::size_t kFirstInsideLetter = 21;

}  // namespace

std::size_t LogLines::wholeLines(std::string_view bytes, Batch& batch) {
  batch.count = 0;
  if (length_ > 0 || bytes.empty()) return 0;
  std::size_t at = 0;  // where the next line begins
  // An LF after dropped bytes still belongs to the CR before them.
  auto droppedAt = [&](std::size_t i) { return bytes[i] == '\0' || bytes[i] == '\x1a'; };
  if (afterLineEndCr_) {
    if (droppedAt(0)) return 0;
    afterLineEndCr_ = false;
    if (bytes[0] == '\n') at = 1;
  }
  std::size_t dropped = bytes.size();  // the first dropped byte
  std::size_t lastLetter = 0;          // one past the last 'S' of the groups before
  for (std::size_t base = 0; base < bytes.size(); base += kGroup) {
    const Group group = groupIn(bytes, base);
    if (group.dropped != 0 && dropped == bytes.size())
      dropped = base + static_cast<std::size_t>(std::countr_zero(group.dropped));
    for (std::uint64_t ends = group.ends; ends != 0; ends &= ends - 1) {
      const std::size_t end = base + static_cast<std::size_t>(std::countr_zero(ends));
      if (end < at) continue;
      // The careful way: a dropped byte or a CR that an LF makes a character
      // (or a line too long for the head).
      if (end > dropped || end - at > kHeadBytes || (end > at && bytes[end - 1] == '\n'))
        return at;
      const std::uint64_t before = group.letters & ((std::uint64_t{1} << (end - base)) - 1);
      const std::size_t letterEnd =
          before != 0 ? base + kGroup - static_cast<std::size_t>(std::countl_zero(before))
                      : lastLetter;
      LogLine& line = batch.lines[batch.count++];
      line.head = std::string_view(bytes.data() + at, end - at);
      line.length = end - at;
      line.mayHoldStart = letterEnd > at + kFirstInsideLetter;
      at = end + 1;
      if (at == bytes.size() || droppedAt(at)) {
        afterLineEndCr_ = true;
        return at;
      }
      if (bytes[at] == '\n') ++at;
      if (batch.count == kBatch) return at;
    }
    if (group.letters != 0)
      lastLetter = base + kGroup - static_cast<std::size_t>(std::countl_zero(group.letters));
  }
  return at;
}

void LogLines::feed(std::string_view bytes) {
  // Padding and old end marks are rare: where the next of each stands is
  // looked up once and again only when passed.
  std::size_t nextNul = bytes.find('\0');
  std::size_t nextMark = bytes.find('\x1a');
  auto use = [&](std::size_t used) {
    bytes.remove_prefix(used);
    for (std::size_t* next : {&nextNul, &nextMark})
      if (*next != std::string_view::npos) *next -= used;
  };
  while (!bytes.empty()) {
    const char c = bytes.front();
    if (c == '\0' || c == '\x1a') {  // padding and old end marks
      use(1);
      (c == '\0' ? nextNul : nextMark) = bytes.find(c);
      continue;
    }
    std::size_t used = 0;
    if (std::exchange(afterLineEndCr_, false) && c == '\n')
      used = 1;
    else if (length_ == 0)
      used = wholeLine(bytes, std::min(nextNul, nextMark));
    use(used > 0 ? used : piece(bytes));
  }
}

// A line that ends within `bytes`, before any byte that is dropped, and fits
// the head is handed out as it stands in them. Returns the bytes used, 0
// when the line must be gathered piece by piece.
std::size_t LogLines::wholeLine(std::string_view bytes, std::size_t nextDropped) {
  const void* at = std::memchr(bytes.data(), '\r', std::min(bytes.size(), nextDropped));
  if (at == nullptr) return 0;
  const auto end = static_cast<std::size_t>(static_cast<const char*>(at) - bytes.data());
  // A CR right after a character LF is a character.
  if (end > kHeadBytes || (end > 0 && bytes[end - 1] == '\n')) return 0;
  LogLine line;
  line.head = bytes.substr(0, end);
  line.length = end;
  if (sink_) sink_(line);
  // The LF of a CR LF is taken along when it is here already.
  if (end + 1 < bytes.size() && bytes[end + 1] == '\n') return end + 2;
  afterLineEndCr_ = true;
  return end + 1;
}

// One step of a line that is gathered: a line end, or the characters up to
// the next byte that is not a plain one. Returns the bytes used.
std::size_t LogLines::piece(std::string_view bytes) {
  const char c = bytes.front();
  if (c == '\r' && !(length_ > 0 && last_ == '\n')) {
    endLine(true);
    afterLineEndCr_ = true;
    return 1;
  }
  const std::size_t plain = c == '\r' ? 1 : plainPrefix(bytes);
  characters(bytes.substr(0, plain));
  return plain;
}

void LogLines::finish() {
  if (length_ > 0) endLine(false);
}

void LogLines::characters(std::string_view text) {
  length_ += text.size();
  last_ = text.back();
  const std::size_t room = kHeadBytes - head_.size();
  head_.append(text.substr(0, room));
  if (text.size() <= room) return;
  text.remove_prefix(room);
  if (text.size() >= kTailBytes) {
    tail_.assign(text.substr(text.size() - kTailBytes));
    tailStart_ = 0;
    return;
  }
  for (const char c : text) {
    if (tail_.size() < kTailBytes) {
      tail_ += c;
      continue;
    }
    tail_[tailStart_] = c;
    tailStart_ = (tailStart_ + 1) % kTailBytes;
  }
}

void LogLines::endLine(bool ended) {
  std::string tail;
  if (length_ > head_.size()) {
    // The tail holds the bytes after the head; a line that passed the head
    // by less than kTailBytes gets its last bytes from the head's end.
    const std::string ring = tail_.substr(tailStart_) + tail_.substr(0, tailStart_);
    const std::size_t fromHead = kTailBytes - std::min(kTailBytes, ring.size());
    tail = head_.substr(head_.size() - fromHead) + ring;
  }
  LogLine line;
  line.head = head_;
  line.tail = tail;
  line.length = length_;
  line.ended = ended;
  if (sink_) sink_(line);
  head_.clear();
  tail_.clear();
  tailStart_ = 0;
  length_ = 0;
}

}  // namespace wochlauf::check
