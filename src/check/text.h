// Small text helpers shared by the checker's reports.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace wochlauf::check {

// Seconds as a person writes them: "2", "2.5", "0.125".
inline std::string decimal(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", value);
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  if (out == "-0") out = "0";
  return out;
}

// Control characters made visible, so that a tab or a line feed shows.
inline std::string visible(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\t')
      out += "<TAB>";
    else if (c == '\n')
      out += "<LF>";
    else if (c == '\r')
      out += "<CR>";
    else if (static_cast<unsigned char>(c) < 32)
      out += '?';
    else
      out += c;
  }
  return out;
}

// The checker's own texts are code page 437, as the tool's are; the bytes of
// a schedule (or a file name) within them are set off by these two, so that
// each part goes out in its own encoding (check/console_text.h). visible()
// never gives either.
inline constexpr char kScheduleBegin = '\x01';
inline constexpr char kScheduleEnd = '\x02';

// A text made visible already, set off as schedule bytes.
inline std::string asScheduleBytes(std::string_view visibleText) {
  return kScheduleBegin + std::string(visibleText) + kScheduleEnd;
}

// Schedule bytes made visible and set off.
inline std::string shown(std::string_view scheduleBytes) {
  return asScheduleBytes(visible(scheduleBytes));
}

// A message or a view quotes at most this many bytes of a schedule text: a
// line may be hundreds of megabytes long, and its start says which it is.
inline constexpr std::size_t kQuotedBytes = 200;

// Where a text is cut for quoting: at the bound, moved back to the start of
// a UTF-8 sequence so that no character is cut in half. A single-byte code
// page only loses a few bytes of the prefix by it.
inline std::size_t quoteCut(std::string_view bytes) {
  if (bytes.size() <= kQuotedBytes) return bytes.size();
  std::size_t cut = kQuotedBytes;
  for (int back = 0; back < 3 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80; ++back)
    --cut;
  return cut;
}

// What follows a text quoted by its start: its whole length, as every quote
// of a long text says it (a damaged log line, a giant schedule line).
inline std::string cutLength(std::uint64_t length) {
  return " (" + std::to_string(length) + " Zeichen)";
}

// The start of schedule bytes, "..." after it when it is cut.
inline std::string startOf(std::string_view bytes) {
  const std::size_t cut = quoteCut(bytes);
  std::string out(bytes.substr(0, cut));
  if (cut < bytes.size()) out += "...";
  return out;
}

// Schedule bytes shown as shown() does, a giant text by its start and length.
inline std::string shownCut(std::string_view scheduleBytes) {
  std::string out = shown(startOf(scheduleBytes));
  if (scheduleBytes.size() > kQuotedBytes) out += cutLength(scheduleBytes.size());
  return out;
}

// Schedule bytes shown and set off, between double quotes, a giant text by
// its start and length. Appended, not `"\"" + shown(text)`: GCC 12 at -O3
// (the Release build) takes that form's inlined insert for an overlapping
// copy (-Wrestrict).
inline std::string quoted(std::string_view scheduleBytes) {
  std::string out = "\"";
  out += shown(startOf(scheduleBytes));
  out += '"';
  if (scheduleBytes.size() > kQuotedBytes) out += cutLength(scheduleBytes.size());
  return out;
}

}  // namespace wochlauf::check
