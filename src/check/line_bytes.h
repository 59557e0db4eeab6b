// The bytes of a schedule line that some check of it looks for.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace wochlauf::check {

// The bytes that some check of a line looks for. Each check whose finding
// needs such a byte is passed over for a line without one: one pass over the
// line then settles what would otherwise be a scan of its own per check.
enum ByteKind : unsigned {
  kTab = 1u << 0,
  kLineFeed = 1u << 1,
  kDot = 1u << 2,   // a batch marker begins with one
  kDash = 1u << 3,  // a range of days
  kHigh = 1u << 4,  // no ASCII: an encoding may read it otherwise
};

inline unsigned byteKindsIn(std::string_view text) {
  static constexpr std::array<std::uint8_t, 256> kKinds = [] {
    std::array<std::uint8_t, 256> kinds{};
    kinds['\t'] = kTab;
    kinds['\n'] = kLineFeed;
    kinds['.'] = kDot;
    kinds['-'] = kDash;
    for (std::size_t byte = 0x80; byte < kinds.size(); ++byte) kinds[byte] = kHigh;
    return kinds;
  }();
  unsigned kinds = 0;
  for (const char c : text) kinds |= kKinds[static_cast<unsigned char>(c)];
  return kinds;
}

}  // namespace wochlauf::check
