#include "host/append_position.h"

namespace wochlauf {

std::uint64_t appendPosition(std::string_view tail, std::uint64_t fileLength) {
  const auto mark = tail.find('\x1a');
  if (mark == std::string_view::npos) return fileLength;
  return fileLength - tail.size() + mark;
}

}  // namespace wochlauf
