// Reading a CR LF text file line by line: the schedule, and the start
// directory probe's listing, by the same rules. The line rules live in LineSplitter,
// which owns one growing byte buffer and no I/O, so every platform reads the
// file the same way and the rules can be tested and fuzzed on their own.
//
// A schedule of millions of lines for other days must be passed over at the
// speed of memory: the splitter scans whole blocks with memchr, hands out each
// line as a view into its buffer, and allocates nothing per line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_services.h"

namespace wochlauf {

// Cuts bytes into lines:
//  - CR ends a line; an LF right after that CR belongs to the same line end.
//  - An LF that is not part of such a line end is a character of the line, and
//    so is a CR right after such an LF.
//  - NUL is dropped; ^Z ends the input; the end of the input ends a last line.
//
// The caller writes input into inputSpace(), hands it over with commit() and
// calls finish() at the end of the input. NULs and everything from ^Z on are
// removed as a block is committed, so the buffer only ever holds line bytes;
// then a CR is a character exactly when the line so far ends with an LF.
class LineSplitter {
 public:
  static constexpr std::size_t kDefaultBlock = 128 * 1024;

  enum class Next { Line, NeedInput, End };

  // `block`: the least room inputSpace() offers. The buffer grows beyond it
  // only for a line that does not fit, so its size follows the longest line,
  // never the number of lines.
  explicit LineSplitter(std::size_t block = kDefaultBlock);

  // Room for at least `block` bytes of input. Moves the unfinished line to the
  // front of the buffer, which ends every view handed out before.
  std::span<char> inputSpace();
  // Takes the first `count` bytes written into inputSpace().
  void commit(std::size_t count);
  // Takes bytes from elsewhere (copying them into the buffer).
  void feed(std::string_view bytes);
  // No more input will come.
  void finish() { inputDone_ = true; }

  // True once ^Z was committed or finish() was called: more input is ignored.
  bool inputDone() const { return inputDone_; }
  // Whether the next byte committed starts a line: nothing of a line is
  // held, and no CR waits for the LF that may complete it.
  bool atLineStart() const { return begin_ == end_ && !afterLineEndCr_; }
  // Test hook: whether the input ended at the ^Z mark. The readers ask
  // inputDone() alone.
  bool markSeen() const { return markSeen_; }

  // The next line without its line end, as a view valid until the next call
  // of a non-const member. NeedInput: commit more input (or finish) and ask
  // again; the unfinished line is kept. End: no line is left.
  Next next(std::string_view& line) {
    if (!settleLineEnd()) return inputDone_ ? Next::End : Next::NeedInput;
    const char* const data = buffer_.get();
    while (scan_ < end_) {
      const void* cr = std::memchr(data + scan_, '\r', end_ - scan_);
      if (cr == nullptr) {
        scan_ = end_;
        break;
      }
      const auto at = static_cast<std::size_t>(static_cast<const char*>(cr) - data);
      if (at > begin_ && data[at - 1] == '\n') {
        scan_ = at + 1;  // a CR right after a character LF is a character
        continue;
      }
      line = std::string_view(data + begin_, at - begin_);
      begin_ = scan_ = at + 1;
      afterLineEndCr_ = true;
      return Next::Line;
    }
    return lastLine(line);
  }
  // Whether a further line exists (Line), is undecided (NeedInput) or not
  // (End), without taking it.
  Next peek() {
    if (settleLineEnd() && begin_ < end_) return Next::Line;
    return inputDone_ ? Next::End : Next::NeedInput;
  }

  // Steps over the whole lines at the front of the committed bytes that
  // quietLinesPrefix vouches for on the day `today`, and returns them (one
  // line per CR in them). Empty when the next line is not vouched for or not
  // complete yet; reads nothing either way.
  std::string_view passOverQuietLines(std::string_view today);

  // Test hook: the buffer's size, which the tests hold to the longest line.
  std::size_t capacity() const { return capacity_; }

  // The LFs taken so far as the second byte of a CR LF line end, for a
  // reader that numbers lines as an editor does (one per LF). Lines passed
  // over with passOverQuietLines are not counted.
  std::uint64_t pairedLineFeeds() const { return pairedLineFeeds_; }

 private:
  // Takes the LF that completes a CR LF line end, once the byte is there.
  // False while that byte has not arrived.
  bool settleLineEnd() {
    if (!afterLineEndCr_) return true;
    if (begin_ == end_) return false;
    if (buffer_[begin_] == '\n') {
      ++begin_;
      ++pairedLineFeeds_;
    }
    if (scan_ < begin_) scan_ = begin_;
    afterLineEndCr_ = false;
    return true;
  }

  // Not a vector: filling a fresh block with zeros only to overwrite it
  // would cost as much as scanning it.
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t block_;
  std::size_t begin_ = 0;  // start of the unfinished line
  std::size_t scan_ = 0;   // bytes before this hold no line-ending CR
  std::size_t end_ = 0;    // end of the committed bytes
  std::uint64_t pairedLineFeeds_ = 0;
  bool afterLineEndCr_ = false;
  bool inputDone_ = false;
  bool markSeen_ = false;

  Next lastLine(std::string_view& line);
};

// An open CR LF text file of the host, read line by line (the schedule, the
// probe's listing). The end test consumes nothing.
class CrLfLineReader {
 public:
  // `block`: the bytes asked for per read; a small file is better read in
  // small ones, as its buffer need not be mapped and unmapped.
  CrLfLineReader(HostServices& host, FileId file,
                 std::size_t block = LineSplitter::kDefaultBlock)
      : host_(&host), file_(file), splitter_(block) {}

  // The next line by the line rules, without its line end; "" at the end.
  std::string readScheduleLine() { return std::string(nextLine()); }
  // The same line as a view into the reader's buffer, valid until the next
  // call of any member of this file.
  std::string_view nextLine() {
    std::string_view line;
    if (splitter_.next(line) == LineSplitter::Next::Line) return line;
    return nextLineAfterReads();
  }
  // True when nothing more can be read: the end of the file or the ^Z mark.
  bool scheduleAtEnd() {
    const LineSplitter::Next next = splitter_.peek();
    if (next != LineSplitter::Next::NeedInput) return next == LineSplitter::Next::End;
    return atEndAfterReads();
  }

  // Called before every read of the file after the first, so that a run can
  // be interrupted while one huge line (or a sea of NULs) is being read.
  // It may throw to end the run.
  void checkBetweenReads(std::function<void()> check) { check_ = std::move(check); }

  // LineSplitter::passOverQuietLines on the lines read so far.
  std::string_view passOverQuietLines(std::string_view today) {
    return splitter_.passOverQuietLines(today);
  }

  // Test hook: the line buffer's size (see LineSplitter::capacity).
  std::size_t bufferCapacity() const { return splitter_.capacity(); }

 private:
  void readMore();
  std::string_view nextLineAfterReads();
  bool atEndAfterReads();
  HostServices* host_;
  FileId file_;
  LineSplitter splitter_;
  std::function<void()> check_;
  bool readBefore_ = false;
};

// Convenience for tests and tools: all lines of a byte string.
std::vector<std::string> splitScheduleLines(std::string_view bytes);

}  // namespace wochlauf
