#include "schedule/wait_number.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "host/ascii.h"

namespace wochlauf {
namespace {

bool isIgnorable(char c) { return c == '\t' || c == '\n' || c == '\r'; }

int hexValue(char c) {
  if (isAsciiDigit(c)) return c - '0';
  const char l = toLowerAscii(c);
  if (l >= 'a' && l <= 'f') return l - 'a' + 10;
  return -1;
}

// &H..., &O... and &... (octal). Values of up to 16 bits are signed 16-bit
// numbers, as in the notation's home languages: &HFFFF is -1.
float readRadix(std::string_view text) {
  std::size_t pos = 1;  // after '&'
  unsigned base = 8;
  if (pos < text.size() && toLowerAscii(text[pos]) == 'h') {
    base = 16;
    ++pos;
  } else if (pos < text.size() && toLowerAscii(text[pos]) == 'o') {
    ++pos;
  }
  std::uint64_t value = 0;
  bool saturated = false;
  for (; pos < text.size(); ++pos) {
    const int digit = hexValue(text[pos]);
    if (digit < 0 || static_cast<unsigned>(digit) >= base) break;
    if (value > (std::numeric_limits<std::uint64_t>::max() >> 4)) saturated = true;
    value = value * base + static_cast<unsigned>(digit);
  }
  if (saturated) return std::numeric_limits<float>::infinity();
  if (value <= 0xFFFF) return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
  return static_cast<float>(value);
}

// Decimal notation. Collects the characters that make up the number in a
// canonical form for from_chars, which, unlike strtod, does not depend on the
// locale's decimal point. The text goes straight to single precision: reading
// it as a double first would round twice, and a number just above the
// midpoint between two singles (3600.000122070312500001) would come out as
// the lower one.
float readDecimal(std::string_view text) {
  std::string number;
  std::size_t pos = 0;
  auto skipIgnorable = [&] {
    while (pos < text.size() && isIgnorable(text[pos])) ++pos;
  };
  skipIgnorable();
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  bool anyDigit = false;
  bool pointSeen = false;
  long magnitude = 0;  // decimal position of the leading digit, for overflow
  bool significantSeen = false;
  for (;; ++pos) {
    skipIgnorable();
    if (pos >= text.size()) break;
    const char c = text[pos];
    if (isAsciiDigit(c)) {
      anyDigit = true;
      if (c != '0') significantSeen = true;
      if (!pointSeen && significantSeen) ++magnitude;
      if (pointSeen && !significantSeen) --magnitude;
      number += c;
    } else if (c == '.' && !pointSeen) {
      pointSeen = true;
      number += '.';
    } else {
      break;
    }
  }
  if (!anyDigit) return 0;
  if (pos < text.size() && (toLowerAscii(text[pos]) == 'e' || toLowerAscii(text[pos]) == 'd')) {
    std::size_t after = pos + 1;
    std::string exponent;
    while (after < text.size() && isIgnorable(text[after])) ++after;
    if (after < text.size() && (text[after] == '+' || text[after] == '-')) {
      if (text[after] == '-') exponent += '-';
      ++after;
    }
    bool expDigit = false;
    long expValue = 0;
    for (;; ++after) {
      while (after < text.size() && isIgnorable(text[after])) ++after;
      if (after >= text.size() || !isAsciiDigit(text[after])) break;
      expDigit = true;
      if (expValue < 100000) expValue = expValue * 10 + (text[after] - '0');
      exponent += text[after];
    }
    // A letter without digits adds nothing: "1E" is 1.
    if (expDigit) {
      number += 'e';
      number += exponent;
      magnitude += exponent.front() == '-' ? -expValue : expValue;
    }
  }
  float value = 0;
  const auto [ptr, ec] =
      std::from_chars(number.data(), number.data() + number.size(), value);
  (void)ptr;
  if (ec == std::errc::result_out_of_range) {
    value = (significantSeen && magnitude > 0)
                ? std::numeric_limits<float>::infinity()
                : 0.0f;
  }
  return negative ? -value : value;
}

}  // namespace

float readWaitNumber(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && isIgnorable(text[start])) ++start;
  const std::string_view rest = text.substr(start);
  return (!rest.empty() && rest.front() == '&') ? readRadix(rest)
                                                 : readDecimal(rest);
}

}  // namespace wochlauf
