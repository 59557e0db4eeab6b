#include "host/win32/command_line.h"

namespace wochlauf::win32 {

std::string commandTailOf(std::string_view commandLine) {
  // The program name ends as the C runtime ends argv[0]: at the first blank
  // or tab outside double quotes, each of which opens or closes a quoted
  // stretch wherever it stands (C:\"my dir"\w.exe); no escapes inside.
  std::size_t end = 0;
  bool quoted = false;
  for (; end < commandLine.size(); ++end) {
    const char c = commandLine[end];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      break;
    }
  }
  std::string_view rest = commandLine.substr(end);
  const std::size_t first = rest.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(rest.substr(first));
}

}  // namespace wochlauf::win32
