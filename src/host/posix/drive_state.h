// The POSIX interpreter's drives and directories: the current drive, the
// directory current on each drive, how a path names a directory or a program
// there. Kept apart from the changes the interpreter carries out, so that a
// run and the checker's view of this machine follow the same rules.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "host/posix/drive_map.h"

namespace wochlauf::posix {

class DriveState {
 public:
  // Starts in `workingDirectory` (absolute), on the drive that shows it.
  DriveState(DriveMap drives, const std::string& workingDirectory);

  char drive() const { return drive_; }
  // The POSIX directory current on the current drive.
  const std::string& currentPath() const { return directories_.at(drive_); }
  // The POSIX directory current on `letter`'s drive.
  std::optional<std::string> directoryOf(char letter) const;
  // In drive-letter form; outside every drive the POSIX path itself.
  std::string showDirectory(const std::string& posixPath) const;
  std::string currentDirectory() const { return showDirectory(currentPath()); }
  // `posixPath` is the root of the drive that shows it.
  bool isDriveRoot(const std::string& posixPath) const;
  // The POSIX directory `letter`'s drive stands for; nothing for no drive.
  std::optional<std::string> rootOf(char letter) const { return drives_.root(letter); }

  struct Resolved {
    char drive;
    std::string path;
  };
  // A drive-letter (or plain relative/absolute) path with its quotes removed;
  // nothing for an unknown drive.
  std::optional<Resolved> resolve(std::string_view dosPath) const;
  // The same with the quotes as they are.
  std::optional<Resolved> resolveText(std::string text) const;

  // What "cd ARGUMENT" names. Show: "cd" alone or "cd X:", which only show
  // `shown`; NoDrive: the drive `shown` names is unknown; NoDirectory:
  // `shown` names no directory (error: errno); Enter: `target` is a
  // directory, still to be entered by the caller.
  struct DirectoryChange {
    enum class Kind { Show, NoDrive, NoDirectory, Enter };
    Kind kind = Kind::Show;
    std::string shown;
    int error = 0;
    Resolved target{};
  };
  DirectoryChange directoryChange(std::string_view argument) const;

  // The current drive and each drive's directory in one text: two states
  // with the same key resolve every path alike.
  std::string key() const;

  // After a change was carried out: `path` is current on `letter`, and with
  // `select` that drive is current.
  void entered(char letter, const std::string& path, bool select);
  // Stands where `other`, a state over the same drives, stands; the drives
  // are not copied.
  void standAs(const DriveState& other) {
    drive_ = other.drive_;
    directories_ = other.directories_;
  }

  // The executable file a first word names in drive-letter form, or in the
  // current directory; nothing when it names none there (the shell then
  // searches for it itself).
  std::optional<std::string> ownProgram(const std::string& word) const;
  // The file "call FILE" runs: a drive-letter path, else the current
  // directory, then PATH; nothing when there is none.
  std::optional<std::string> batchFile(const std::string& file) const;

 private:
  DriveMap drives_;
  char drive_ = 'C';
  std::map<char, std::string> directories_;  // POSIX path current per drive
};

// Which of the interpreter's own commands a line is. Drive: `rest` is the
// designation; ChangeDirectory, List, Call: what follows the command's name.
// None: the line goes to the shell.
struct BuiltIn {
  enum class Kind { Interactive, Blank, Drive, ChangeDirectory, List, Call, None };
  Kind kind = Kind::None;
  std::string_view rest;
};
BuiltIn builtInOf(std::string_view text);

// The first word of a line handed to the shell, as the interpreter reads it
// for ownProgram: its bounds and its text without the quotes. Nothing when the
// line starts with no plain word (an open quote, a quote inside a word).
struct FirstWord {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string word;
};
std::optional<FirstWord> firstWordOf(const std::string& text);

bool hasDrivePrefix(std::string_view s);
bool isDirectory(const std::string& path);
bool isRegularFile(const std::string& path);
bool isExecutableFile(const std::string& path);
std::string joinPath(const std::string& dir, const std::string& name);
std::string withoutQuotes(std::string_view s);
// ".bat" or ".cmd" in any letter case: what a DOS interpreter runs itself.
bool isBatchName(const std::string& name);

}  // namespace wochlauf::posix
