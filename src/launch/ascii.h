// Letter case is folded for A to Z only: code page 437 letters such as the
// umlauts stay as they are. A two-byte key ("\0" and a scan code) may have its
// scan code folded, which is harmless: it is never equal to a one-letter answer.
#pragma once

#include <string>

namespace wochlauf {

inline std::string lowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace wochlauf
