#include "host/append_position.h"

namespace wochlauf {

std::uint64_t appendPosition(std::string_view tail, std::uint64_t fileLength) {
  // The mark is honoured only where nothing but padding follows it: text
  // after a ^Z is somebody's data, and new lines never overwrite it.
  const auto lastText = tail.find_last_not_of(std::string_view("\x1a\0", 2));
  const std::size_t from = lastText == std::string_view::npos ? 0 : lastText + 1;
  const auto mark = tail.find('\x1a', from);
  if (mark == std::string_view::npos) return fileLength;
  return fileLength - tail.size() + mark;
}

std::string_view lineEndBeforeAppending(std::string_view tail, std::uint64_t fileLength) {
  const bool atEnd = appendPosition(tail, fileLength) == fileLength;
  return atEnd && !tail.empty() && tail.back() != '\n' ? "\r\n" : "";
}

}  // namespace wochlauf
