// Everything WOCHLAUF needs of the platform. The core reaches the command
// interpreter, the console, the keyboard, the clock and the files only through
// these interfaces, so a whole run can be driven by a scripted host in tests and
// each platform supplies one implementation of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/file_trust.h"

namespace wochlauf {

// An open file of the host, handed out by openForReading / openForAppending.
using FileId = int;

// What stands at a name, links followed: a link that leads nowhere is Missing.
enum class FileKind { Missing, Regular, Directory, Other };

struct FileStatus {
  FileKind kind = FileKind::Missing;
  std::uint64_t length = 0;  // of a Regular file
};

// A platform operation failed in a way that leaves the run no sound way on
// (a file that cannot be opened, written or deleted, an interpreter that
// cannot be started). The message is German text for the error output: it
// names the file or command and the reason (host/file_failure.h); the run
// driver adds what became of the run.
class HostFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the host knows of a command line once it has run. It carries out
// drive and directory changes itself, so it can tell when one did not take
// effect (no such drive or directory); of any other command it only knows
// that it ran.
enum class CommandOutcome { Ran, ChangeFailed };

// How the interpreter must be given a directory or a program name so that it
// reads it as that one name and nothing else: between double quotes when the
// name holds one of `specials`. Where no name can hold a double quote
// (Windows), the interpreter drops every quote inside a name anyway, and a
// quote left in would end the wrapping early; elsewhere it is part of the name.
struct NameQuoting {
  std::string_view specials;
  bool namesHoldQuotes;
};
// cmd.exe: its separators, redirections and escapes; "!" and "@" count for
// delayed expansion and the echo mark at the start of a command.
inline constexpr NameQuoting kCmdNameQuoting{" \t&|<>^(),;=!@", false};
// /bin/sh: its metacharacters, expansions and quotes. The backslash is left
// out: it separates the directories of a DOS path, which the host maps.
inline constexpr NameQuoting kShellNameQuoting{" \t|&;<>()$`\"'*?[]#~={}", true};

// The seam is cut by concern, so that whoever stands in for the platform
// implements only the concern it has: the checker's day runs hand commands to
// a recorder and see the platform's files read only; a test fake overrides
// what its test touches. HostServices bundles them all for a run.

class HostInterpreter {
 public:
  virtual ~HostInterpreter() = default;
  // Runs one command line of a DOS-type interpreter and returns when it has
  // finished. Drive and directory changes ("C:", "cd C:\X") stay in force for
  // the tool and for every later command. "" starts an interactive
  // interpreter. A drive or directory change that fails has shown the host's
  // own message and changed nothing. Throws HostFailure when the interpreter
  // cannot be started.
  virtual CommandOutcome runCommand(const std::string& text) = 0;
  // What this interpreter needs for a name to stay one name (see NameQuoting).
  virtual NameQuoting nameQuoting() = 0;

