/*
 * Cuts the drive from a directory and wraps names holding special characters in double quotes.
 */
#include "launch/quoting.h"

namespace wochlauf {

std::string driveOf(std::string_view directory) { return std::string(directory.substr(0, 2)); }

std::string quotedForInterpreter(std::string_view name, const NameQuoting& quoting) {
  std::string text;
  text.reserve(name.size() + 2);
  for (char c : name)
    if (c != '"' || quoting.namesHoldQuotes) text += c;
  // Tested after quotes are dropped, so for cmd.exe C:\X" comes back as C:\X, unwrapped.
  if (text.find_first_of(quoting.specials) == std::string::npos) return text;
  return '"' + text + '"';
}

}  // namespace wochlauf
