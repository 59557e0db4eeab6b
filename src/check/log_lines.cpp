#include "check/log_lines.h"

#include <algorithm>
#include <cstring>
#include <utility>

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

}  // namespace

void LogLines::feed(std::string_view bytes) {
  while (!bytes.empty()) {
    const char c = bytes.front();
    if (c == '\0' || c == '\x1a') {  // padding and old end marks
      bytes.remove_prefix(1);
      continue;
    }
    if (std::exchange(afterLineEndCr_, false) && c == '\n') {
      bytes.remove_prefix(1);
      continue;
    }
    // A CR right after a character LF is a character.
    if (c == '\r' && !(length_ > 0 && last_ == '\n')) {
      bytes.remove_prefix(1);
      endLine(true);
      afterLineEndCr_ = true;
      continue;
    }
    const std::size_t plain = c == '\r' ? 1 : plainPrefix(bytes);
    characters(bytes.substr(0, plain));
    bytes.remove_prefix(plain);
  }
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
