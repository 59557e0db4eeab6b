/*
 * Keeps a current drive and the directories entered on the drives, and reads DOS-style paths, cd
 * arguments, program words and batch names against them. Resolving turns a text into a drive and a
 * normalised POSIX path; the lookups then ask the file system about that path. Working out a
 * directory change leaves the state as it is: the state moves when entered is called. Sorting and
 * splitting command text at the end needs no state at all.
 */
#include "host/posix/drive_state.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "host/ascii.h"

namespace wochlauf::posix {

std::string withoutQuotes(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c != '"') out.push_back(c);
  }
  return out;
}

bool hasDrivePrefix(std::string_view s) {
  return s.size() >= 2 && isAsciiLetter(s[0]) && s[1] == ':';
}

// stat follows symbolic links, so a link to a directory counts as one; a path that cannot be
// examined counts as none.
bool isDirectory(const std::string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isRegularFile(const std::string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The file test is needed because X_OK also holds for a directory that may be searched.
bool isExecutableFile(const std::string& path) {
  return isRegularFile(path) && access(path.c_str(), X_OK) == 0;
}

std::string joinPath(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

bool isBatchName(const std::string& name) {
  // Without this the subtraction below would wrap around for names shorter than an extension.
  if (name.size() < 4) return false;
  const std::string extension = lowerAscii(std::string_view(name).substr(name.size() - 4));
  return extension == ".bat" || extension == ".cmd";
}

DriveState::DriveState(DriveMap drives, const std::string& workingDirectory)
    : drives_(std::move(drives)) {
  const std::string cwd = normalisePosixPath(workingDirectory);
  // A start directory outside every drive is kept as the directory of C, although it does not lie
  // below C's root.
  drive_ = drives_.driveShowing(cwd).value_or('C');
  directories_[drive_] = cwd;
}

std::optional<std::string> DriveState::directoryOf(char letter) const {
  const auto it = directories_.find(toUpperAscii(letter));
  if (it != directories_.end()) return it->second;
  // A drive not entered yet stands at its root; for a letter without a drive this is empty.
  return drives_.root(letter);
}

std::string DriveState::showDirectory(const std::string& posixPath) const {
  if (auto shown = drives_.toDriveForm(posixPath)) return *shown;
  // Outside every drive no drive-letter form exists: the POSIX path itself,
  // which resolve() reads back as that very directory, so a run started
  // there can return to it.
  return posixPath;
}

bool DriveState::isDriveRoot(const std::string& posixPath) const {
  // The letter comes from the map itself, so its root exists and can be dereferenced.
  const auto showing = drives_.driveShowing(posixPath);
  return showing && *drives_.root(*showing) == posixPath;
}

std::optional<DriveState::Resolved> DriveState::resolve(std::string_view dosPath) const {
  return resolveText(withoutQuotes(trimSpacesAndTabs(dosPath)));
}

std::optional<DriveState::Resolved> DriveState::resolveText(std::string text) const {
  // A forward slash first is the POSIX path itself, on the current drive.
  if (!text.empty() && text.front() == '/') return Resolved{drive_, normalisePosixPath(text)};
  char letter = drive_;
  if (hasDrivePrefix(text)) {
    letter = toUpperAscii(text[0]);
    text.erase(0, 2);
  }
  const auto root = drives_.root(letter);
  if (!root) return std::nullopt;
  std::replace(text.begin(), text.end(), '\\', '/');
  const bool fromRoot = !text.empty() && text.front() == '/';
  // "D:in" starts from D's current directory, "D:\in" from its root. The root was found above, so
  // directoryOf has a value here.
  const std::string base = fromRoot ? *root : *directoryOf(letter);
  std::string path = normalisePosixPath(base + "/" + text);
  // ".." stops at the root of the drive, as on DOS.
  if (isUnder(base, *root) && !isUnder(path, *root)) path = *root;
  return Resolved{letter, path};
}

// Says what a cd with this argument would do: show a directory, enter one, or fail for want of the
// drive or the directory. A failure to reach the directory carries an errno value for the message.
DriveState::DirectoryChange DriveState::directoryChange(std::string_view argument) const {
  using Kind = DirectoryChange::Kind;
  const std::string shown(trimSpacesAndTabs(argument));
  if (shown.empty()) return {Kind::Show, currentDirectory(), 0, {}};
  const std::string bare = withoutQuotes(shown);
  if (isDriveDesignation(bare)) {
    if (const auto dir = directoryOf(bare[0])) return {Kind::Show, showDirectory(*dir), 0, {}};
    return {Kind::NoDrive, std::string(1, toUpperAscii(bare[0])), 0, {}};
  }
  auto target = resolve(bare);
  // A POSIX name may hold a double quote, which the DOS reading drops: when
  // that reading names no directory, the text as written is tried (without
  // the pair that wraps a name with a blank).
  const bool wrapped = shown.size() >= 2 && shown.front() == '"' && shown.back() == '"';
  const std::string literal = wrapped ? shown.substr(1, shown.size() - 2) : shown;
  if (literal != bare && (!target || !isDirectory(target->path))) {
    // resolveText is called directly because resolve would drop the quotes again. The literal
    // reading replaces the first one just when it names an existing directory.
    if (auto asWritten = resolveText(literal); asWritten && isDirectory(asWritten->path)) {
      target = asWritten;
    }
  }
  if (!target) return {Kind::NoDrive, std::string(1, toUpperAscii(bare[0])), 0, {}};
  struct stat info{};
  // A name too long for stat is left to the interpreter, which walks it
  // (the start directory may be one).
  if (stat(target->path.c_str(), &info) != 0) {
    if (errno == ENAMETOOLONG) return {Kind::Enter, bare, 0, *target};
    return {Kind::NoDirectory, bare, errno, {}};
  }
  // stat succeeded here, so errno holds no reason and ENOTDIR is given outright.
  if (!S_ISDIR(info.st_mode)) return {Kind::NoDirectory, bare, ENOTDIR, {}};
  return {Kind::Enter, bare, 0, *target};
}

// A POSIX path cannot hold a zero byte, so putting one before each letter keeps neighbouring
// entries from running together into the text of another state.
std::string DriveState::key() const {
  std::string text(1, drive_);
  for (const auto& [letter, path] : directories_) text += std::string(1, '\0') + letter + path;
  return text;
}

// Without select the directory is noted but the current drive stays, as when DOS runs "cd D:\in"
// on C:.
void DriveState::entered(char letter, const std::string& path, bool select) {
  letter = toUpperAscii(letter);
  directories_[letter] = path;
  if (select) drive_ = letter;
}

std::optional<std::string> DriveState::ownProgram(const std::string& word) const {
  std::string path;
  if (hasDrivePrefix(word) || word.find('\\') != std::string::npos) {
    const auto where = resolve(word);
    if (!where) return std::nullopt;
    path = where->path;
  } else {
    // A plain word is looked for in the current directory alone; PATH is not searched.
    path = joinPath(currentPath(), word);
  }
  if (!isExecutableFile(path)) return std::nullopt;
  return path;
}

std::optional<std::string> DriveState::batchFile(const std::string& file) const {
  // A name with a drive or a separator is tried at that one place. A bare name is tried in the
  // current directory first and then along PATH.
  if (hasDrivePrefix(file) || file.find('\\') != std::string::npos ||
      file.find('/') != std::string::npos) {
    if (const auto where = resolve(file); where && isRegularFile(where->path)) return where->path;
    return std::nullopt;
  }
  if (const std::string here = joinPath(currentPath(), file); isRegularFile(here)) return here;
  const char* searchPath = std::getenv("PATH");
  if (searchPath == nullptr) return std::nullopt;
  const std::string_view list(searchPath);
  std::size_t i = 0;
  // "<=" lets an empty entry after a final colon count, as in "/bin:"; an empty entry means the
  // current directory.
  while (i <= list.size()) {
    const std::size_t colon = std::min(list.find(':', i), list.size());
    // A relative entry is taken from the current directory, the one the
    // interpreter's process stands in during a run.
    const std::string dir(list.substr(i, colon - i));
    const std::string candidate = dir.empty()     ? joinPath(currentPath(), file)
                                  : dir[0] == '/' ? dir + "/" + file
                                                  : joinPath(currentPath(), dir) + "/" + file;
    // A file that cannot be read is passed over, and the search goes on with the next entry.
    if (isRegularFile(candidate) && access(candidate.c_str(), R_OK) == 0) return candidate;
    i = colon + 1;
  }
  return std::nullopt;
}

BuiltIn builtInOf(std::string_view text) {
  using Kind = BuiltIn::Kind;
  // Nothing at all and nothing but blanks are different cases, so this test must come before the
  // trimming.
  if (text.empty()) return {Kind::Interactive, {}};
  const std::string_view command = trimSpacesAndTabs(text);
  if (command.empty()) return {Kind::Blank, {}};
  if (isDriveDesignation(command)) return {Kind::Drive, command};

  std::size_t nameLength = 0;
  while (nameLength < command.size() && isAsciiLetter(command[nameLength])) ++nameLength;
  const std::string name = lowerAscii(command.substr(0, nameLength));
  const std::string_view rest = command.substr(nameLength);
  // The end of the command counts as a blank, so a bare "cd" or "dir" is recognised.
  const char next = rest.empty() ? ' ' : rest.front();
  // DOS allows "cd.." and "cd\in" without a blank. "cdx" does not match, because its letters were
  // all taken into the name.
  if ((name == "cd" || name == "chdir") && std::strchr(" \\./\"", next) != nullptr)
    return {Kind::ChangeDirectory, rest};
  // ">" may follow dir directly, as in "dir>list".
  if (name == "dir" && std::strchr(" \\./\">", next) != nullptr) return {Kind::List, rest};
  if (name == "call" && next == ' ') return {Kind::Call, rest};
  return {Kind::None, {}};
}

// start and end are offsets into text with the quotes included, while word has them removed: two
// blanks and then "my prog" in quotes give start 2, end 11 and the word my prog. An unclosed quote
// runs to the end of the text.
std::optional<FirstWord> firstWordOf(const std::string& text) {
  FirstWord first;
  std::size_t start = 0;
  while (start < text.size() && isSpaceOrTab(text[start])) ++start;
  std::size_t end;
  if (start < text.size() && text[start] == '"') {
    // Read the DOS way: quotes group blanks and are dropped, and the word
    // ends at a blank outside them.
    bool quoted = false;
    for (end = start; end < text.size() && (quoted || !isSpaceOrTab(text[end])); ++end) {
      if (text[end] == '"')
        quoted = !quoted;
      else
        first.word += text[end];
    }
  } else {
    end = start;
    while (end < text.size() && !isSpaceOrTab(text[end])) ++end;
    first.word = text.substr(start, end - start);
  }
  // Blank text, or a pair of quotes with nothing inside, gives no word.
  if (first.word.empty() || (end < text.size() && !isSpaceOrTab(text[end]))) return std::nullopt;
  first.start = start;
  first.end = end;
  return first;
}

}  // namespace wochlauf::posix
