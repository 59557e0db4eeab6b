// The run log's append position over arbitrary file tails. New lines may
// replace end-of-file padding (^Z and NUL bytes after a ^Z) but never a byte
// of text: the position lies in the tail or at the end, and everything from
// it to the end is padding that starts with the mark.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/append_position.h"

namespace {

using wochlauf::kAppendTailLength;

void check(bool holds, const char* what, std::string_view tail, std::uint64_t length,
           std::uint64_t position) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\nfile length %llu, position %llu, tail bytes:",
               what, static_cast<unsigned long long>(length),
               static_cast<unsigned long long>(position));
  for (char c : tail) std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
  std::fprintf(stderr, "\n");
  std::abort();
}

bool isPadding(char c) { return c == '\x1a' || c == '\0'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first eight bytes say how much of the file lies before a full tail;
  // the rest is the tail, at most kAppendTailLength bytes as the hosts read it.
  std::uint64_t before = 0;
  std::size_t used = 0;
  for (; used < 8 && used < size; ++used) before = before << 8 | data[used];
  const std::size_t tailSize =
      static_cast<std::size_t>(std::min<std::uint64_t>(size - used, kAppendTailLength));
  const std::string_view tail(reinterpret_cast<const char*>(data) + used, tailSize);
  // A tail shorter than the full length is the whole file.
  if (tailSize < kAppendTailLength) before = 0;
  before &= 0x00FFFFFFFFFFFFFFull;  // far beyond any log, and no overflow
  const std::uint64_t length = before + tailSize;

  const std::uint64_t position = wochlauf::appendPosition(tail, length);
  check(position >= before && position <= length, "the position lies in the tail or at the end",
        tail, length, position);
  const std::size_t at = static_cast<std::size_t>(position - before);
  if (position < length) {
    check(tail[at] == '\x1a', "appending starts at a ^Z, never inside text", tail, length,
          position);
  }
  for (std::size_t i = at; i < tail.size(); ++i) {
    check(isPadding(tail[i]), "nothing but ^Z and NUL padding is overwritten", tail, length,
          position);
  }
  // Where the first mark has nothing but padding after it, it is taken: the
  // padding is replaced, not left in front of the new lines.
  const std::size_t mark = tail.find('\x1a');
  if (mark != std::string_view::npos) {
    bool paddingOnly = true;
    for (std::size_t i = mark; i < tail.size(); ++i) paddingOnly = paddingOnly && isPadding(tail[i]);
    if (paddingOnly) {
      check(position == before + mark, "a mark followed only by padding is replaced", tail,
            length, position);
    }
  } else {
    check(position == length, "without a mark the lines go at the end", tail, length, position);
  }
  return 0;
}
