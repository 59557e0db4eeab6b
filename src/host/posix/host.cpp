// The POSIX host: wires the terminal, the signals, the console, the clock, the
// files and the interpreter layer to the tool's HostServices.
#include "host/posix/host.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/posix/clock.h"
#include "host/posix/command_line.h"
#include "host/posix/console.h"
#include "host/posix/file_trust.h"
#include "host/posix/files.h"
#include "host/posix/interpreter.h"
#include "host/posix/key_input.h"
#include "host/posix/locale_name.h"
#include "host/posix/machine_view.h"
#include "host/code_page.h"
#include "host/platform_host.h"
#include "host/posix/terminal.h"

extern char** environ;

namespace wochlauf {

namespace posix {

namespace {

// The start directory's name. getcwd fails for a directory that is gone, or
// one with a name beyond the path limit under a parent that may not be read;
// the shell's PWD stands in only while it still names this very directory.
// Else the run goes on from / and says so in one line.
std::string currentWorkingDirectory(const std::function<void(const std::string&)>& tell) {
  std::string buffer(256, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.c_str();
    if (errno != ERANGE) break;
    buffer.resize(buffer.size() * 2);
  }
  const int error = errno;
  const char* pwd = std::getenv("PWD");
  struct stat named{}, here{};
  if (pwd != nullptr && *pwd == '/' && stat(pwd, &named) == 0 && stat(".", &here) == 0 &&
      named.st_dev == here.st_dev && named.st_ino == here.st_ino) {
    return pwd;
  }
  tell("Der Name des Startverzeichnisses ist nicht zu ermitteln: " + reasonOf(error) +
       "; angenommen wird /");
  return "/";
}

class PosixHost final : public HostServices {
 public:
  explicit PosixHost(const HostOptions& options)
      : keyboard_(options.keyboardFd),
        consoleFd_(options.consoleFd),
        terminal_(options.keyboardFd),
        keys_(options.keyboardFd, terminal_, signals_, options.utf8),
        console_(options.consoleFd, options.errorFd, options.utf8),
        files_([this] { return signals_.breakPending(); },
               [this](const std::string& notice) { console_.writeError(notice); },
               logPatienceFrom(std::getenv("WOCHLAUF_LOCK_WAIT"))),
        interpreter_(DriveMap::fromEnvironment(environ),
                     currentWorkingDirectory(
                         [this](const std::string& line) { console_.writeError(line); }),
                     InterpreterIo{[this] { terminal_.restore(); },
                                   [this] { console_.startOfLine(); },
                                   [this](const std::string& line) { console_.writeError(line); },
                                   [this](const std::string& line) { console_.writeLine(line); },
                                   options.consoleFd,
                                   [this] { files_.closeReleasedScratch(); }}),
        commandTail_(options.commandTail) {}

  ~PosixHost() override {
    console_.endOpenLine();
    terminal_.restore();
    files_.closeAll();
  }

  // --- Command interpreter -------------------------------------------------
  CommandOutcome runCommand(const std::string& text) override {
    terminal_.restore();
    return interpreter_.run(text);
  }
  NameQuoting nameQuoting() override { return platformNameQuoting(); }
  std::string currentDirectory() override { return interpreter_.currentDirectory(); }

  // --- Console ---------------------------------------------------------------
  void writeLine(const std::string& text) override { console_.writeLine(text); }
  void writeText(const std::string& text) override { console_.writeText(text); }
  void writeError(const std::string& text) override { console_.writeError(text); }
  std::string ownText(std::string_view cp437) override { return console_.ownText(cp437); }
  void appendOwnText(std::string& out, std::string_view cp437) override {
    console_.appendOwnText(out, cp437);
  }

  // --- Keyboard --------------------------------------------------------------
  std::string pollKey() override { return keys_.poll(); }
  bool breakRequested() override { return signals_.takeBreakRequest(); }
  bool keyboardEnded() override { return keys_.ended(); }

  bool interactiveConsole() override {
    if (signals_.terminationRequested() || keys_.ended()) return false;
    if (!terminal_.isTerminal() || !terminal_.inForeground() || isatty(consoleFd_) != 1) {
      return false;
    }
    struct stat in{}, out{};
    if (fstat(keyboard_, &in) != 0 || fstat(consoleFd_, &out) != 0) return false;
    return in.st_rdev == out.st_rdev;
  }

