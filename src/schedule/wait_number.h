// The number rule of the wait field: the lenient reading of a number from the
// start of a text that old BASIC-style tools used (sign, digits, one decimal
// point, an E or D exponent, &H/&O notations), stopping at the first misfit.
#pragma once

#include <cstddef>
#include <string_view>

namespace wochlauf {

struct WaitNumber {
  float value = 0;
  // How many characters of the text the reading took, the tabs, CRs and LFs
  // it passed over included; 0 when no decimal digit starts a decimal
  // number. It equals the text's size exactly when nothing was left unread.
  std::size_t length = 0;
  bool radix = false;  // written in the &H, &O or & notation
};

// Reads the number at the start of `text` and rounds it to single precision.
// Text that holds no digit where the number should start reads as 0.
WaitNumber readWaitNumberAndLength(std::string_view text);
inline float readWaitNumber(std::string_view text) { return readWaitNumberAndLength(text).value; }

}  // namespace wochlauf
