// Arbitrary raw command lines through the Windows command-tail reader. The
// program name is skipped as the C runtime skips argv[0] (double quotes
// switch a quoted stretch on and off anywhere in the name, which ends at a
// blank or tab outside them); the tail is everything after it, leading
// blanks removed, every other byte as typed and the trailing blanks
// kept.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/win32/command_line.h"

namespace {

void check(bool holds, const char* what, std::string_view line, const std::string& tail) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\nline: \"%.*s\"\ntail: \"%s\"\n", what,
               static_cast<int>(line.size()), line.data(), tail.c_str());
  std::abort();
}

// Where argv[0] ends in the C runtime's reading of a command line.
std::size_t programNameEnd(std::string_view line) {
  bool quoted = false;
  std::size_t i = 0;
  for (; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      break;
    }
  }
  return i;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::string tail = wochlauf::win32::commandTailOf(line);

  check(tail.empty() || tail.front() != ' ', "the tail starts with no blank", line, tail);

  const std::string_view rest = line.substr(programNameEnd(line));
  check(tail.size() <= rest.size(), "the tail lies after the program name", line, tail);
  const std::string_view dropped = rest.substr(0, rest.size() - tail.size());
  for (char c : dropped) {
    check(c == ' ' || c == '\t', "only blanks lie between the program name and the tail", line,
          tail);
  }
  const std::string_view kept = rest.substr(dropped.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    check(tail[i] == kept[i], "the tail is the rest of the line as typed", line, tail);
  }
  return 0;
}
