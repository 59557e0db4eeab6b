// Arbitrary terminal bytes through the key decoder. Whatever arrives, every
// key it delivers must be one the tool can take (a character, the Escape key,
// or "\0" and a known scan code), no ESC may hide inside another key, and
// after the pause between key presses the decoder must be back at rest: a
// cursor key sent then is read as exactly that key.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/posix/key_decoder.h"

namespace {

using wochlauf::posix::KeyDecoder;
using Keys = std::vector<std::string>;

void check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// Keys without a character, then Alt with a key: the PC's scan codes of the
// letter rows, the digit row (0x78 to 0x83), punctuation, space, backspace.
std::set<unsigned char> scanCodes() {
  std::set<unsigned char> codes = {0x03, 0x0F, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41,
                                   0x42, 0x43, 0x44, 0x47, 0x48, 0x49, 0x4B, 0x4D, 0x4F,
                                   0x50, 0x51, 0x52, 0x53, 0x85, 0x86};
  for (const auto& [first, last] : {std::pair{0x10, 0x19}, std::pair{0x1E, 0x26},
                                    std::pair{0x2C, 0x32}, std::pair{0x78, 0x83}}) {
    for (int code = first; code <= last; ++code) codes.insert(static_cast<unsigned char>(code));
  }
  for (const int code : {0x0E, 0x1A, 0x1B, 0x27, 0x28, 0x29, 0x2B, 0x33, 0x34, 0x35, 0x39})
    codes.insert(static_cast<unsigned char>(code));
  return codes;
}
const std::set<unsigned char> kScanCodes = scanCodes();

bool isContinuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

void checkKey(const std::string& key, bool utf8) {
  check(!key.empty(), "empty key");
  const auto first = static_cast<unsigned char>(key[0]);
  if (first == 0) {
    check(key.size() == 2, "extended key of other than two bytes");
    check(kScanCodes.count(static_cast<unsigned char>(key[1])) == 1, "unknown scan code");
    return;
  }
  if (key.find('\x1b') != std::string::npos) {
    check(key == "\x1b", "ESC inside a key");
    return;
  }
  if (key.size() == 1) return;
  check(utf8, "a multi-byte key without UTF-8");
  check(first >= 0xC2 && first <= 0xF4, "a multi-byte key without a lead byte");
  check(key.size() <= 4, "a character of more than four bytes");
  for (std::size_t i = 1; i < key.size(); ++i) {
    check(isContinuation(static_cast<unsigned char>(key[i])), "a non-continuation byte in a character");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool utf8 = (data[0] & 1) != 0;
  // The pause between key presses after every n-th byte, or only at the end.
  const std::size_t pauseEvery = data[0] >> 1;
  KeyDecoder decoder(utf8);
  Keys keys;
  std::size_t plainBytes = 0;
  for (std::size_t i = 1; i < size; ++i) {
    decoder.feed(data[i], keys);
    if (pauseEvery != 0 && i % pauseEvery == 0) decoder.timeout(keys);
  }
  decoder.timeout(keys);
  check(!decoder.pending(), "still pending after the pause");
  for (const auto& key : keys) {
    checkKey(key, utf8);
    if (key[0] != '\0' && key != "\x1b") plainBytes += key.size();
  }
  check(plainBytes <= size - 1, "more character bytes out than in");

  Keys after;
  for (char c : std::string("\x1b[A")) decoder.feed(static_cast<unsigned char>(c), after);
  check(after.size() == 1 && after[0] == std::string("\0H", 2), "cursor up after the pause");
  return 0;
}
