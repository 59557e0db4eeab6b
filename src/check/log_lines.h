// The run log's lines, cut as the run's line reader cuts a schedule
// (LineSplitter: CR ends a line, an LF right after it belongs to that line
// end, an LF elsewhere is a character and so is a CR right after such an LF,
// NUL is dropped), but read to the end of the file: a ^Z is dropped like a
// NUL, since a run appends behind text that follows an old mark. Memory stays
// bounded whatever the longest line: of each line only its first and last
// bytes are kept, with its length.
#pragma once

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
  // straight from a batch: a log's lines are short, and the careful way
  // costs each of them more than its bytes do. Only what the quick cut
  // leaves (padding, marks, giant lines, a line end torn by the piece's
  // edge) goes the careful way, to the sink.
  template <typename OnLine>
  void feedQuick(std::string_view bytes, OnLine&& onLine);
  // The end of the file: hands out a last line that no line end closed.
  void finish();

 private:
  static constexpr std::size_t kBatch = 256;
  struct Batch {
    LogLine lines[kBatch];
    std::size_t count = 0;
  };
  // The lines at the start of `bytes` that the careful way would hand out
  // as they stand there. Returns the bytes used.
  std::size_t wholeLines(std::string_view bytes, Batch& batch);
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
void LogLines::feedQuick(std::string_view bytes, OnLine&& onLine) {
  Batch batch;
  while (!bytes.empty()) {
    bytes.remove_prefix(wholeLines(bytes, batch));
    for (std::size_t i = 0; i < batch.count; ++i) onLine(batch.lines[i]);
    if (batch.count == kBatch || bytes.empty()) continue;
    // What stopped the quick cut goes the careful way, to the next CR.
    const std::size_t cr = bytes.find('\r');
    const std::size_t step = cr == std::string_view::npos ? bytes.size() : cr + 1;
    feed(bytes.substr(0, step));
    bytes.remove_prefix(step);
  }
}

}  // namespace wochlauf::check
