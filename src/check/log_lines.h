// The run log's lines, cut as the run's line reader cuts a schedule
// (LineSplitter: CR ends a line, an LF right after it belongs to that line
// end, an LF elsewhere is a character and so is a CR right after such an LF,
// NUL is dropped), but read to the end of the file: a ^Z is dropped like a
// NUL, since a run appends behind text that follows an old mark. Memory stays
// bounded whatever the longest line: of each line only its first and last
// bytes are kept, with its length.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace wochlauf::check {

struct LogLine {
  std::string_view head;  // the first kHeadBytes bytes of the line (all of a short one)
  std::string_view tail;  // of a longer line its last kTailBytes bytes, else empty
  std::uint64_t length = 0;  // the whole line, without its line end
  bool ended = true;  // false for a last line that the file's end cuts off
  // False when no 'S' stands after the first 21 bytes, so no START can
  // stand inside the line behind other text.
  bool mayHoldStart = true;
  bool whole() const { return length == head.size(); }
};

class LogLines {
 public:
  static constexpr std::size_t kHeadBytes = 4096;
  static constexpr std::size_t kTailBytes = 256;
  using Sink = std::function<void(const LogLine&)>;

  explicit LogLines(Sink sink) : sink_(std::move(sink)) {}
  void feed(std::string_view bytes);
  // As feed(), but the lines that stand whole in `bytes` go to `onLine`
  // straight from the cut: a log's lines are short, and the careful way
  // costs each of them more than its bytes do. Only what the quick cut
  // leaves (padding, marks, giant lines, a line end torn by the piece's
  // edge) goes the careful way, to the sink.
  template <typename OnLine>
  void feedQuick(std::string_view bytes, OnLine&& onLine);
  // The end of the file: hands out a last line that no line end closed.
  void finish();

  // Of 64 bytes, one bit each where a line ends (CR), where a byte is
  // dropped (NUL, ^Z) and where an 'S' stands, which a START inside a line
  // needs: one mask for all leaves the cut one bit to go to at a time.
  static constexpr std::size_t kGroup = 64;
  static constexpr std::size_t kGroupsAtOnce = 64;
  static constexpr char kStartLetter = 'S';
  // How the marks are found: 16 bytes at a look, which every x86-64 has, or
  // 32 where the processor has AVX2 (the cut takes the widest there is).
  enum class Look { kNarrow, kWide };
  static bool hasWideLook();
  // The marks of the groups of `bytes` from `base`, at most `most` of them,
  // the bits past the bytes' end cleared. Returns how many.
  static std::size_t marksIn(Look look, std::string_view bytes, std::size_t base,
                             std::uint64_t* marks, std::size_t most = kGroupsAtOnce);

 private:
  // The lines at the start of `bytes` that the careful way would hand out
  // as they stand there, up to the first byte that is dropped. Returns the
  // bytes used. `onLine` is taken by value: what it holds then stays in
  // registers, where a reference would be read anew for every line.
  template <typename OnLine>
  std::size_t wholeLines(std::string_view bytes, OnLine onLine);
  std::size_t wholeLine(std::string_view bytes, std::size_t nextDropped);
  std::size_t piece(std::string_view bytes);
  void characters(std::string_view text);
  void endLine(bool ended);

  Sink sink_;
  std::string head_;
  // The last bytes of a long line, as a ring of kTailBytes from tailStart_.
  std::string tail_;
  std::size_t tailStart_ = 0;
  std::uint64_t length_ = 0;
  char last_ = '\0';           // the line's last character, valid when length_ > 0
  bool afterLineEndCr_ = false;
};

template <typename OnLine>
std::size_t LogLines::wholeLines(std::string_view bytes, OnLine onLine) {
  if (length_ > 0 || bytes.empty()) return 0;
  std::size_t at = 0;  // where the next line begins
  if (afterLineEndCr_) {
    // An LF after dropped bytes still belongs to the CR before them.
    if (bytes[0] == '\0' || bytes[0] == '\x1a') return 0;
    afterLineEndCr_ = false;
    if (bytes[0] == '\n') at = 1;
  }
  // The first byte of a START inside a line stands after a stamp, its blank
  // and at least one more byte; its 'S' one further.
  constexpr std::size_t kFirstInsideLetter = 21;
  const char* const data = bytes.data();
  std::size_t lastLetter = 0;  // one past the last 'S' passed
  std::uint64_t groups[kGroupsAtOnce];
  // A few groups first, more once they were used: where padding stands
  // between short lines, each comes here anew.
  std::size_t batch = 1;
  for (std::size_t from = 0; from < bytes.size(); from += kGroup * batch, batch = kGroupsAtOnce) {
    static const Look look = hasWideLook() ? Look::kWide : Look::kNarrow;
    const std::size_t count = marksIn(look, bytes, from, groups, batch);
    for (std::size_t g = 0; g < count; ++g) {
      const std::size_t base = from + g * kGroup;
      for (std::uint64_t marks = groups[g]; marks != 0; marks &= marks - 1) {
        const std::size_t end = base + static_cast<std::size_t>(std::countr_zero(marks));
        if (const char c = data[end]; c != '\r') [[unlikely]] {
          if (c == kStartLetter) {
            lastLetter = end + 1;
            continue;
          }
          // A dropped byte: the careful way from here. Right after a line
          // end's CR it may stand before that line end's LF.
          if (end == at && at > 0 && data[at - 1] == '\r') afterLineEndCr_ = true;
          return at;
        }
        // The careful way: a CR that an LF makes a character, or a line too
        // long for the head.
        if (end - at > kHeadBytes || (end > at && data[end - 1] == '\n')) return at;
        LogLine line;
        line.head = std::string_view(data + at, end - at);
        line.length = end - at;
        line.mayHoldStart = lastLetter > at + kFirstInsideLetter;
        onLine(line);
        at = end + 1;
        if (at == bytes.size()) {  // an LF may come with the next bytes
          afterLineEndCr_ = true;
          return at;
        }
        if (data[at] == '\n') ++at;
      }
    }
  }
  return at;
}

template <typename OnLine>
void LogLines::feedQuick(std::string_view bytes, OnLine&& onLine) {
  while (!bytes.empty()) {
    bytes.remove_prefix(wholeLines(bytes, onLine));
    if (bytes.empty()) break;
    // What stopped the quick cut goes the careful way, to the next CR.
    const std::size_t cr = bytes.find('\r');
    const std::size_t step = cr == std::string_view::npos ? bytes.size() : cr + 1;
    feed(bytes.substr(0, step));
    bytes.remove_prefix(step);
  }
}

}  // namespace wochlauf::check
