// A small DOS-type command interpreter on top of /bin/sh.
//
// The tool expects an interpreter that shares the current drive and directory
// with it: "C:" and "cd C:\WORK" must hold for the tool and for every later
// command. A POSIX shell started per command forgets its cd, so drives,
// directories and the few commands that touch them are handled here, in the
// tool's own process; everything else goes to /bin/sh -c in the current
// directory. The drives are drive_map.h's, the start of a child spawn.h's.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_services.h"
#include "host/posix/drive_map.h"
#include "host/posix/drive_state.h"
#include "host/product.h"

namespace wochlauf::posix {

// Where the interpreter's output and its children go.
struct InterpreterIo {
  // Called before a child process starts (the terminal goes back to normal).
  std::function<void()> beforeChild;
  // Called after a child ended, or a built-in wrote straight to the console.
  std::function<void()> afterChild;
  // One line of the interpreter's own messages, on the error output.
  std::function<void(const std::string&)> error;
  // One line of a built-in's normal output ("cd" alone).
  std::function<void(const std::string&)> output;
  // Where a dir without redirection writes its listing.
  int consoleFd = 1;
  // Called once a child process runs its program, while it is still going.
  std::function<void()> childStarted;
};

// One line of a directory listing.
struct ListingEntry {
  std::string name;
  bool directory = false;
  unsigned long long size = 0;  // 0 for a directory
  std::string stamp;            // "dd.mm.yyyy  hh:mm", local time
};

struct Listing {
  std::string shownDirectory;  // drive-letter form, "C:\home\ann"
  std::vector<ListingEntry> entries;
  unsigned long long freeBytes = 0;
};

// dir [directory] [/switches] [>file | >>file]
struct DirArguments {
  std::string_view words;  // before the redirection
  std::string outputName;  // empty: the console
  bool append = false;
};

// The first '>' starts the redirection, a second one right after it appends;
// the file name loses its outer blanks and its quotes.
DirArguments parseDirArguments(std::string_view arguments);

// The listing as a German DOS interpreter writes it, CR LF line ends: a
// header naming the drive and directory, one line per entry, two count lines.
std::string formatListing(const Listing& listing);
// Its header alone ("Verzeichnis von " and the directory in drive-letter
// form): what dir writes into the tool's start-up listing file.
std::string formatListingHeader(const std::string& shownDirectory);
inline constexpr const char* kProbeListingName = product::kProbeListingName;

class Interpreter {
 public:
  // Starts in `workingDirectory` (absolute), on the drive that shows it.
  Interpreter(DriveMap drives, const std::string& workingDirectory, InterpreterIo io);

  // One command line, as runCommand: ChangeFailed when a drive or directory
  // change did not take effect (after its message). Throws HostFailure when
  // the shell cannot be started.
  CommandOutcome run(const std::string& text);

  // The current directory in drive-letter form, "C:\home\ann".
  std::string currentDirectory() const { return state_.currentDirectory(); }
  char currentDrive() const { return state_.drive(); }
  // The POSIX directory current on `letter`'s drive.
  std::optional<std::string> directoryOf(char letter) const { return state_.directoryOf(letter); }

  // A drive-letter (or plain relative/absolute) path as the interpreter reads
  // it: the drive it names and the POSIX path. Nothing for an unknown drive.
  using Resolved = DriveState::Resolved;
  std::optional<Resolved> resolve(std::string_view dosPath) const {
    return state_.resolve(dosPath);
  }

  // The line handed to /bin/sh -c for a command that is no built-in: a first
  // word naming an executable file in the current directory, or a
  // drive-letter path to one, becomes a path the shell can run.
  std::string shellText(const std::string& text) const;

 private:
  bool changeDrive(char letter);
  bool changeDirectory(std::string_view argument);
  void listDirectory(std::string_view arguments);
  // The directory a dir lists: the first word that is no switch, or the
  // current one. Nothing (after the message) when the word names none.
  std::optional<std::string> directoryToList(std::string_view words) const;
  // The console, or the redirection's file opened; nothing after the message.
  std::optional<int> openListingOutput(const std::string& outputName, bool append) const;
  std::vector<ListingEntry> collectEntries(const std::string& listed) const;
  void writeListing(int fd, const std::string& outputName, const std::string& text) const;
  // "call": a batch file is run by the shell, any other program as itself.
  void call(std::string_view arguments);
  void spawn(const std::string& program, const std::vector<std::string>& argv,
             const std::string& text);
  std::string showDirectory(const std::string& posixPath) const {
    return state_.showDirectory(posixPath);
  }

  DriveState state_;
  InterpreterIo io_;
};

// Splits "a \"b c\" d" into a, b c, d: blanks separate, double quotes group
// and are removed.
std::vector<std::string> splitWords(std::string_view text);

}  // namespace wochlauf::posix
