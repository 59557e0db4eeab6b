// The POSIX host: wires the terminal, the signals, the console, the clock, the
// files and the interpreter layer to the tool's HostServices.
#include "host/posix/host.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <langinfo.h>
#include <optional>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/ascii.h"
#include "host/posix/clock.h"
#include "host/posix/command_line.h"
#include "host/posix/console.h"
#include "host/posix/files.h"
#include "host/posix/interpreter.h"
#include "host/posix/key_decoder.h"
#include "host/platform_host.h"
#include "host/posix/terminal.h"

extern char** environ;

namespace wochlauf {

namespace posix {

namespace {

// A terminal sends the bytes of one key press together; an ESC with nothing
// after it for this long was the Escape key itself.
constexpr int kSequencePauseMs = 30;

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
                                   options.consoleFd}),
        decoder_(options.utf8),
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
  std::string currentDirectory() override { return interpreter_.currentDirectory(); }

  // --- Console ---------------------------------------------------------------
  void writeLine(const std::string& text) override { console_.writeLine(text); }
  void writeText(const std::string& text) override { console_.writeText(text); }
  void writeError(const std::string& text) override { console_.writeError(text); }
  std::string ownText(std::string_view cp437) override { return console_.ownText(cp437); }

  // --- Keyboard --------------------------------------------------------------
  std::string pollKey() override {
    if (terminal_.isTerminal()) {
      if (keys_.empty() && terminal_.enterKeyMode()) readTerminalKeys();
      return takeKey();
    }
    if (pushedBack_) {
      const char c = *pushedBack_;
      pushedBack_.reset();
      return std::string(1, c);
    }
    if (const auto byte = readPipeByte()) return std::string(1, *byte);
    return "";
  }

  bool breakRequested() override { return signals_.takeBreakRequest(); }

  // Only the prompts ask this. A terminal that has hung up ends a prompt as
  // an interruption (the SIGHUP that does not always come: ignored under
  // nohup, or sent to the session leader alone); elsewhere, in a countdown,
  // a hang-up only ends the keys, and an unattended run goes on.
  bool keyboardEnded() override {
    if (!ended_ && keys_.empty() && !pushedBack_ && terminal_.isTerminal()) {
      pollfd p{keyboard_, POLLIN, 0};
      if (poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) endKeyboard();
    }
    if (ended_ && terminal_.isTerminal() && !hangUpReported_) {
      hangUpReported_ = true;
      signals_.reportHangUp();
    }
    if (ended_) return true;
    if (!keys_.empty() || pushedBack_ || terminal_.isTerminal()) return false;
    // The only way to tell a pipe's end from a pause is to read: keep the
    // byte for the next pollKey.
    pushedBack_ = readPipeByte();
    return ended_;
  }

  bool interactiveConsole() override {
    if (signals_.terminationRequested() || keyboardEnded()) return false;
    if (!terminal_.isTerminal() || !terminal_.inForeground() || isatty(consoleFd_) != 1) {
      return false;
    }
    struct stat in{}, out{};
    if (fstat(keyboard_, &in) != 0 || fstat(consoleFd_, &out) != 0) return false;
    return in.st_rdev == out.st_rdev;
  }

  void waitForKeyOrNextSecond() override { waitForInput(untilNextSecond()); }
  void waitForKey() override { waitForInput(std::nullopt); }

  void pause(int milliseconds) override {
    signals_.drainWakeUps();
    if (signals_.breakPending()) return;
    const timespec span{milliseconds / 1000, (milliseconds % 1000) * 1'000'000L};
    sleepOn(false, &span);
  }

  // --- Clock -------------------------------------------------------------------
  std::string dateText() override { return currentClockTexts().date; }
  std::string timeText() override { return currentClockTexts().time; }

  // --- Command line --------------------------------------------------------------
  std::string commandTail() override { return commandTail_; }

  // --- Files ---------------------------------------------------------------------
  FileStatus fileStatus(const std::string& name) override { return files_.status(name); }
  FileId openForReading(const std::string& name) override { return files_.openForReading(name); }
  std::size_t readBytes(FileId file, char* buffer, std::size_t capacity) override {
    return files_.read(file, buffer, capacity);
  }
  FileId openForAppending(const std::string& name) override {
    return files_.openForAppending(name);
  }
  void writeBytes(FileId file, std::string_view bytes) override { files_.write(file, bytes); }
  void deleteFile(const std::string& name) override { files_.remove(name); }
  bool claimScratchFile(const std::string& name) override { return files_.claimScratch(name); }
  void releaseScratchFile() override { files_.releaseScratch(); }
  void closeFile(FileId file) override { files_.close(file); }
  void closeAllFiles() override { files_.closeAll(); }

 private:
  std::string takeKey() {
    if (keys_.empty()) return "";
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
  }

  // Reads what the terminal has; when that ends in the middle of a sequence,
  // waits the short pause for the rest of it.
  void readTerminalKeys() {
    readTerminalBytes(0);
    while (keys_.empty() && decoder_.pending() && !ended_) {
      if (!readTerminalBytes(kSequencePauseMs)) {
        std::vector<std::string> keys;
        decoder_.timeout(keys);
        keys_.insert(keys_.end(), keys.begin(), keys.end());
      }
    }
  }

