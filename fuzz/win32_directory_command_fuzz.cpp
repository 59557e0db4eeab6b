// Arbitrary command lines through the Windows host's drive and directory
// parse, which decides what the host carries out itself and what goes to
// cmd.exe. Every answer must be well formed and unchanged by outer blanks and
// by letter case; a line with a command separator or redirection outside
// quotes is always cmd.exe's; and a cd line built from the input's bytes, with
// the word in any case, glued or spaced, with or without /d and quotes, must
// give back exactly its path.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/win32/directory.h"

namespace {

using wochlauf::win32::DirectoryCommand;
using wochlauf::win32::parseDirectoryCommand;
using Kind = DirectoryCommand::Kind;

void check(bool holds, const char* what, std::string_view line) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\nline: \"%.*s\"\n", what,
               static_cast<int>(line.size()), line.data());
  std::abort();
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper(c);
  return out;
}
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}
bool isDrive(std::string_view text) { return text.size() == 2 && isLetter(text[0]) && text[1] == ':'; }
bool isMeta(char c) { return c == '&' || c == '|' || c == '<' || c == '>' || c == '^'; }

bool metaOutsideQuotes(std::string_view text) {
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (isMeta(c) && !quoted) return true;
  }
  return false;
}

bool same(const DirectoryCommand& a, const DirectoryCommand& b) {
  return a.kind == b.kind && a.drive == b.drive && a.path == b.path &&
         a.selectsDrive == b.selectsDrive;
}

void checkWellFormed(std::string_view line, const DirectoryCommand& command) {
  switch (command.kind) {
    case Kind::PassOn:
      check(command.drive == 0 && command.path.empty() && !command.selectsDrive,
            "a line for cmd.exe carries nothing", line);
      break;
    case Kind::Refused:
      check(!command.reason.empty(), "a refused change says why", line);
      break;
    case Kind::SelectDrive: {
      // "X:", or "cd /d X:", which changes to the drive as well.
      // Quotes around the drive of a cd line are dropped, as cmd.exe drops them.
      std::string unquoted(line);
      unquoted.erase(std::remove(unquoted.begin(), unquoted.end(), '"'), unquoted.end());
      const std::string_view shown = trimmed(unquoted);
      const std::string_view drive = trimmed(shown.substr(shown.size() < 2 ? 0 : shown.size() - 2));
      check(isDrive(drive), "a drive is selected only by a letter and a colon", line);
      const std::string word = upper(std::string(shown.substr(0, 5)));
      check(shown.size() == 2 || word.rfind("CD", 0) == 0 || word == "CHDIR",
            "a drive is selected by itself or by cd /d", line);
      check(command.drive == upper(drive[0]), "the selected drive is the letter, raised", line);
      check(command.path.empty() && !command.selectsDrive, "a drive selection has no path",
            line);
      break;
    }
    case Kind::ChangeDirectory: {
      const std::string& path = command.path;
      check(command.drive == 0, "a directory change names no drive of its own", line);
      check(!path.empty(), "a directory change has a path", line);
      check(path.find('"') == std::string::npos, "the path holds no quotes", line);
      check(!isBlank(path.front()) && !isBlank(path.back()), "the path has no outer blanks",
            line);
      check(!isDrive(path), "a bare drive is only shown, never changed to", line);
      const std::string word = upper(trimmed(line).substr(0, 5));
      check(word.rfind("CD", 0) == 0 || word == "CHDIR", "only cd and chdir change directory",
            line);
      break;
    }
  }
}

// A cd line with a known answer, from the input's bytes: the first byte
// chooses the form, the rest give the path (quotes and separators left out,
// so the line is plainly the host's own to carry out).
void checkBuiltLine(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return;
  const unsigned form = data[0] | static_cast<unsigned>(data[1]) << 8;
  std::string path;
  for (std::size_t i = 2; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c != '"' && !isMeta(c)) path += c;
  }
  path = std::string(trimmed(path));
  if (path.empty()) return;
  if (path.front() == '/') path.insert(0, 1, 'p');  // a switch of cmd.exe's otherwise

  const bool chdir = (form & 1) != 0;
  const bool selectsDrive = (form & 2) != 0;
  const bool glued = (form & 4) != 0;
  const bool tab = (form & 8) != 0;
  const bool outerBlanks = (form & 16) != 0;
  const bool quotes = (form & 32) != 0;
  const unsigned caseBits = form >> 6;  // one bit per letter of the word

  std::string word = chdir ? "chdir" : "cd";
  for (std::size_t i = 0; i < word.size(); ++i) {
    if ((caseBits >> i & 1) != 0) word[i] = upper(word[i]);
  }
  std::string shownPath = path;
  if (quotes) {
    const std::size_t at = (form >> 11) % (path.size() + 1);
    shownPath = '"' + path.substr(0, at) + '"' + path.substr(at);
  }
  const std::string blank = tab ? "\t" : " ";
  std::string line = outerBlanks ? blank + " " : "";
  line += word;
  if (selectsDrive) {
    line += glued ? "/d" : blank + "/D";
    line += blank;
  } else {
    const char first = shownPath.front();
    const bool mayGlue = first == '\\' || first == '.' || first == '"';
    if (!(glued && mayGlue)) line += blank;
  }
  line += shownPath;
  if (outerBlanks) line += blank;

  const DirectoryCommand command = parseDirectoryCommand(line);
  if (isDrive(path)) {
    // "cd /d X:" selects the drive; without /d cmd.exe only shows X:'s directory.
    if (selectsDrive) {
      check(command.kind == Kind::SelectDrive && command.drive == upper(path[0]),
            "cd /d with a bare drive selects it", line);
    } else {
      check(command.kind == Kind::PassOn, "cd with a bare drive only shows it", line);
    }
    return;
  }
  check(command.kind == Kind::ChangeDirectory, "a cd line with a path changes directory", line);
  check(command.path == path, "the path comes back as written, quotes removed", line);
  check(command.selectsDrive == selectsDrive, "/d is recognised exactly when given", line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const DirectoryCommand command = parseDirectoryCommand(line);
  checkWellFormed(line, command);

  if (metaOutsideQuotes(line)) {
    // cmd.exe would make such a change in a child of its own, lost at once.
    check(command.kind == Kind::PassOn || command.kind == Kind::Refused,
          "a compound command is never carried out by the host", line);
  }
  const std::string padded = " \t" + std::string(line) + "\t ";
  check(same(parseDirectoryCommand(padded), command), "outer blanks and tabs change nothing",
        line);
  DirectoryCommand raised = command;
  raised.path = upper(raised.path);
  check(same(parseDirectoryCommand(upper(line)), raised), "letter case changes only the path's",
        line);

  checkBuiltLine(data, size);
  return 0;
}
