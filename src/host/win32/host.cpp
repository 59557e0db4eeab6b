// The Windows host: cmd.exe as the command interpreter, the Windows console,
// the local clock and the files of the current directory.
#include <windows.h>

#include <map>
#include <memory>
#include <string>

#include "host/append_position.h"
#include "host/win32/clock.h"
#include "host/win32/command_line.h"
#include "host/win32/console.h"
#include "host/win32/directory.h"
#include "host/platform_host.h"
#include "host/win32/text.h"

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
        errorOutput_(GetStdHandle(STD_ERROR_HANDLE)) {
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

  void runCommand(const std::string& text) override {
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
        return;
    }
    // What cmd.exe itself would say about a failed change; the run goes on.
    if (error != 0) writeError(systemReason(error));
  }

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

  std::string pollKey() override { return keys_.poll(); }
  bool breakRequested() override { return win32::takeBreakRequest(); }
  bool keyboardEnded() override { return keys_.ended(); }
  bool interactiveConsole() override { return keys_.isConsole() && output_.isConsole(); }
  void waitForKeyOrNextSecond() override {
    // timeText rounds to the nearest second: its reading changes at each
    // half second of the clock. A millisecond late rather than early.
    SYSTEMTIME now;
    GetLocalTime(&now);
    const DWORD ms = now.wMilliseconds;
    keys_.wait((ms < 500 ? 500 - ms : 1500 - ms) + 1);
  }
  void waitForKey() override { keys_.wait(INFINITE); }
  void pause(int milliseconds) override {
    win32::pauseUnlessBreak(static_cast<DWORD>(milliseconds));
  }

  std::string dateText() override {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return win32::dateTextOf(now);
  }

  std::string timeText() override {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return win32::timeTextOf(now);
  }

  std::string commandTail() override { return win32::commandTailOf(toOem(GetCommandLineW())); }

  FileId openForReading(const std::string& name) override {
    HANDLE handle = CreateFileW(fromOem(name).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) fail(name, "kann nicht zum Lesen geoeffnet werden");
    return keep(handle, name);
  }

  std::size_t readBytes(FileId file, char* buffer, std::size_t capacity) override {
    const OpenFile& open = find(file);
    const DWORD wanted = capacity > 0x10000 ? 0x10000 : static_cast<DWORD>(capacity);
    DWORD read = 0;
    if (!ReadFile(open.handle, buffer, wanted, &read, nullptr)) {
      fail(open.name, "kann nicht gelesen werden");
    }
    return read;
  }

  FileId openForAppending(const std::string& name) override {
    HANDLE handle = CreateFileW(fromOem(name).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (handle == INVALID_HANDLE_VALUE) fail(name, "kann nicht zum Schreiben geoeffnet werden");
    if (!seekToAppendPosition(handle)) {
      const DWORD error = GetLastError();
      CloseHandle(handle);
      fail(name, "kann nicht gelesen werden", error);
    }
    return keep(handle, name);
  }

  void writeBytes(FileId file, std::string_view bytes) override {
    const OpenFile& open = find(file);
    // One WriteFile for the whole line: it is in the file (the system's cache
    // of it) when this returns, also if the run is killed right after.
    DWORD written = 0;
    if (!WriteFile(open.handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                   nullptr) ||
        written != bytes.size()) {
      fail(open.name, "kann nicht geschrieben werden");
    }
  }

  std::uint64_t lengthCreatingWhenAbsent(const std::string& name) override {
    const std::wstring wide = fromOem(name);
    // Reading first, so that a write-protected schedule file still works.
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) {
      handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (handle == INVALID_HANDLE_VALUE) fail(name, "kann nicht angelegt werden");
    LARGE_INTEGER size;
    const bool known = GetFileSizeEx(handle, &size) != 0;
    const DWORD error = GetLastError();
    CloseHandle(handle);
    if (!known) fail(name, "kann nicht gelesen werden", error);
    return static_cast<std::uint64_t>(size.QuadPart);
  }

  void deleteFile(const std::string& name) override {
    if (!DeleteFileW(fromOem(name).c_str())) fail(name, "kann nicht geloescht werden");
  }

  void closeFile(FileId file) override {
    const auto open = files_.find(file);
    if (open == files_.end()) return;
    CloseHandle(open->second.handle);
    files_.erase(open);
  }

  void closeAllFiles() override {
    for (auto& [id, open] : files_) CloseHandle(open.handle);
    files_.clear();
  }

 private:
  struct OpenFile {
    HANDLE handle;
    std::string name;
  };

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

  static bool seekToAppendPosition(HANDLE handle) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle, &size)) return false;
    const auto length = static_cast<std::uint64_t>(size.QuadPart);
    const std::uint64_t tailLength = length < kAppendTailLength ? length : kAppendTailLength;
    char tail[kAppendTailLength];
    DWORD read = 0;
    if (!seek(handle, length - tailLength) ||
        !ReadFile(handle, tail, static_cast<DWORD>(tailLength), &read, nullptr)) {
      return false;
    }
    return seek(handle, appendPosition(std::string_view(tail, read), length - tailLength + read));
  }

  static bool seek(HANDLE handle, std::uint64_t position) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(position);
    return SetFilePointerEx(handle, to, nullptr, FILE_BEGIN) != 0;
  }

  FileId keep(HANDLE handle, const std::string& name) {
    const FileId id = nextId_++;
    files_[id] = OpenFile{handle, name};
    return id;
  }

  const OpenFile& find(FileId file) const {
    const auto open = files_.find(file);
    if (open == files_.end()) {
      throw HostFailure("Interner Fehler: Datei Nummer " + std::to_string(file) +
                        " ist nicht geoeffnet.");
    }
    return open->second;
  }

  [[noreturn]] static void fail(const std::string& name, const std::string& what) {
    fail(name, what, GetLastError());
  }

  [[noreturn]] static void fail(const std::string& name, const std::string& what,
                                DWORD error) {
    throw HostFailure("Datei " + name + " " + what + ": " + systemReason(error));
  }

  win32::KeyInput keys_;
  win32::ConsoleOutput output_;
  HANDLE errorOutput_;
  bool errorIsConsole_ = false;
  std::map<FileId, OpenFile> files_;
  FileId nextId_ = 1;
};

}  // namespace

std::unique_ptr<HostServices> makePlatformHost(int /*argc*/, char** /*argv*/) {
  // The command tail comes from GetCommandLine: argv has lost its quoting.
  return std::make_unique<Win32Host>();
}

}  // namespace wochlauf
