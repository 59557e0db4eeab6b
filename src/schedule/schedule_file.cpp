/*
 * Cuts schedule bytes into lines and hands them out with one line of look-ahead. Blocks from the
 * host pass byte by byte through the splitter, and fill() parks a finished line in next_. The end
 * test and the read both go through fill(), so either may come first.
 */
#include "schedule/schedule_file.h"

#include <utility>

namespace wochlauf {

bool LineSplitter::feed(char byte) {
  // A NUL returns before state_ changes, so CR NUL LF is still one line end.
  if (markSeen_ || byte == '\0') return false;
  if (byte == '\x1a') {
    markSeen_ = true;
    return false;
  }
  const State before = state_;
  state_ = State::Normal;
  if (before == State::AfterLineEndCr && byte == '\n') return false;
  // state_ stays Normal here, so in LF CR LF the last LF is a character too.
  if (before == State::AfterLoneLf && byte == '\r') {
    line_ += '\r';
    return false;
  }
  if (byte == '\r') {
    // Overwrites ready_: each line must be taken before the next one completes.
    ready_ = std::exchange(line_, std::string());
    state_ = State::AfterLineEndCr;
    return true;
  }
  if (byte == '\n') state_ = State::AfterLoneLf;
  line_ += byte;
  return false;
}

bool LineSplitter::finish() {
  // Only a line with content is pending: an empty line exists only where a
  // CR ended it, and that has already been reported.
  if (line_.empty()) return false;
  ready_ = std::exchange(line_, std::string());
  return true;
}

std::string LineSplitter::takeLine() { return std::exchange(ready_, {}); }

bool ScheduleFile::fill() {
  while (!next_ && !inputDone_) {
    if (bufferPos_ == buffer_.size()) {
      buffer_.resize(4096);
      const std::size_t got =
          host_->readBytes(file_, buffer_.data(), buffer_.size());
      buffer_.resize(got);
      bufferPos_ = 0;
      if (got == 0) {
        inputDone_ = true;
        if (splitter_.finish()) next_ = splitter_.takeLine();
        break;
      }
    }
    if (splitter_.feed(buffer_[bufferPos_++])) next_ = splitter_.takeLine();
    if (splitter_.markSeen()) {
      // Nothing after the mark is read, not even by the host.
      inputDone_ = true;
      if (!next_ && splitter_.finish()) next_ = splitter_.takeLine();
    }
  }
  return next_.has_value();
}

std::string ScheduleFile::readScheduleLine() {
  // An empty line also reads as "", so only scheduleAtEnd() tells the two apart.
  if (!fill()) return {};
  return *std::exchange(next_, std::nullopt);
}

bool ScheduleFile::scheduleAtEnd() { return !fill(); }

std::vector<std::string> splitScheduleLines(std::string_view bytes) {
  std::vector<std::string> lines;
  LineSplitter splitter;
  for (char byte : bytes) {
    if (splitter.feed(byte)) lines.push_back(splitter.takeLine());
    if (splitter.markSeen()) break;
  }
  // Runs after the mark too: "a^Zb" yields "a".
  if (splitter.finish()) lines.push_back(splitter.takeLine());
  return lines;
}

}  // namespace wochlauf
