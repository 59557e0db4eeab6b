#include "check/log_lines.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "check/wide_look.h"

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

constexpr char kStartLetter = LogLines::kStartLetter;

#if defined(__SSE2__)
// Four loads of 16 bytes.
inline std::uint64_t marksAt(const char* at) {
  const __m128i cr = _mm_set1_epi8('\r'), letter = _mm_set1_epi8(kStartLetter),
                nul = _mm_setzero_si128(), mark = _mm_set1_epi8('\x1a');
  auto bits = [&](int part) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
    const __m128i marked =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, cr), _mm_cmpeq_epi8(b, letter)),
                     _mm_or_si128(_mm_cmpeq_epi8(b, nul), _mm_cmpeq_epi8(b, mark)));
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(marked)))
           << (16 * part);
  };
  return bits(0) | bits(1) | bits(2) | bits(3);
}
#else
inline std::uint64_t marksAt(const char* at) {
  std::uint64_t marks = 0;
  for (std::size_t i = 0; i < LogLines::kGroup; ++i)
    if (at[i] == '\r' || at[i] == kStartLetter || at[i] == '\0' || at[i] == '\x1a')
      marks |= std::uint64_t{1} << i;
  return marks;
}
#endif

#if defined(WOCHLAUF_WIDE_LOOK)
// Two loads of 32 bytes a group. The four marked bytes differ in their low
// half: a byte is marked when it is the one of the table at its low half (a
// byte with its high bit set finds a zero there). No lambda, which would
// lose the target.
[[gnu::target("avx2")]] void wideMarks(const char* from, std::size_t count,
                                       std::uint64_t* marks) {
  static_assert(kStartLetter == 0x53);
  const __m256i table = _mm256_setr_epi8(
      0x00, -1, -1, kStartLetter, -1, -1, -1, -1, -1, -1, 0x1a, -1, -1, '\r', -1, -1,
      0x00, -1, -1, kStartLetter, -1, -1, -1, -1, -1, -1, 0x1a, -1, -1, '\r', -1, -1);
  for (std::size_t g = 0; g < count; ++g, from += LogLines::kGroup) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
    const auto lowBits = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, low), low)));
    const auto highBits = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, high), high)));
    marks[g] = std::uint64_t{lowBits} | std::uint64_t{highBits} << 32;
  }
}
#endif

}  // namespace

bool LogLines::hasWideLook() {
  return processorHasWideLook();
}

std::size_t LogLines::marksIn(Look look, std::string_view bytes, std::size_t base,
                              std::uint64_t* marks, std::size_t most) {
  const std::size_t count = std::min(most, (bytes.size() - base) / kGroup);
  const char* const from = bytes.data() + base;
  static_cast<void>(look);  // where there is only one
#if defined(WOCHLAUF_WIDE_LOOK)
  if (look == Look::kWide)
    wideMarks(from, count, marks);
  else
#endif
    for (std::size_t g = 0; g < count; ++g) marks[g] = marksAt(from + g * kGroup);
  base += count * kGroup;
  if (count == most || base == bytes.size()) return count;
  // The last bytes, padded to a group.
  char padded[kGroup];
  std::memset(padded, ' ', sizeof padded);
  std::memcpy(padded, bytes.data() + base, bytes.size() - base);
  marks[count] = marksAt(padded) & ((std::uint64_t{1} << (bytes.size() - base)) - 1);
  return count + 1;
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
