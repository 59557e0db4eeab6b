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
  bool whole() const { return length == head.size(); }
};

class LogLines {
 public:
  static constexpr std::size_t kHeadBytes = 4096;
  static constexpr std::size_t kTailBytes = 256;
  using Sink = std::function<void(const LogLine&)>;

  explicit LogLines(Sink sink) : sink_(std::move(sink)) {}
  void feed(std::string_view bytes);
  // The end of the file: hands out a last line that no line end closed.
  void finish();

 private:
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

}  // namespace wochlauf::check
