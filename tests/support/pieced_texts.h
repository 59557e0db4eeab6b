// Texts cut from pieces picked by a generator of fixed seed: every run of a
// test sees the same texts, and the pieces put them on the edges a test is
// about.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace wochlauf::testing {

// `count` texts of up to `mostPieces` pieces each.
inline std::vector<std::string> piecedTexts(std::initializer_list<const char*> pieces,
                                            std::size_t count, std::size_t mostPieces) {
  const std::vector<const char*> from(pieces);
  std::mt19937 pick(17);
  std::vector<std::string> texts;
  for (std::size_t n = 0; n != count; ++n) {
    std::string text;
    for (std::size_t left = pick() % (mostPieces + 1); left != 0; --left)
      text += from[pick() % from.size()];
    texts.push_back(text);
  }
  return texts;
}

}  // namespace wochlauf::testing
