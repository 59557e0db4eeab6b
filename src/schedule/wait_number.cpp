#include "schedule/wait_number.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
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
float readRadix(std::string_view text, std::size_t& pos) {
  pos = 1;  // after '&'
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

std::size_t skipIgnorable(std::string_view text, std::size_t pos) {
  while (pos < text.size() && isIgnorable(text[pos])) ++pos;
  return pos;
}

// Digits with at most one decimal point, in the canonical form for
// from_chars. `magnitude` is the decimal position of the leading significant
// digit, which tells an overflow from an underflow.
struct Mantissa {
  std::string text;
  bool anyDigit = false;
  bool significant = false;  // a digit other than 0
  long magnitude = 0;
};

Mantissa readMantissa(std::string_view text, std::size_t& pos) {
  Mantissa m;
  bool pointSeen = false;
  for (;; ++pos) {
    pos = skipIgnorable(text, pos);
    if (pos >= text.size()) break;
    const char c = text[pos];
    if (isAsciiDigit(c)) {
      m.anyDigit = true;
      if (c != '0') m.significant = true;
      if (!pointSeen && m.significant) ++m.magnitude;
      if (pointSeen && !m.significant) --m.magnitude;
      m.text += c;
    } else if (c == '.' && !pointSeen) {
      pointSeen = true;
      m.text += '.';
    } else {
      break;
    }
  }
  return m;
}

// The digits after "E" or "D" (`pos` is just after the letter), with their
// sign; nothing when there are no digits: "1E" is 1.
struct Exponent {
  std::string text;  // "-12", "7"
  long value = 0;    // signed, capped far beyond any float's range
  std::size_t end = 0;  // where reading stopped
};

std::optional<Exponent> readExponent(std::string_view text, std::size_t pos) {
  Exponent e;
  pos = skipIgnorable(text, pos);
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    if (negative) e.text += '-';
    ++pos;
  }
  bool anyDigit = false;
  for (;; ++pos) {
    pos = skipIgnorable(text, pos);
    if (pos >= text.size() || !isAsciiDigit(text[pos])) break;
    anyDigit = true;
    if (e.value < 100000) e.value = e.value * 10 + (text[pos] - '0');
    e.text += text[pos];
  }
  if (!anyDigit) return std::nullopt;
  if (negative) e.value = -e.value;
  e.end = pos;
  return e;
}

// Decimal notation. Collects the characters that make up the number in a
// canonical form for from_chars, which, unlike strtod, does not depend on the
// locale's decimal point. The text goes straight to single precision: reading
// it as a double first would round twice, and a number just above the
// midpoint between two singles (3600.000122070312500001) would come out as
// the lower one. `end` is where reading stopped, 0 without a digit.
float readDecimal(std::string_view text, std::size_t& end) {
  end = 0;
  std::size_t pos = skipIgnorable(text, 0);
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  Mantissa mantissa = readMantissa(text, pos);
  if (!mantissa.anyDigit) return 0;
  std::string number = std::move(mantissa.text);
  long magnitude = mantissa.magnitude;
  if (pos < text.size() && (toLowerAscii(text[pos]) == 'e' || toLowerAscii(text[pos]) == 'd')) {
    if (const std::optional<Exponent> exponent = readExponent(text, pos + 1)) {
      number += 'e';
      number += exponent->text;
      magnitude += exponent->value;
      pos = exponent->end;
    }
  }
  end = pos;
  float value = 0;
  const auto [ptr, ec] =
      std::from_chars(number.data(), number.data() + number.size(), value);
  (void)ptr;
  if (ec == std::errc::result_out_of_range) {
    value = (mantissa.significant && magnitude > 0)
                ? std::numeric_limits<float>::infinity()
                : 0.0f;
  }
  return negative ? -value : value;
}

}  // namespace

WaitNumber readWaitNumberByRule(std::string_view text) {
  const std::size_t start = skipIgnorable(text, 0);
  const std::string_view rest = text.substr(start);
  WaitNumber number;
  std::size_t read = 0;
  if (!rest.empty() && rest.front() == '&') {
    number.radix = true;
    number.value = readRadix(rest, read);
  } else {
    number.value = readDecimal(rest, read);
  }
  number.length = read == 0 ? 0 : start + read;
  return number;
}

}  // namespace wochlauf
