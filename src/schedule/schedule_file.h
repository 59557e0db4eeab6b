// Reading the schedule file line by line. The line rules live in LineSplitter,
// a byte-at-a-time state machine with no I/O, so every platform reads the file
// the same way and the rules can be tested and fuzzed on their own.
#pragma once

#include <optional>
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
class LineSplitter {
 public:
  // Feeds one byte. Returns true when it completed a line, which is then
  // available through takeLine(). After ^Z every byte is ignored.
  bool feed(char byte);
  // Signals the end of the input. Returns true when a last line without line
  // end was pending (available through takeLine()).
  bool finish();
  std::string takeLine();
  bool markSeen() const { return markSeen_; }

 private:
  enum class State { Normal, AfterLineEndCr, AfterLoneLf };
  State state_ = State::Normal;
  std::string line_;
  std::string ready_;
  bool markSeen_ = false;
};

// An open schedule file with look-ahead, so that the end test consumes nothing.
class ScheduleFile {
 public:
  ScheduleFile(HostServices& host, FileId file) : host_(&host), file_(file) {}

  // The next line by the line rules, without its line end; "" at the end.
  std::string readScheduleLine();
  // True when nothing more can be read: the end of the file or the ^Z mark.
  bool scheduleAtEnd();

 private:
  bool fill();  // makes sure a line is buffered when one is left
  HostServices* host_;
  FileId file_;
  LineSplitter splitter_;
  std::optional<std::string> next_;
  bool inputDone_ = false;
  std::string buffer_;
  std::size_t bufferPos_ = 0;
};

// Convenience for tests and tools: all lines of a byte string.
std::vector<std::string> splitScheduleLines(std::string_view bytes);

}  // namespace wochlauf
