#include "check/log_lines.h"

namespace wochlauf::check {

void LogLines::feed(std::string_view bytes) {
  for (const char c : bytes) {
    if (c == '\0' || c == '\x1a') continue;  // padding and old end marks
    if (afterLineEndCr_) {
      afterLineEndCr_ = false;
      if (c == '\n') continue;
    }
    // A CR right after a character LF is a character.
    if (c == '\r' && !(length_ > 0 && last_ == '\n')) {
      endLine(true);
      afterLineEndCr_ = true;
      continue;
    }
    character(c);
  }
}

void LogLines::finish() {
  if (length_ > 0) endLine(false);
}

void LogLines::character(char c) {
  ++length_;
  last_ = c;
  if (head_.size() < kHeadBytes) {
    head_ += c;
    return;
  }
  if (tail_.size() < kTailBytes) {
    tail_ += c;
    return;
  }
  tail_[tailStart_] = c;
  tailStart_ = (tailStart_ + 1) % kTailBytes;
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
