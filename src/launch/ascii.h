// Letter case is folded for A to Z only: code page 437 letters such as the
// umlauts, and the scan code after a zero byte, stay as they are.
#pragma once

#include <string>

namespace wochlauf {

inline std::string lowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace wochlauf
