// The parse of a drive or directory command is pure text work, kept apart
// from the Windows calls that carry it out so it builds and can be exercised
// anywhere.
#include "host/win32/directory.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "host/ascii.h"

namespace wochlauf::win32 {

namespace {

bool isDriveOnly(std::string_view text) { return isDriveDesignation(text); }

// cmd.exe's command separators and redirections, outside double quotes: a
// quoted "Tom & Jerry" is a name like any other.
bool isCompound(std::string_view line) {
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && std::string_view("&|<>^").find(c) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

bool startsWithWord(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (toUpperAscii(text[i]) != word[i]) return false;
  }
  // cmd.exe takes "cd\", "cd.." and "cd"PATH"" as cd too, not as other programs.
  if (text.size() == word.size()) return true;
  const char next = text[word.size()];
  return isSpaceOrTab(next) || next == '\\' || next == '.' || next == '"' || next == '/';
}

}  // namespace

DirectoryCommand parseDirectoryCommand(std::string_view text) {
  DirectoryCommand command;
  const std::string_view line = trimSpacesAndTabs(text);
  if (isCompound(line)) return command;
  if (isDriveOnly(line)) {
    command.kind = DirectoryCommand::Kind::SelectDrive;
    command.drive = toUpperAscii(line[0]);
    return command;
  }
  std::string_view rest;
  if (startsWithWord(line, "CHDIR")) {
    rest = line.substr(5);
  } else if (startsWithWord(line, "CD")) {
    rest = line.substr(2);
  } else {
    return command;
  }
  rest = trimSpacesAndTabs(rest);
  if (rest.size() >= 2 && rest[0] == '/' && toUpperAscii(rest[1]) == 'D' &&
      (rest.size() == 2 || isSpaceOrTab(rest[2]))) {
    command.selectsDrive = true;
    rest = trimSpacesAndTabs(rest.substr(2));
  }
  // Any other switch ("/?") is cmd.exe's business.
  if (!rest.empty() && rest[0] == '/') return {};
  std::string path;
  for (char c : rest) {
    if (c != '"') path += c;
  }
  path = std::string(trimSpacesAndTabs(path));
  if (path.empty() || isDriveOnly(path)) return {};
  command.kind = DirectoryCommand::Kind::ChangeDirectory;
  command.path = std::move(path);
  return command;
}

}  // namespace wochlauf::win32