  // A caller picks the second by its last time reading: the wait counts
  // from that reading, and only once, so that a caller that has not read
  // the clock again waits from the clock as it stands.
  void waitForKeyOrSecond(long secondOfDay) override {
    keys_.waitForKeyOrSecond(secondOfDay, std::exchange(lastReading_, std::nullopt));
  }
  void waitForKey() override { keys_.waitForKey(); }
  void pause(int milliseconds) override { keys_.pause(milliseconds); }

  // --- Clock -------------------------------------------------------------------
  std::string dateText() override { return currentClockTexts().date; }
  std::string timeText() override {
    timespec readAt{};
    std::string text = currentClockTexts(&readAt).time;
    lastReading_ = readAt;
    return text;
  }

  // --- Command line --------------------------------------------------------------
  std::string commandTail() override { return commandTail_; }

  // --- Files ---------------------------------------------------------------------
  FileStatus fileStatus(const std::string& name) override { return files_.status(name); }
  FileId openForReading(const std::string& name) override { return files_.openForReading(name); }
  std::size_t readBytes(FileId file, char* buffer, std::size_t capacity) override {
    return files_.read(file, buffer, capacity);
  }
  std::unique_ptr<FileBlocks> readBlocks(FileId file, std::size_t blockSize) override {
    if (auto ahead = files_.readAhead(file, blockSize)) return ahead;
    return FileView::readBlocks(file, blockSize);
  }
  FileId openForAppending(const std::string& name) override {
    return files_.openForAppending(name);
  }
  void writeBytes(FileId file, std::string_view bytes) override { files_.write(file, bytes); }
  void deleteFile(const std::string& name) override { files_.remove(name); }
  bool claimScratchFile(const std::string& name) override { return files_.claimScratch(name); }
  void releaseScratchFile() override { files_.releaseScratch(); }
  void closeFile(FileId file) override { files_.close(file); }
  FileTrust trustworthy(const std::string& name) override { return trustOf(name); }
  void closeAllFiles() override { files_.closeAll(); }

 private:
  int keyboard_;
  int consoleFd_;
  SignalWatch signals_;
  Terminal terminal_;
  KeyInput keys_;
  Console console_;
  FileTable files_;
  Interpreter interpreter_;
  std::string commandTail_;
  std::optional<timespec> lastReading_;  // the instant of the last timeText()
};

// The console's character set once the host has decided it: -1 before.
int g_consoleUtf8 = -1;

// Most locale names say their codeset; only a name that does not is loaded.
bool decideConsoleUtf8() {
  const std::string_view name = ctypeLocaleName(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"),
                                                std::getenv("LANG"));
  if (const std::optional<bool> named = utf8ByLocaleName(name)) return *named;
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && codesetIsUtf8(codeset);
}

bool localeIsUtf8() {
  if (g_consoleUtf8 >= 0) return g_consoleUtf8 == 1;
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && codesetIsUtf8(codeset);
}

}  // namespace

std::unique_ptr<HostServices> makePosixHost(const HostOptions& options) {
  return std::make_unique<PosixHost>(options);
}

}  // namespace posix

NameQuoting platformNameQuoting() { return kShellNameQuoting; }

ScheduleEncoding platformScheduleEncoding() {
  return posix::localeIsUtf8() ? ScheduleEncoding::Utf8 : ScheduleEncoding::Bytes;
}

std::string platformScheduleUtf8(std::string_view bytes) { return utf8OrCp437(bytes); }

std::unique_ptr<HostServices> makePlatformHost(int argc, char** argv) {
  posix::openMissingStandardDescriptors();
  posix::takeFileSizeLimitAsError();
  posix::g_consoleUtf8 = posix::decideConsoleUtf8() ? 1 : 0;
  posix::HostOptions options;
  options.utf8 = posix::localeIsUtf8();
  options.commandTail = posix::commandTailOf(argc, argv);
  return posix::makePosixHost(options);
}

std::unique_ptr<HostMachine> makePlatformMachine() {
  return posix::makeMachine(posix::DriveMap::fromEnvironment(environ),
                            // The checker's own start directory, said once like the run's.
                            posix::currentWorkingDirectory([](const std::string& line) {
                              std::fprintf(stderr, "%s\n", line.c_str());
                            }));
}

}  // namespace wochlauf