  // How long until timeText() reads its next second: it rounds to the
  // nearest second, so its reading changes at each half second of the clock.
  static timespec untilNextSecond() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    constexpr long kHalf = 500'000'000L;
    // The sleep is timed by another clock than the one read here, which NTP
    // may slew by up to half a millisecond a second: wake a little late
    // rather than a little early.
    constexpr long kMargin = 1'000'000L;
    const long wait =
        (now.tv_nsec < kHalf ? kHalf - now.tv_nsec : 3 * kHalf - now.tv_nsec) + kMargin;
    return timespec{wait / 1'000'000'000L, wait % 1'000'000'000L};
  }

  // Sleeps until a key, an interruption request, the end of the keyboard or
  // `limit`. A keyboard that may not be read (the tool in the background) is
  // not watched: its input belongs to the foreground job. Then the wait
  // looks again at least once a second, in case the tool came to the front
  // without being continued.
  void waitForInput(std::optional<timespec> limit) {
    if (!keys_.empty() || pushedBack_) return;
    // With the keyboard at its end only the clock is left to wait for.
    if (ended_ && !limit) return;
    signals_.drainWakeUps();
    if (signals_.breakPending()) return;
    const bool watchKeyboard = !ended_ && (!terminal_.isTerminal() || terminal_.enterKeyMode());
    if (!watchKeyboard && !ended_) {
      const timespec second{1, 0};
      if (!limit || limit->tv_sec >= 1) limit = second;
    }
    if (!sleepOn(watchKeyboard, limit ? &*limit : nullptr) || !watchKeyboard) return;
    if (!terminal_.isTerminal()) {
      // A pipe at its end, or a file, is always "readable": keep the byte
      // (or learn of the end) for the next pollKey.
      pushedBack_ = readPipeByte();
    }
  }

  // ppoll on the self-pipe and, when asked, the keyboard. True when the
  // keyboard is readable; a hang-up ends keyboard input for good.
  bool sleepOn(bool keyboard, const timespec* limit) {
    pollfd fds[2] = {{signals_.wakeFd(), POLLIN, 0}, {keyboard_, POLLIN, 0}};
    if (ppoll(fds, keyboard ? 2 : 1, limit, nullptr) <= 0 || !keyboard) return false;
    const short seen = fds[1].revents;
    // A terminal that hung up still reads as "readable"; a pipe whose writer
    // has gone may still hold keys.
    const bool gone = (seen & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    if (gone && (terminal_.isTerminal() || (seen & POLLIN) == 0)) {
      endKeyboard();
      return false;
    }
    return (seen & POLLIN) != 0;
  }

  void endKeyboard() { ended_ = true; }

  bool readTerminalBytes(int timeoutMs) {
    pollfd p{keyboard_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) != 1) return false;
    if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 || (p.revents & POLLIN) == 0) {
      endKeyboard();
      return false;
    }
    unsigned char buffer[64];
    const ssize_t n = ::read(keyboard_, buffer, sizeof buffer);
    if (n <= 0) {
      if (n == 0 || (errno != EINTR && errno != EAGAIN)) endKeyboard();
      return false;
    }
    std::vector<std::string> keys;
    for (ssize_t i = 0; i < n; ++i) decoder_.feed(buffer[i], keys);
    keys_.insert(keys_.end(), keys.begin(), keys.end());
    return true;
  }

  // One byte, never waiting; a byte at a time, so that what a later command
  // reads from the same pipe is still there.
  std::optional<char> readPipeByte() {
    if (ended_) return std::nullopt;
    pollfd p{keyboard_, POLLIN, 0};
    if (poll(&p, 1, 0) != 1) return std::nullopt;
    if ((p.revents & POLLNVAL) != 0) {
      ended_ = true;
      return std::nullopt;
    }
    char c = 0;
    const ssize_t n = ::read(keyboard_, &c, 1);
    if (n == 1) return c;
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) ended_ = true;
    return std::nullopt;
  }

  int keyboard_;
  int consoleFd_;
  SignalWatch signals_;
  Terminal terminal_;
  Console console_;
  FileTable files_;
  Interpreter interpreter_;
  KeyDecoder decoder_;
  std::deque<std::string> keys_;
  std::optional<char> pushedBack_;
  bool ended_ = false;
  bool hangUpReported_ = false;
  std::string commandTail_;
};

}  // namespace

bool localeIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr) return false;
  std::string name;
  for (const char* p = codeset; *p != '\0'; ++p) {
    if (*p != '-' && *p != '_') name.push_back(toUpperAscii(*p));
  }
  return name == "UTF8";
}

std::unique_ptr<HostServices> makePosixHost(const HostOptions& options) {
  return std::make_unique<PosixHost>(options);
}

}  // namespace posix

std::unique_ptr<HostServices> makePlatformHost(int argc, char** argv) {
  posix::openMissingStandardDescriptors();
  posix::takeFileSizeLimitAsError();
  std::setlocale(LC_CTYPE, "");
  posix::HostOptions options;
  options.utf8 = posix::localeIsUtf8();
  options.commandTail = posix::commandTailOf(argc, argv);
  return posix::makePosixHost(options);
}

}  // namespace wochlauf