  // The host's current directory in drive-letter form ("C:\WORK"). Used when
  // the interpreter's listing does not say where it is.
  virtual std::string currentDirectory() = 0;
};

class HostConsole {
 public:
  virtual ~HostConsole() = default;
  virtual void writeLine(const std::string& text) = 0;
  // Leaves the line open. The console is 80 columns wide: a text that does not
  // fit into the rest of the line starts on a new one, and a line end right
  // after column 80 gives no empty line.
  virtual void writeText(const std::string& text) = 0;
  // One line on the error output (failures that end the run).
  virtual void writeError(const std::string& text) = 0;
  // The tool's own texts are code page 437; this gives the bytes with which
  // such a text shows correctly on this console. Text taken from the schedule
  // file never goes through here: it passes byte for byte.
  virtual std::string ownText(std::string_view cp437) = 0;
  // The same bytes appended to `out`: a console that can convert in place
  // spares a long text its copies on the way out.
  virtual void appendOwnText(std::string& out, std::string_view cp437) { out += ownText(cp437); }
};

class HostKeyboard {
 public:
  virtual ~HostKeyboard() = default;
  // Never waits: "" when no key is waiting, else one key: its character(s),
  // or "\0" followed by the scan code for a key without a character.
  virtual std::string pollKey() = 0;
  // True once after each interruption request (Ctrl+Break and its kin).
  virtual bool breakRequested() = 0;
  // True when keyboard input has ended for good (not a terminal, at its end):
  // a prompt that waited for a key would then wait forever.
  virtual bool keyboardEnded() = 0;
  // True when keyboard input and console output are both the interactive
  // console, neither redirected.
  virtual bool interactiveConsole() = 0;
  // The waits give up the processor so that no waiting loop spins a core.
  // Each returns at once when a key is already waiting or an interruption
  // request is pending, and otherwise sleeps until one of these happens.
  // waitForKeyOrSecond sleeps until the moment timeText() reads
  // `secondOfDay` (hh * 3600 + mm * 60 + ss; "24:00:00" is 0), also when
  // keyboard input has ended, and wakes on that reading's first instant,
  // not later; it returns at once when the reading is that second already
  // or went past it (host/clock_reading.h). A clock set forward past it
  // ends the wait then; one set back, at the latest about a second after
  // the moment the wait was to end, so that the caller sees the new reading.
  // The wait counts from the caller's last timeText() reading: a clock set
  // back between that reading and the wait ends the wait at once.
  // waitForKey has no limit, but returns at once when keyboard input has
  // ended. A wait may also end early (a signal of job control, a console
  // event that is no key): callers loop.
  virtual void waitForKeyOrSecond(long secondOfDay) = 0;
  virtual void waitForKey() = 0;
  // About `milliseconds`, or less when an interruption request arrives. Keys
  // typed meanwhile stay waiting.
  virtual void pause(int milliseconds) = 0;
};

class HostClock {
 public:
  virtual ~HostClock() = default;
  // "mm-dd-yyyy", read at each call.
  virtual std::string dateText() = 0;
  // "hh:mm:ss", rounded to the nearest second; the last half second of a day
  // reads "24:00:00".
  virtual std::string timeText() = 0;
};

class HostCommandLine {
 public:
  virtual ~HostCommandLine() = default;
  // The text after the program name with its letters as typed, leading
  // blanks removed, trailing blanks kept; "" when there is none. Letter case
  // is the core's to judge (launch/confirmation.h).
  virtual std::string commandTail() = 0;
};

// A file's bytes from where it stood when handed out, one block at a time.
class FileBlocks {
 public:
  virtual ~FileBlocks() = default;
  // The next bytes, valid until the next call or the end of this object;
  // empty at the end of the file. A failure throws HostFailure as readBytes
  // does, after every block that was read before it.
  virtual std::string_view next() = 0;
};

// Files, by plain name in the current directory: what can be looked at
// without changing anything. All of these throw HostFailure when the
// operation fails. No open ever waits: a FIFO or a device where a file is
// expected is refused.
class FileView {
 public:
  virtual ~FileView() = default;
  // Creates nothing. Throws when the name cannot be looked at (a link loop).
  virtual FileStatus fileStatus(const std::string& name) = 0;
  // A regular file only.
  virtual FileId openForReading(const std::string& name) = 0;
  // Up to `capacity` bytes from the current position; 0 at the end.
  virtual std::size_t readBytes(FileId file, char* buffer,
                                std::size_t capacity) = 0;
  // For a caller that reads `file` through: blocks of at most `blockSize`
  // bytes, which a host may read while the caller works on the one before.
  // The file is closed only after the returned object is gone.
  virtual std::unique_ptr<FileBlocks> readBlocks(FileId file, std::size_t blockSize);
  virtual void closeFile(FileId file) = 0;
  // Whether nobody but the user running the tool (or the system's
  // administrator) can change the file or put another under its name; a
  // name where nothing stands is trusted, as there is nothing to read.
  // Looks only, and never throws.
  virtual FileTrust trustworthy(const std::string& name) = 0;
};

// Each block is one readBytes into a buffer of this object's.
inline std::unique_ptr<FileBlocks> FileView::readBlocks(FileId file, std::size_t blockSize) {
  class Blocks final : public FileBlocks {
   public:
    Blocks(FileView& view, FileId file, std::size_t size)
        : view_(view), file_(file), buffer_(new char[size]), size_(size) {}
    std::string_view next() override {
      return {buffer_.get(), view_.readBytes(file_, buffer_.get(), size_)};
    }

   private:
    FileView& view_;
    FileId file_;
    std::unique_ptr<char[]> buffer_;
    std::size_t size_;
  };
  return std::make_unique<Blocks>(*this, file, blockSize);
}

// The files as a run changes them.
class HostFiles : public FileView {
 public:
  // Created empty when absent, never truncated. Other runs may append to the
  // same file at the same time.
  virtual FileId openForAppending(const std::string& name) = 0;
  // One whole line or nothing. Under a lock that other runs honour, the
  // bytes go to the current end of the file; the first write of a run goes
  // to appendPosition() of the tail instead (see append_position.h). They are
  // in the file when this returns, so a killed run keeps every line written
  // before. A write that fails leaves the file as it was before the call.
  virtual void writeBytes(FileId file, std::string_view bytes) = 0;
  virtual void deleteFile(const std::string& name) = 0;
  // The start directory probe's scratch file. Makes `name` a new, empty
  // regular file of this run and keeps other runs off the name until
  // releaseScratchFile; a scratch file that an ended run left behind is
  // removed first, and one that a live run is using is waited for a while.
  // False, with the name left alone, when something other than a regular
  // file stands there (a link, a directory, a FIFO), when the file cannot be
  // created, or when another run keeps it too long: no scratch file then.
  virtual bool claimScratchFile(const std::string& name) = 0;
  // Deletes the claimed file and frees the name. Throws HostFailure when the
  // file cannot be deleted; the host deletes it at the latest when it ends.
  virtual void releaseScratchFile() = 0;
  // Closes every file still open. Never throws: it runs on every way out.
  virtual void closeAllFiles() = 0;
};

// Everything a run asks of the platform, under one name.
class HostServices : public HostInterpreter,
                     public HostConsole,
                     public HostKeyboard,
                     public HostClock,
                     public HostCommandLine,
                     public HostFiles {};

}  // namespace wochlauf
