// The number rule of the wait field: the lenient reading of a number from the
// start of a text that old BASIC-style tools used (sign, digits, one decimal
// point, an E or D exponent, &H/&O notations), stopping at the first misfit.
#pragma once

#include <string_view>

namespace wochlauf {

// Reads the number at the start of `text` and rounds it to single precision.
// Text that holds no digit where the number should start reads as 0.
float readWaitNumber(std::string_view text);

}  // namespace wochlauf
