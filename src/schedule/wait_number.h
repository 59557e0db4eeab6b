// The number rule of the wait field: the lenient reading of a number from the
// start of a text that old BASIC-style tools used (sign, digits, one decimal
// point, an E or D exponent, &H/&O notations), stopping at the first misfit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/ascii.h"

namespace wochlauf {

struct WaitNumber {
  float value = 0;
  // How many characters of the text the reading took, the tabs, CRs and LFs
  // it passed over included; 0 when no decimal digit starts a decimal
  // number. It equals the text's size exactly when nothing was left unread.
  std::size_t length = 0;
  bool radix = false;  // written in the &H, &O or & notation
};

// Any wait but a few plain digits: the whole rule.
WaitNumber readWaitNumberByRule(std::string_view text);

// Reads the number at the start of `text` and rounds it to single precision.
// Text that holds no digit where the number should start reads as 0.
inline WaitNumber readWaitNumberAndLength(std::string_view text) {
  // Most waits are a few plain digits, read here in the caller without the
  // general rule: every whole number below 2^24 is a single exactly.
  if (text.empty() || text.size() > 7) return readWaitNumberByRule(text);
  std::uint32_t value = 0;
  for (const char c : text) {
    if (!isAsciiDigit(c)) return readWaitNumberByRule(text);
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return {static_cast<float>(value), text.size(), false};
}
inline float readWaitNumber(std::string_view text) { return readWaitNumberAndLength(text).value; }

}  // namespace wochlauf
