#include "host/posix/interpreter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <tuple>
#include <unistd.h>
#include <utility>

#include "host/ascii.h"
#include "host/file_failure.h"
#include "host/host_services.h"
#include "host/posix/files.h"
#include "host/posix/long_path.h"
#include "host/posix/spawn.h"

namespace wochlauf::posix {

namespace {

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

// --- Interpreter ------------------------------------------------------------

Interpreter::Interpreter(DriveMap drives, const std::string& workingDirectory, InterpreterIo io)
    : state_(std::move(drives), workingDirectory), io_(std::move(io)) {
  setenv("PWD", state_.currentPath().c_str(), 1);
}

CommandOutcome Interpreter::run(const std::string& text) {
  const BuiltIn command = builtInOf(text);
  switch (command.kind) {
    case BuiltIn::Kind::Interactive: {
      const char* shell = std::getenv("SHELL");
      const std::string program = (shell != nullptr && *shell != '\0') ? shell : "/bin/sh";
      spawn(program, {program}, text);
      return CommandOutcome::Ran;
    }
    case BuiltIn::Kind::Blank: return CommandOutcome::Ran;
    case BuiltIn::Kind::Drive:
      return changeDrive(command.rest[0]) ? CommandOutcome::Ran : CommandOutcome::ChangeFailed;
    case BuiltIn::Kind::ChangeDirectory:
      return changeDirectory(command.rest) ? CommandOutcome::Ran : CommandOutcome::ChangeFailed;
    case BuiltIn::Kind::List: listDirectory(command.rest); return CommandOutcome::Ran;
    case BuiltIn::Kind::Call: call(command.rest); return CommandOutcome::Ran;
    case BuiltIn::Kind::None: break;
  }
  spawn("/bin/sh", {"sh", "-c", shellText(text)}, text);
  return CommandOutcome::Ran;
}

bool Interpreter::changeDrive(char letter) {
  letter = toUpperAscii(letter);
  const auto target = state_.directoryOf(letter);
  if (!target) {
    io_.error(std::string("Laufwerk ") + letter + ": ist nicht vorhanden.");
    return false;
  }
  // A directory that an entry removed (often its own) is no reason to refuse
  // the drive: the change lands in the nearest directory above it that is
  // still there, at worst the drive's root, and the next cd decides.
  std::string landing = *target;
  int error = enterDirectory(landing);
  const std::string root = state_.rootOf(letter).value_or("/");
  while ((error == ENOENT || error == ENOTDIR) && landing != root && landing != "/") {
    landing = normalisePosixPath(landing + "/..");
    error = enterDirectory(landing);
  }
  if (error != 0) {
    io_.error("Wechsel nach " + showDirectory(*target) + " nicht moeglich: " + reasonOf(error));
    return false;
  }
  state_.entered(letter, landing, true);
  setenv("PWD", landing.c_str(), 1);
  return true;
}

bool Interpreter::changeDirectory(std::string_view argument) {
  using Kind = DriveState::DirectoryChange::Kind;
  const DriveState::DirectoryChange change = state_.directoryChange(argument);
  if (change.kind == Kind::Show) {
    io_.output(change.shown);
    return true;
  }
  if (change.kind == Kind::NoDrive) {
    io_.error("Laufwerk " + change.shown + ": ist nicht vorhanden.");
    return false;
  }
  int error = change.error;
  const DriveState::Resolved& target = change.target;
  if (change.kind == Kind::Enter) {
    if (target.drive == state_.drive()) {
      error = enterDirectory(target.path);
    } else if (access(target.path.c_str(), X_OK) != 0) {
      error = errno;
    }
  }
  if (error != 0) {
    io_.error("Ungueltiges Verzeichnis - " + change.shown + ": " + reasonOf(error));
    return false;
  }
  const bool current = target.drive == state_.drive();
  state_.entered(target.drive, target.path, current);
  if (current) setenv("PWD", target.path.c_str(), 1);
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
  return state_.currentPath();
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
  const int fd = openLongPath(file->path,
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
  if (!state_.isDriveRoot(listed)) {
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
  const std::optional<std::string> path = state_.batchFile(file);
  if (!path) {
    io_.error("Batchdatei " + file + " nicht gefunden.");
    return;
  }
  std::vector<std::string> argv{"sh", *path};
  argv.insert(argv.end(), words.begin() + 1, words.end());
  spawn("/bin/sh", argv, "call" + std::string(arguments));
}

std::string Interpreter::shellText(const std::string& text) const {
  const std::optional<FirstWord> first = firstWordOf(text);
  if (!first) return text;
  const std::string& word = first->word;
  if (word.find('/') != std::string::npos) return text;  // the shell's own kind of path
  // A quoted name stays one name for the shell too: no ";", "&", "$" or
  // "`" in it may start anything else.
  const bool quoted = text[first->start] == '"';
  const std::string asWritten =
      quoted ? text.substr(0, first->start) + shellQuote(word) + text.substr(first->end) : text;
  const std::optional<std::string> program = state_.ownProgram(word);
  if (!program) return asWritten;
  const bool ownForm = hasDrivePrefix(word) || word.find('\\') != std::string::npos;
  const std::string replacement = shellQuote(ownForm ? *program : "./" + word);
  return text.substr(0, first->start) + replacement + text.substr(first->end);
}

void Interpreter::spawn(const std::string& program, const std::vector<std::string>& argv,
                        const std::string& text) {
  runToEnd(program, argv, text, ChildHooks{io_.beforeChild, io_.afterChild, io_.childStarted});
}

}  // namespace wochlauf::posix
