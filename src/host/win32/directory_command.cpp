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

// cmd.exe's command separators, redirections and escape, outside double
// quotes: a quoted "Tom & Jerry" is a name like any other. Where the first
// one stands, or npos.
std::size_t compoundMark(std::string_view line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') {
      quoted = !quoted;
    } else if (!quoted && std::string_view("&|<>^").find(line[i]) != std::string_view::npos) {
      return i;
    }
  }
  return std::string_view::npos;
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

// "X:" alone, or followed by a blank or one of cmd.exe's separators: a
// drive change, whatever comes after it.
bool startsWithDrive(std::string_view line) {
  return line.size() >= 2 && isDriveOnly(line.substr(0, 2)) &&
         (line.size() == 2 || isSpaceOrTab(line[2]) ||
          std::string_view("&|<>^").find(line[2]) != std::string_view::npos);
}

DirectoryCommand refused(std::string_view line, const std::string& why) {
  DirectoryCommand command;
  command.kind = DirectoryCommand::Kind::Refused;
  command.reason = "Der Wechsel \"" + std::string(line) + "\" wird nicht ausgefuehrt: " + why + ".";
  return command;
}

DirectoryCommand driveChange(char letter) {
  DirectoryCommand command;
  command.kind = DirectoryCommand::Kind::SelectDrive;
  command.drive = toUpperAscii(letter);
  return command;
}

// What follows "cd" or "chdir": the switch /d, then the path.
DirectoryCommand changeOf(std::string_view line, std::string_view rest) {
  rest = trimSpacesAndTabs(rest);
  bool selectsDrive = false;
  if (rest.size() >= 2 && rest[0] == '/' && toUpperAscii(rest[1]) == 'D' &&
      (rest.size() == 2 || isSpaceOrTab(rest[2]))) {
    selectsDrive = true;
    rest = trimSpacesAndTabs(rest.substr(2));
  }
  if (!rest.empty() && rest[0] == '/') {
    const std::string_view word = rest.substr(0, rest.find_first_of(" \t"));
    return refused(line, "den Schalter " + std::string(word) + " kennt der Wechsel hier nicht");
  }
  std::string path;
  for (char c : rest) {
    if (c != '"') path += c;
  }
  path = std::string(trimSpacesAndTabs(path));
  // "cd" and "cd X:" only show a directory; "cd /d X:" changes the drive.
  if (isDriveOnly(path) && selectsDrive) return driveChange(path[0]);
  if (path.empty() || isDriveOnly(path)) return {};
  DirectoryCommand command;
  command.kind = DirectoryCommand::Kind::ChangeDirectory;
  command.path = std::move(path);
  command.selectsDrive = selectsDrive;
  return command;
}

// A line without separators or redirection.
DirectoryCommand parseSimple(std::string_view line) {
  const bool drive = startsWithDrive(line);
  const bool chdir = !drive && startsWithWord(line, "CHDIR");
  if (!drive && !chdir && !startsWithWord(line, "CD")) return {};
  if (drive) {
    if (line.size() == 2) return driveChange(line[0]);
    return refused(line, "nach dem Laufwerk steht noch etwas");
  }
  return changeOf(line, line.substr(chdir ? 5 : 2));
}

}  // namespace

DirectoryCommand parseDirectoryCommand(std::string_view text) {
  const std::string_view line = trimSpacesAndTabs(text);
  const std::size_t mark = compoundMark(line);
  if (mark == std::string_view::npos) return parseSimple(line);
  // Showing a directory, redirected or followed by more, is cmd.exe's. A
  // change it would make in a child of its own is lost when that child ends:
  // such a line is refused instead of being reported as done.
  if (parseSimple(trimSpacesAndTabs(line.substr(0, mark))).kind ==
      DirectoryCommand::Kind::PassOn)
    return {};
  return refused(line, std::string("\"") + line[mark] + "\" ausserhalb von Anfuehrungszeichen");
}

}  // namespace wochlauf::win32
