// The Windows host: cmd.exe as the command interpreter, the Windows console,
// the local clock and the files of the current directory.
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "host/win32/clock.h"
#include "host/win32/command_line.h"
#include "host/win32/console.h"
#include "host/win32/directory.h"
#include "host/win32/file_trust.h"
#include "host/win32/files.h"
#include "host/code_page.h"
#include "host/platform_host.h"
#include "host/win32/text.h"
#include "host/win32/wake_timer.h"

namespace wochlauf {

namespace {

using win32::fromOem;
using win32::systemReason;
using win32::toOem;

std::wstring interpreterPath() {
  wchar_t buffer[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"COMSPEC", buffer, MAX_PATH);
  if (length > 0 && length < MAX_PATH) return std::wstring(buffer, length);
  const UINT system = GetSystemDirectoryW(buffer, MAX_PATH);
  if (system > 0 && system < MAX_PATH) return std::wstring(buffer, system) + L"\\cmd.exe";
  return L"cmd.exe";
}

class Win32Host final : public HostServices {
 public:
  Win32Host()
      : keys_(GetStdHandle(STD_INPUT_HANDLE)),
        output_(GetStdHandle(STD_OUTPUT_HANDLE)),
        errorOutput_(GetStdHandle(STD_ERROR_HANDLE)),
        files_(kScratchPatience, [this](const std::string& notice) { writeError(notice); },
               logPatienceFrom(std::getenv("WOCHLAUF_LOCK_WAIT")),
               [] { return win32::interruptionPending(); }) {
    DWORD mode = 0;
    errorIsConsole_ = errorOutput_ != nullptr && errorOutput_ != INVALID_HANDLE_VALUE &&
                      GetConsoleMode(errorOutput_, &mode) != 0;
    win32::installBreakHandler();
  }

  ~Win32Host() override {
    closeAllFiles();
    keys_.restoreMode();
    win32::removeBreakHandler();
  }

  Win32Host(const Win32Host&) = delete;
  Win32Host& operator=(const Win32Host&) = delete;

  CommandOutcome runCommand(const std::string& text) override {
    const win32::DirectoryCommand command = win32::parseDirectoryCommand(text);
    unsigned long error = 0;
    switch (command.kind) {
      case win32::DirectoryCommand::Kind::SelectDrive:
        error = win32::selectDrive(command.drive);
        break;
      case win32::DirectoryCommand::Kind::ChangeDirectory:
        error = win32::changeDirectory(command.path, command.selectsDrive);
        break;
      case win32::DirectoryCommand::Kind::PassOn:
        runInterpreter(text);
        return CommandOutcome::Ran;
      case win32::DirectoryCommand::Kind::Refused:
        writeError(command.reason);
        return CommandOutcome::ChangeFailed;
    }
    if (error == 0) return CommandOutcome::Ran;
    // What cmd.exe itself would say about a failed change; the run goes on.
    writeError(systemReason(error));
    return CommandOutcome::ChangeFailed;
  }

  NameQuoting nameQuoting() override { return platformNameQuoting(); }
  std::string currentDirectory() override { return win32::currentDirectoryText(); }

  void writeLine(const std::string& text) override { output_.writeLine(text); }
  void writeText(const std::string& text) override { output_.writeText(text); }

