#include "host/posix/interpreter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/ascii.h"
#include "host/file_failure.h"
#include "host/host_services.h"
#include "host/posix/files.h"
#include "host/posix/terminal.h"

extern char** environ;

namespace wochlauf::posix {

namespace {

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

bool isUnder(const std::string& path, const std::string& root) {
  if (root == "/") return !path.empty() && path.front() == '/';
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

bool isDirectory(const std::string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isRegularFile(const std::string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string joinPath(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out.push_back(c);
    }
  }
  out.push_back('\'');
  return out;
}

// 1234567 -> "1.234.567", as a German listing groups its numbers.
std::string grouped(unsigned long long value) {
  std::string digits = std::to_string(value);
  std::string out;
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out.push_back('.');
    out.push_back(digits[i]);
  }
  return out;
}

std::string padLeft(const std::string& s, std::size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

std::string stamp(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d  %02d:%02d", local.tm_mday, local.tm_mon + 1,
                local.tm_year + 1900, local.tm_hour, local.tm_min);
  return text;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string normalisePosixPath(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= path.size()) {
    const std::size_t slash = std::min(path.find('/', i), path.size());
    const std::string part = path.substr(i, slash - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = slash + 1;
  }
  std::string out;
  for (const auto& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

std::vector<std::string> splitWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (c == ' ' && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word.push_back(c);
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// --- DriveMap -------------------------------------------------------------

DriveMap DriveMap::fromEnvironment(char** environment) {
  DriveMap drives;
  drives.map('C', "/");
  static constexpr std::string_view kPrefix = "WOCHLAUF_DRIVE_";
  for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view e(*entry);
    if (e.size() < kPrefix.size() + 3 || e.substr(0, kPrefix.size()) != kPrefix) continue;
    const char letter = e[kPrefix.size()];
    if (!isAsciiLetter(letter) || e[kPrefix.size() + 1] != '=') continue;
    const std::string_view dir = e.substr(kPrefix.size() + 2);
    if (dir.empty() || dir.front() != '/') continue;  // only absolute directories
    drives.map(letter, std::string(dir));
  }
  return drives;
}

void DriveMap::map(char letter, const std::string& root) {
  roots_[toUpperAscii(letter)] = normalisePosixPath(root);
}

std::optional<std::string> DriveMap::root(char letter) const {
  const auto it = roots_.find(toUpperAscii(letter));
  if (it == roots_.end()) return std::nullopt;
  return it->second;
}

std::optional<char> DriveMap::driveShowing(const std::string& posixPath) const {
  std::optional<char> best;
  std::size_t bestLength = 0;
  for (const auto& [letter, root] : roots_) {
    if (!isUnder(posixPath, root)) continue;
    const std::size_t length = root == "/" ? 0 : root.size();
    if (!best || length > bestLength) {
      best = letter;
      bestLength = length;
    }
  }
  return best;
}

std::optional<std::string> DriveMap::toDriveForm(const std::string& posixPath) const {
  const auto letter = driveShowing(posixPath);
  if (!letter) return std::nullopt;
  const std::string& r = roots_.at(*letter);
  std::string rest = r == "/" ? posixPath.substr(1) : posixPath.substr(r.size());
  if (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
  std::replace(rest.begin(), rest.end(), '/', '\\');
  return std::string{*letter, ':', '\\'} + rest;
}

// --- Interpreter ------------------------------------------------------------

Interpreter::Interpreter(DriveMap drives, const std::string& workingDirectory, InterpreterIo io)
    : drives_(std::move(drives)), io_(std::move(io)) {
  const std::string cwd = normalisePosixPath(workingDirectory);
  drive_ = drives_.driveShowing(cwd).value_or('C');
  directories_[drive_] = cwd;
  setenv("PWD", cwd.c_str(), 1);
}

std::optional<std::string> Interpreter::directoryOf(char letter) const {
  const auto it = directories_.find(toUpperAscii(letter));
  if (it != directories_.end()) return it->second;
  return drives_.root(letter);
}

std::string Interpreter::showDirectory(const std::string& posixPath) const {
  if (auto shown = drives_.toDriveForm(posixPath)) return *shown;
  // Outside every drive no drive-letter form exists: the POSIX path itself,
  // which resolve() reads back as that very directory, so a run started
  // there can return to it.
  return posixPath;
}

std::string Interpreter::currentDirectory() const {
  return showDirectory(directories_.at(drive_));
}

std::optional<Interpreter::Resolved> Interpreter::resolve(std::string_view dosPath) const {
  return resolveText(withoutQuotes(trimSpacesAndTabs(dosPath)));
}

std::optional<Interpreter::Resolved> Interpreter::resolveText(std::string text) const {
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
  const std::string base = fromRoot ? *root : *directoryOf(letter);
  std::string path = normalisePosixPath(base + "/" + text);
  // ".." stops at the root of the drive, as on DOS.
  if (isUnder(base, *root) && !isUnder(path, *root)) path = *root;
  return Resolved{letter, path};
}

CommandOutcome Interpreter::run(const std::string& text) {
  if (text.empty()) {
    const char* shell = std::getenv("SHELL");
    const std::string program = (shell != nullptr && *shell != '\0') ? shell : "/bin/sh";
    spawn(program, {program}, text);
    return CommandOutcome::Ran;
  }
  const std::string_view command = trimSpacesAndTabs(text);
  if (command.empty()) return CommandOutcome::Ran;
  if (isDriveDesignation(command)) {
    return changeDrive(command[0]) ? CommandOutcome::Ran : CommandOutcome::ChangeFailed;
  }

  std::size_t nameLength = 0;
  while (nameLength < command.size() && isAsciiLetter(command[nameLength])) ++nameLength;
  const std::string name = lowerAscii(command.substr(0, nameLength));
  const std::string_view rest = command.substr(nameLength);
  const char next = rest.empty() ? ' ' : rest.front();

  if ((name == "cd" || name == "chdir") && std::strchr(" \\./\"", next) != nullptr) {
    return changeDirectory(rest) ? CommandOutcome::Ran : CommandOutcome::ChangeFailed;
  }
  if (name == "dir" && std::strchr(" \\./\">", next) != nullptr) {
    listDirectory(rest);
    return CommandOutcome::Ran;
  }
  if (name == "call" && next == ' ') {
    call(rest);
    return CommandOutcome::Ran;
  }
  spawn("/bin/sh", {"sh", "-c", shellText(text)}, text);
  return CommandOutcome::Ran;
}

bool Interpreter::changeDrive(char letter) {
  letter = toUpperAscii(letter);
  const auto target = directoryOf(letter);
  if (!target) {
    io_.error(std::string("Laufwerk ") + letter + ": ist nicht vorhanden.");
    return false;
  }
  if (chdir(target->c_str()) != 0) {
    io_.error("Wechsel nach " + showDirectory(*target) + " nicht moeglich: " + reasonOf(errno));
    return false;
  }
  drive_ = letter;
  directories_[letter] = *target;
  setenv("PWD", target->c_str(), 1);
  return true;
}

bool Interpreter::changeDirectory(std::string_view argument) {
  const std::string shown(trimSpacesAndTabs(argument));
  if (shown.empty()) {
    io_.output(currentDirectory());
    return true;
  }
  const std::string bare = withoutQuotes(shown);
  if (isDriveDesignation(bare)) {
    if (const auto dir = directoryOf(bare[0])) {
      io_.output(showDirectory(*dir));
      return true;
    }
    io_.error(std::string("Laufwerk ") + toUpperAscii(bare[0]) + ": ist nicht vorhanden.");
    return false;
  }
  auto target = resolve(bare);
  // A POSIX name may hold a double quote, which the DOS reading drops: when
  // that reading names no directory, the text as written is tried (without
  // the pair that wraps a name with a blank).
  const bool wrapped = shown.size() >= 2 && shown.front() == '"' && shown.back() == '"';
  const std::string literal = wrapped ? shown.substr(1, shown.size() - 2) : shown;
  if (literal != bare && (!target || !isDirectory(target->path))) {
    if (auto asWritten = resolveText(literal); asWritten && isDirectory(asWritten->path)) {
      target = asWritten;
    }
  }
  if (!target) {
    io_.error(std::string("Laufwerk ") + toUpperAscii(bare[0]) + ": ist nicht vorhanden.");
    return false;
  }
  struct stat info{};
  int error = 0;
  if (stat(target->path.c_str(), &info) != 0) {
    error = errno;
  } else if (!S_ISDIR(info.st_mode)) {
    error = ENOTDIR;
  } else if (target->drive == drive_) {
    if (chdir(target->path.c_str()) != 0) error = errno;
  } else if (access(target->path.c_str(), X_OK) != 0) {
    error = errno;
  }
  if (error != 0) {
    io_.error("Ungueltiges Verzeichnis - " + bare + ": " + reasonOf(error));
    return false;
  }
  directories_[target->drive] = target->path;
  if (target->drive == drive_) setenv("PWD", target->path.c_str(), 1);
  return true;
}

DirArguments parseDirArguments(std::string_view arguments) {
  DirArguments parsed{arguments, {}, false};
  if (const auto gt = arguments.find('>'); gt != std::string_view::npos) {
    parsed.words = arguments.substr(0, gt);
    std::string_view target = arguments.substr(gt + 1);
    if (!target.empty() && target.front() == '>') {
      parsed.append = true;
      target.remove_prefix(1);
    }
    parsed.outputName = withoutQuotes(trimSpacesAndTabs(target));
  }
  return parsed;
}

std::string formatListingHeader(const std::string& shown) {
  const char letter = shown.size() >= 2 && shown[1] == ':' ? shown[0] : '?';
  std::string text;
  text += "\r\n";
  text += std::string(" Datentraeger in Laufwerk ") + letter + ": hat keine Bezeichnung.\r\n";
  // A name with a line break cannot stand on one header line: a reader would
  // take a part of it for the whole directory. Without the header, whoever
  // needs the directory asks for it.
  if (shown.find_first_of("\r\n") == std::string::npos) {
    text += " Verzeichnis von " + shown + "\r\n";
  }
  text += "\r\n";
  return text;
}

std::string formatListing(const Listing& listing) {
  std::string text = formatListingHeader(listing.shownDirectory);
  unsigned long long files = 0, dirs = 0, bytes = 0;
  for (const auto& e : listing.entries) {
    text += e.stamp + "    ";
    if (e.directory) {
      text += "<DIR>         ";
      ++dirs;
    } else {
      text += padLeft(grouped(e.size), 14);
      ++files;
      bytes += e.size;
    }
    text += " " + e.name + "\r\n";
  }
  text += padLeft(std::to_string(files), 16) + " Datei(en)," + padLeft(grouped(bytes), 15) +
          " Bytes\r\n";
  text += padLeft(std::to_string(dirs), 16) + " Verzeichnis(se)," +
          padLeft(grouped(listing.freeBytes), 15) + " Bytes frei\r\n";
  return text;
}

void Interpreter::listDirectory(std::string_view arguments) {
  const DirArguments parsed = parseDirArguments(arguments);
  const std::optional<std::string> listed = directoryToList(parsed.words);
  if (!listed) return;
  const std::optional<int> fd = openListingOutput(parsed.outputName, parsed.append);
  if (!fd) return;

  // The tool's own start-up listing is read up to its header and no
  // further: listing the entries there would cost a stat per file on every
  // start, in a large directory far more than the rest of the run.
  if (parsed.outputName == kProbeListingName && !parsed.append) {
    writeListing(*fd, parsed.outputName, formatListingHeader(showDirectory(*listed)));
    return;
  }
  Listing listing;
  listing.shownDirectory = showDirectory(*listed);
  listing.entries = collectEntries(*listed);
  struct statvfs fs{};
  listing.freeBytes =
      statvfs(listed->c_str(), &fs) == 0
          ? static_cast<unsigned long long>(fs.f_bavail) * static_cast<unsigned long long>(fs.f_frsize)
          : 0ULL;
  writeListing(*fd, parsed.outputName, formatListing(listing));
}

std::optional<std::string> Interpreter::directoryToList(std::string_view words) const {
  // Switches are accepted and have no effect; the first other word names the
  // directory.
  for (const auto& word : splitWords(words)) {
    if (word.empty() || word.front() == '/') continue;
    const auto where = resolve(word);
    if (!where || !isDirectory(where->path)) {
      io_.error("Verzeichnis nicht gefunden: " + word);
      return std::nullopt;
    }
    return where->path;
  }
  return directories_.at(drive_);
}

std::optional<int> Interpreter::openListingOutput(const std::string& outputName,
                                                  bool append) const {
  if (outputName.empty()) return io_.consoleFd;
  const auto file = resolve(outputName);
  if (!file) {
    io_.error("Die Datei " + outputName + " kann nicht angelegt werden: " + reasonOf(ENOENT));
    return std::nullopt;
  }
  // Never through a link, and never waiting for a FIFO's reader. Not
  // O_TRUNC: cutting an empty file (the probe's freshly claimed listing)
  // still costs a journal entry, so only a file with content is cut below.
  const int fd = ::open(file->path.c_str(),
                        O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK |
                            (append ? O_APPEND : 0),
                        0666);
  if (fd < 0) {
    struct stat link{};
    const bool isLink =
        errno == ELOOP && lstat(file->path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    io_.error("Die Datei " + outputName + " kann nicht angelegt werden: " +
              (isLink ? std::string(reasonText(FileReason::IsLink)) : reasonOf(errno)));
    return std::nullopt;
  }
  struct stat info{};
  const bool known = fstat(fd, &info) == 0;
  if (!append && known && S_ISREG(info.st_mode) && info.st_size > 0 && ftruncate(fd, 0) != 0) {
    const int error = errno;
    ::close(fd);
    io_.error("Die Datei " + outputName + " kann nicht angelegt werden: " + reasonOf(error));
    return std::nullopt;
  }
  // O_NONBLOCK means nothing for a regular file; a FIFO or a device writes
  // blocking from here on.
  if (!known || !S_ISREG(info.st_mode)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::vector<ListingEntry> Interpreter::collectEntries(const std::string& listed) const {
  std::vector<ListingEntry> entries;
  auto describe = [&](const std::string& name, const std::string& path) {
    struct stat info{};
    if (stat(path.c_str(), &info) != 0 && lstat(path.c_str(), &info) != 0) return;
    entries.push_back({name, S_ISDIR(info.st_mode),
                       S_ISDIR(info.st_mode) ? 0ULL : static_cast<unsigned long long>(info.st_size),
                       stamp(info.st_mtime)});
  };
  if (DIR* dir = opendir(listed.c_str())) {
    while (const dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      describe(name, joinPath(listed, name));
    }
    closedir(dir);
  }
  std::sort(entries.begin(), entries.end(),
            [](const ListingEntry& a, const ListingEntry& b) { return a.name < b.name; });
  const auto showing = drives_.driveShowing(listed);
  if (!(showing && *drives_.root(*showing) == listed)) {
    // Outside a drive's root a listing starts with the directory itself and
    // its parent.
    struct stat self{};
    const std::string selfStamp = stamp(stat(listed.c_str(), &self) == 0 ? self.st_mtime : 0);
    const ListingEntry dots[] = {{".", true, 0, selfStamp}, {"..", true, 0, selfStamp}};
    entries.insert(entries.begin(), std::begin(dots), std::end(dots));
  }
  return entries;
}

void Interpreter::writeListing(int fd, const std::string& outputName,
                               const std::string& text) const {
  const bool written = writeAll(fd, text);
  const int writeError = errno;
  if (fd != io_.consoleFd) {
    if (::close(fd) != 0 && written) {
      io_.error("Die Datei " + outputName + " kann nicht geschrieben werden: " +
                reasonOf(errno));
    }
    if (!written) {
      io_.error("Die Datei " + outputName + " kann nicht geschrieben werden: " +
                reasonOf(writeError));
    }
  } else if (io_.afterChild) {
    io_.afterChild();  // the listing ended its own lines on the console
  }
}

namespace {

// ".bat" or ".cmd" in any letter case: what a DOS interpreter runs itself.
bool isBatchName(const std::string& name) {
  if (name.size() < 4) return false;
  const std::string extension = lowerAscii(std::string_view(name).substr(name.size() - 4));
  return extension == ".bat" || extension == ".cmd";
}

}  // namespace

void Interpreter::call(std::string_view arguments) {
  std::vector<std::string> words = splitWords(arguments);
  if (words.empty()) return;
  const std::string file = words.front();
  if (!isBatchName(file)) {
    // A call of a program runs the program, as the line without "call"
    // would; only a batch file is read by the shell.
    const std::string line(trimSpacesAndTabs(arguments));
    spawn("/bin/sh", {"sh", "-c", shellText(line)}, "call" + std::string(arguments));
    return;
  }
  std::string path;
  if (hasDrivePrefix(file) || file.find('\\') != std::string::npos ||
      file.find('/') != std::string::npos) {
    if (const auto where = resolve(file); where && isRegularFile(where->path)) path = where->path;
  } else if (const std::string here = joinPath(directories_.at(drive_), file);
             isRegularFile(here)) {
    path = here;
  } else if (const char* searchPath = std::getenv("PATH")) {
    const std::string_view list(searchPath);
    std::size_t i = 0;
    while (i <= list.size() && path.empty()) {
      const std::size_t colon = std::min(list.find(':', i), list.size());
      std::string dir(list.substr(i, colon - i));
      if (dir.empty()) dir = ".";
      const std::string candidate = dir + "/" + file;
      if (isRegularFile(candidate) && access(candidate.c_str(), R_OK) == 0) path = candidate;
      i = colon + 1;
    }
  }
  if (path.empty()) {
    io_.error("Batchdatei " + file + " nicht gefunden.");
    return;
  }
  std::vector<std::string> argv{"sh", path};
  argv.insert(argv.end(), words.begin() + 1, words.end());
  spawn("/bin/sh", argv, "call" + std::string(arguments));
}

std::string Interpreter::shellText(const std::string& text) const {
  std::size_t start = 0;
  while (start < text.size() && isSpaceOrTab(text[start])) ++start;
  std::size_t end;
  std::string word;
  if (start < text.size() && text[start] == '"') {
    const std::size_t close = text.find('"', start + 1);
    if (close == std::string::npos) return text;
    word = text.substr(start + 1, close - start - 1);
    end = close + 1;
  } else {
    end = start;
    while (end < text.size() && !isSpaceOrTab(text[end])) ++end;
    word = text.substr(start, end - start);
  }
  if (word.empty() || (end < text.size() && !isSpaceOrTab(text[end]))) return text;
  if (word.find('/') != std::string::npos) return text;  // the shell's own kind of path

  std::string path;
  std::string replacement;
  if (hasDrivePrefix(word) || word.find('\\') != std::string::npos) {
    const auto where = resolve(word);
    if (!where) return text;
    path = where->path;
    replacement = shellQuote(path);
  } else {
    path = joinPath(directories_.at(drive_), word);
    replacement = shellQuote("./" + word);
  }
  if (!isRegularFile(path) || access(path.c_str(), X_OK) != 0) return text;
  return text.substr(0, start) + replacement + text.substr(end);
}

void Interpreter::spawn(const std::string& program, const std::vector<std::string>& argv,
                        const std::string& text) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // The command starts with the signal mask the tool was started with and
  // with the signals the tool ignores for itself only back at their default.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  const ChildSignals signals = childSignals();
  posix_spawnattr_setsigmask(&attributes, &signals.mask);
  posix_spawnattr_setsigdefault(&attributes, &signals.defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  if (io_.beforeChild) io_.beforeChild();
  pid_t pid = 0;
  const int result = program.find('/') == std::string::npos
                         ? posix_spawnp(&pid, program.c_str(), nullptr, &attributes, args.data(), environ)
                         : posix_spawn(&pid, program.c_str(), nullptr, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (result != 0) {
    if (io_.afterChild) io_.afterChild();
    if (text.empty()) {
      throw HostFailure("Der Befehlsinterpreter " + program + " kann nicht gestartet werden: " +
                        reasonOf(result));
    }
    throw HostFailure("Der Befehl \"" + text + "\" kann nicht ausgefuehrt werden, " + program +
                      " startet nicht: " + reasonOf(result));
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    // An interruption request during the command is honoured after it.
  }
  if (io_.afterChild) io_.afterChild();
}

}  // namespace wochlauf::posix
