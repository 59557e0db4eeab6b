// Small text helpers shared by the checker's reports.
#pragma once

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

// Schedule bytes shown and set off, between double quotes. Appended, not
// `"\"" + shown(text)`: GCC 12 at -O3 (the Release build) takes that form's
// inlined insert for an overlapping copy (-Wrestrict).
inline std::string quoted(std::string_view scheduleBytes) {
  std::string out = "\"";
  out += shown(scheduleBytes);
  out += '"';
  return out;
}

}  // namespace wochlauf::check