  void writeError(const std::string& text) override {
    // On a shared console the message would otherwise continue an open line.
    if (output_.isConsole() && errorIsConsole_) output_.endOpenLine();
    const std::string line = text + "\r\n";
    DWORD written = 0;
    WriteFile(errorOutput_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }

  std::string ownText(std::string_view cp437) override {
    return win32::recode437(cp437, GetConsoleOutputCP());
  }
  void appendOwnText(std::string& out, std::string_view cp437) override {
    win32::appendRecoded437(out, cp437, GetConsoleOutputCP());
  }

  std::string pollKey() override { return keys_.poll(); }
  bool breakRequested() override { return win32::takeBreakRequest(); }
  bool keyboardEnded() override { return keys_.ended(); }
  bool interactiveConsole() override { return keys_.isConsole() && output_.isConsole(); }
  // A caller picks the second by its last time reading: the moment counts
  // from that reading (once), the limit from this one. A clock set back
  // between the two ends the wait at once rather than stretch it to the
  // wanted second by the new time; the caller's next reading sees it.
  void waitForKeyOrSecond(long secondOfDay) override {
    const ULONGLONG now = win32::systemTimeNow();
    const ULONGLONG basis = lastReading_.value_or(now);
    lastReading_.reset();
    if (now < basis) return;
    const ULONGLONG moment = win32::momentOfReading(secondOfDay, basis);
    if (moment <= now) return;
    // With the alarm, the wait's own limit is a backstop for an alarm that
    // the clock being set back has moved away: a second after the alarm,
    // and as much more as the tick count may lag the system clock (1/64).
    // Without it, a millisecond late rather than early.
    const DWORD left = static_cast<DWORD>((moment - now + 9'999) / 10'000);
    HANDLE alarm = alarm_.set(moment);
    keys_.wait(alarm != nullptr ? left + 1000 + left / 64 : left + 1, alarm);
  }
  void waitForKey() override { keys_.wait(INFINITE); }
  void pause(int milliseconds) override {
    win32::pauseUnlessBreak(static_cast<DWORD>(milliseconds));
  }

  std::string dateText() override {
    return win32::dateTextOf(win32::localTimeOf(win32::systemTimeNow()));
  }
  std::string timeText() override {
    const ULONGLONG now = win32::systemTimeNow();
    lastReading_ = now;
    return win32::timeTextOf(win32::localTimeOf(now));
  }

  std::string commandTail() override { return win32::commandTailOf(toOem(GetCommandLineW())); }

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
  FileTrust trustworthy(const std::string& name) override { return win32::trustOf(name); }
  void closeAllFiles() override { files_.closeAll(); }


 private:

  void runInterpreter(const std::string& text) {
    const std::wstring interpreter = interpreterPath();
    // /s: cmd.exe takes everything between the outer quotes as it stands;
    // /d: no AutoRun commands of the user in an unattended run.
    std::wstring line = L"\"" + interpreter + L"\"";
    if (!text.empty()) line += L" /d /s /c \"" + fromOem(text) + L"\"";

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    keys_.restoreMode();
    win32::setCommandRunning(true);
    const BOOL started = CreateProcessW(interpreter.c_str(), line.data(), nullptr, nullptr, TRUE,
                                        0, nullptr, nullptr, &startup, &process);
    const DWORD error = GetLastError();
    if (started) {
      WaitForSingleObject(process.hProcess, INFINITE);
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
    win32::setCommandRunning(false);
    keys_.enterPollingMode();
    output_.takeColumnFromCursor();
    if (!started) {
      throw HostFailure("Der Befehlsinterpreter " + toOem(interpreter) +
                        " kann nicht gestartet werden, Kommando \"" + text +
                        "\": " + systemReason(error));
    }
  }

  win32::KeyInput keys_;
  win32::WakeTimer alarm_;
  win32::ConsoleOutput output_;
  HANDLE errorOutput_;
  bool errorIsConsole_ = false;
  win32::FileTable files_;
  std::optional<ULONGLONG> lastReading_;  // the instant of the last timeText()
};

}  // namespace

NameQuoting platformNameQuoting() { return kCmdNameQuoting; }

ScheduleEncoding platformScheduleEncoding() {
  return win32::interpreterCodePage() == CP_UTF8 ? ScheduleEncoding::Utf8
                                                 : ScheduleEncoding::OemCodePage;
}

std::string platformScheduleUtf8(std::string_view bytes) {
  if (platformScheduleEncoding() == ScheduleEncoding::Utf8) return utf8OrCp437(bytes);
  return win32::toUtf8(win32::fromOem(bytes));
}

std::unique_ptr<HostServices> makePlatformHost(int /*argc*/, char** /*argv*/) {
  // Before anything is opened or asked for its standard handles.
  win32::openMissingStandardHandles();
  // The command tail comes from GetCommandLine: argv has lost its quoting.
  return std::make_unique<Win32Host>();
}

}  // namespace wochlauf
