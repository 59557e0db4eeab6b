// Character rules shared by the core and both hosts. Texts are single-byte
// code page 437: letter case is folded for A to Z only, so the umlauts and
// every other byte above 127 stay as they are.
//
// Two trims, kept apart on purpose: the tool's own texts (schedule lines, the
// command line) separate and trim by the blank alone, a tab being an ordinary
// character; the command interpreters, like the DOS ones, also take a tab as
// a separator.
#pragma once

#include <string>
#include <string_view>

namespace wochlauf {

constexpr bool isAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool isAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool isAsciiLetter(char c) { return isAsciiUpper(c) || isAsciiLower(c); }
constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

constexpr char toLowerAscii(char c) {
  return isAsciiUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char toUpperAscii(char c) {
  return isAsciiLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

// A two-byte key ("\0" and a scan code) may have its scan code folded, which
// is harmless: it is never equal to a one-letter answer.
inline std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = toLowerAscii(c);
  return out;
}
inline std::string upperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = toUpperAscii(c);
  return out;
}

// --- The tool's own texts: the blank (code 32) only ------------------------
constexpr std::string_view trimLeadingSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}
constexpr std::string_view trimTrailingSpaces(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// "C:", a letter and a colon with nothing else: the only text that selects a
// drive. Any other two characters would be a command of their own.
constexpr bool isDriveDesignation(std::string_view text) {
  return text.size() == 2 && isAsciiLetter(text[0]) && text[1] == ':';
}

// --- The command interpreters: blank and tab -------------------------------
constexpr bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }
constexpr std::string_view trimSpacesAndTabs(std::string_view text) {
  while (!text.empty() && isSpaceOrTab(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpaceOrTab(text.back())) text.remove_suffix(1);
  return text;
}

// `text` between two `quote` characters when it holds a blank, else as it is.
// Built by appends: GCC 12 at -O3 takes `quote + text + quote` for an
// overlapping copy (-Wrestrict).
inline std::string quotedWhenBlank(std::string text, char quote = '"') {
  if (text.find(' ') == std::string::npos) return text;
  std::string out(1, quote);
  out += text;
  out += quote;
  return out;
}

}  // namespace wochlauf
