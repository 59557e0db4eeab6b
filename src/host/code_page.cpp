/*
 * Converts code page 437 to UTF-8 and tells well-formed UTF-8 from other bytes. The converting
 * side copies ASCII runs whole and looks up each byte from 0x80 on in kCp437High. The testing side
 * rests on utf8SequenceAt, which judges one sequence at the front of a text; the other functions
 * move through the text and ask it again. utf8OrCp437 joins both sides, keeping the sequences and
 * converting what is left byte by byte.
 */
#include "host/code_page.h"

#include <cstdint>
#include <cstring>

namespace wochlauf {

namespace {

// Code points of code page 437, bytes 0x80 to 0xFF.
constexpr std::uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Two or three bytes are enough, as the table holds 16-bit values and no surrogates. ASCII must
// not come here: it would get an overlong two-byte form. 0x00E4 gives 0xC0 | 3 and 0x80 | 0x24, so
// C3 A4.
void appendUtf8(std::string& out, std::uint16_t cp) {
  if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
  }
  out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
}

}  // namespace

std::string cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  appendCp437AsUtf8(out, cp437);
  return out;
}

void appendCp437AsUtf8(std::string& out, std::string_view cp437) {
  // Most text is ASCII: its runs go over whole. Room for twice the text
  // would be taken anew for every long piece, most of it never used.
  while (!cp437.empty()) {
    std::size_t ascii = 0;
    // Four words at a look: a long piece of rows is nearly all ASCII.
    auto word = [&](std::size_t at) {
      std::uint64_t bytes;
      // Copied rather than read through a cast pointer, since the place may not be aligned for a
      // 64-bit word.
      std::memcpy(&bytes, cp437.data() + at, sizeof bytes);
      return bytes;
    };
    constexpr std::size_t kLook = 4 * sizeof(std::uint64_t);
    for (; ascii + kLook <= cp437.size(); ascii += kLook) {
      const std::uint64_t all = word(ascii) | word(ascii + 8) | word(ascii + 16) | word(ascii + 24);
      // A set top bit marks a byte from 0x80 on. Where it stands in the 32 bytes is left to the
      // finer loops below, which go on from the same start.
      if ((all & 0x8080808080808080u) != 0) break;
    }
    for (; ascii + sizeof(std::uint64_t) <= cp437.size(); ascii += sizeof(std::uint64_t))
      if ((word(ascii) & 0x8080808080808080u) != 0) break;
    while (ascii < cp437.size() && static_cast<unsigned char>(cp437[ascii]) < 0x80) ++ascii;
    out.append(cp437.substr(0, ascii));
    cp437.remove_prefix(ascii);
    if (cp437.empty()) break;
    // The run stopped before the end of the text, so the front byte is at least 0x80 and the index
    // lies within 0 to 127.
    appendUtf8(out, kCp437High[static_cast<unsigned char>(cp437.front()) - 0x80]);
    cp437.remove_prefix(1);
  }
}

std::size_t utf8SequenceAt(std::string_view bytes) {
  if (bytes.empty()) return 0;
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return 1;
  // The lead byte gives the length and the range of the second byte, which
  // rules out overlong forms, surrogates and code points above U+10FFFF.
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 80 AF would spell a slash in three bytes; with the lower bound at A0 it is refused.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut short by the end counts as none, and the reads below stay within the text.
  if (bytes.size() < length) return 0;
  const auto second = static_cast<unsigned char>(bytes[1]);
  if (second < low || second > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return 0;
  return length;
}

bool isValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t length = utf8SequenceAt(bytes);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

bool holdsUtf8Sequence(std::string_view bytes) {
  // Goes on by single bytes, since stray bytes may stand before a sequence.
  for (std::size_t at = 0; at < bytes.size(); ++at)
    if (static_cast<unsigned char>(bytes[at]) >= 0x80 && utf8SequenceAt(bytes.substr(at)) > 1)
      return true;
  return false;
}

std::string utf8OrCp437(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const std::size_t length = utf8SequenceAt(bytes);
    if (length > 0) {
      out.append(bytes.substr(0, length));
      bytes.remove_prefix(length);
    } else {
      // Only one byte is given up at a time: a sequence that starts right after a stray byte is
      // still found whole.
      out += cp437ToUtf8(bytes.substr(0, 1));
      bytes.remove_prefix(1);
    }
  }
  return out;
}

}  // namespace wochlauf
