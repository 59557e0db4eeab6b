#include "host/win32/command_line.h"

#include "host/ascii.h"

namespace wochlauf::win32 {

std::string commandTailOf(std::string_view commandLine) {
  // The program name ends as the C runtime ends argv[0]: at the closing quote
  // when it starts with one (no escapes inside), otherwise at a blank or tab.
  std::size_t end = 0;
  if (!commandLine.empty() && commandLine[0] == '"') {
    const std::size_t close = commandLine.find('"', 1);
    end = close == std::string_view::npos ? commandLine.size() : close + 1;
  } else {
    end = commandLine.find_first_of(" \t");
    if (end == std::string_view::npos) end = commandLine.size();
  }
  std::string_view rest = commandLine.substr(end);
  const std::size_t first = rest.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return upperAscii(rest.substr(first));
}

}  // namespace wochlauf::win32
