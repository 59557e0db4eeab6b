// The Windows host's view of this machine (host/machine_view.h): cmd.exe's
// current drive and its directory per drive, followed without touching the
// process's own, and its search for a program: the current directory, then
// PATH, each name tried with the extensions of PATHEXT.
#include <windows.h>

#include <array>
#include <cwctype>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/ascii.h"
#include "host/machine_answers.h"
#include "host/machine_view.h"
#include "host/platform_host.h"
#include "host/win32/directory.h"
#include "host/win32/text.h"

namespace wochlauf {
namespace win32 {
namespace {

using Missing = MachineAnswer::Missing;

// Asks twice: the first call gives the size with the closing zero, the second the length without
// it. If the variable grew in between, the second returns a larger size and the result is empty.
// An unset variable and an empty one look the same to the caller.
std::wstring environment(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
  value.resize(length < size ? length : 0);
  return value;
}

bool isDirectoryAt(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool isFileAt(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

wchar_t upper(wchar_t c) { return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c))); }

wchar_t driveLetterOf(const std::wstring& path) {
  return path.size() >= 2 && path[1] == L':' ? upper(path[0]) : L'\0';
}

// Adds the backslash only where `dir` lacks it: "C:\" and "da" give "C:\da", not "C:\\da".
std::wstring joined(const std::wstring& dir, const std::wstring& name) {
  return !dir.empty() && dir.back() == L'\\' ? dir + name : dir + L"\\" + name;
}

// The semicolon added to `list` closes the last part, so the loop needs no step after it. Empty
// parts are dropped and quotes removed: `C:\a;;"C:\b c"` gives C:\a and C:\b c. A semicolon inside
// quotes still splits.
std::vector<std::wstring> splitList(const std::wstring& list) {
  std::vector<std::wstring> parts;
  std::wstring part;
  for (wchar_t c : list + L";") {
    if (c == L';') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else if (c != L'"') {
      part.push_back(c);
    }
  }
  return parts;
}

// cmd.exe's own commands: it starts no program for them.
bool builtIn(std::string word) {
  // The size must match the number of words: too large a number would leave empty entries at the
  // end, which compile and equal an empty word.
  static constexpr std::array<std::string_view, 42> kWords = {
      "ASSOC", "BREAK", "CALL",  "CD",     "CHDIR",    "CLS",   "COLOR", "COPY",  "DATE",
      "DEL",   "DIR",   "ECHO",  "ENDLOCAL", "ERASE",  "EXIT",  "FOR",   "FTYPE", "GOTO",
      "IF",    "MD",    "MKDIR", "MKLINK", "MOVE",     "PATH",  "PAUSE", "POPD",  "PROMPT",
      "PUSHD", "RD",    "REM",   "REN",    "RENAME",   "RMDIR", "SET",   "SETLOCAL",
      "SHIFT", "START", "TIME",  "TITLE",  "TYPE",     "VER",   "VOL"};
  for (char& c : word) c = toUpperAscii(c);
  for (std::string_view known : kWords)
    if (word == known) return true;
  // The text after "echo." belongs to the same word, as in "echo.hallo", so only its start is
  // compared.
  return word == "VERIFY" || word.rfind("ECHO.", 0) == 0;
}

// cmd.exe's current drive and the directory current on each drive it
// visited.
struct DriveState {
  wchar_t drive = L'C';
  // Keyed by the upper-case letter; a drive without an entry is looked up by directoryOf().
  std::map<wchar_t, std::wstring> directories;
};

class Win32View final : public RememberingView<Win32View, DriveState> {
 public:
  explicit Win32View(Answers& answers) : RememberingView(answers) {
    const std::wstring current = currentDirectoryPath();
    drive_ = driveLetterOf(current);
    if (drive_ != L'\0') directories_[drive_] = current;
    // Called last, when drive_ and directories_ already hold the starting state.
    started();
  }

  std::string currentDirectory() override { return toOem(directoryOf(drive_)); }

 private:
  friend RememberingView;
  // The paths as Windows spells them: no code page folds two into one.
  std::string stateKey() const {
    // The current drive, then a zero, letter and path for each entry. No Windows path holds a
    // zero, so entries cannot run together, and the map's order makes the key independent of the
    // order of visits. On C: with only C:\da visited that is 1 + 1 + 1 + 5 = 8 characters, 16
    // bytes. The bytes contain zeros, so the key must be handled by its size, not as a C string.
    std::wstring state(1, drive_);
    for (const auto& [drive, path] : directories_) state += L'\0' + std::wstring(1, drive) + path;
    return std::string(reinterpret_cast<const char*>(state.data()), state.size() * sizeof(wchar_t));
  }
  DriveState state() const { return {drive_, directories_}; }
  void restore(const DriveState& kept) {
    drive_ = kept.drive;
    directories_ = kept.directories;
  }

  // Only the two kinds of change handled here move the view's state, and only when they succeed; a
  // program search leaves it alone.
  MachineAnswer asked(const std::string& commandLine) {
    using Kind = DirectoryCommand::Kind;
    const DirectoryCommand command = parseDirectoryCommand(commandLine);
    if (command.kind == Kind::SelectDrive) return selectDrive(command.drive);
    if (command.kind == Kind::ChangeDirectory)
      return changeDirectory(command.path, command.selectsDrive);
    // Any other change the host does not carry out fails as the run's does;
    // it names nothing that is missing.
    if (command.kind != Kind::PassOn) return {CommandOutcome::ChangeFailed, Missing::Nothing, {}};
    return program(commandLine);
  }

  // First what this view recorded, then rememberedDirectory(), last the drive's root. The view's
  // own entry must win, or its earlier changes would be forgotten.
  std::wstring directoryOf(wchar_t drive) const {
    const auto it = directories_.find(drive);
    if (it != directories_.end()) return it->second;
    const std::wstring remembered = rememberedDirectory(drive);
    return remembered.empty() ? std::wstring{drive, L':', L'\\'} : remembered;
  }

  // A path as GetFullPathName would take it in this view's state: made
  // absolute here, so the process's own directory plays no part.
  std::wstring absolute(const std::wstring& path) const {
    // Two leading separators mean a network path, which is complete already. This must come before
    // the test for one leading separator, which would put a drive in front.
    if (path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') &&
        (path[1] == L'\\' || path[1] == L'/'))
      return path;
    if (path.size() >= 2 && path[1] == L':') {
      if (path.size() > 2 && (path[2] == L'\\' || path[2] == L'/')) return path;
      // "D:da" is relative to the directory current on D:, whichever drive is selected: with D:\x
      // there it becomes D:\x\da.
      return joined(directoryOf(upper(path[0])), path.substr(2));
    }
    if (!path.empty() && (path[0] == L'\\' || path[0] == L'/'))
      return std::wstring{drive_, L':'} + path;
    // Dots are not resolved here: "..", seen from C:\da, becomes C:\da\.. and is left to the calls
    // that take the path.
    return joined(directoryOf(drive_), path);
  }

  MachineAnswer selectDrive(char letter) {
    const wchar_t drive = static_cast<wchar_t>(toUpperAscii(letter));
    if (drive == drive_) return {};
    const std::wstring remembered = directoryOf(drive);
    const std::wstring root{drive, L':', L'\\'};
    // The directory kept for a drive may have been removed since; the root then takes its place.
    // The change fails only if the root is not there either.
    const std::wstring target = isDirectoryAt(remembered) ? remembered : root;
    if (!isDirectoryAt(target))
      return {CommandOutcome::ChangeFailed, Missing::Drive, std::string{letter, ':'}};
    drive_ = drive;
    directories_[drive] = target;
    return {};
  }

  MachineAnswer changeDirectory(const std::string& path, bool selectsDrive) {
    std::wstring full;
    if (directoryAt(absolute(expandedPath(path)), full) != 0) {
      // Tells a missing drive from a missing directory: if the root of the drive is not there, the
      // drive is reported, otherwise the path as the command gave it. `full` may still be empty
      // after a failure, so the letter then comes from the path asked for.
      const wchar_t drive = driveLetterOf(full.empty() ? absolute(expandedPath(path)) : full);
      if (drive != L'\0' && !isDirectoryAt(std::wstring{drive, L':', L'\\'}))
        return {CommandOutcome::ChangeFailed, Missing::Drive,
                std::string{static_cast<char>(drive), ':'}};
      return {CommandOutcome::ChangeFailed, Missing::Directory, path};
    }
    const wchar_t target = driveLetterOf(full);
    directories_[target] = full;
    // Without selectsDrive, a change on another drive only updates that drive's entry: on C:,
    // D:\da is recorded for D: and C: stays current.
    if (target == drive_ || selectsDrive) drive_ = target;
    return {};
  }

  // The first word by cmd.exe's search. Words whose meaning only cmd.exe
  // knows (variables, separators, redirections) are left alone.
  MachineAnswer program(const std::string& text) const {
    const std::string_view line = trimSpacesAndTabs(text);
    // The default answer names nothing missing, so a line that cannot be judged here is never
    // reported.
    if (line.empty() || line.find_first_of("%!&|<>^()") != std::string_view::npos) return {};
    std::string word;
    if (line.front() == '"') {
      const std::size_t close = line.find('"', 1);
      if (close == std::string_view::npos) return {};
      word = std::string(line.substr(1, close - 1));
    } else {
      word = std::string(line.substr(0, line.find_first_of(" \t")));
    }
    // Goes round again with the rest of the line, so "call fehlt.bat" reports fehlt.bat. A bare
    // "call" has no rest and falls through to builtIn().
    if (word.size() == 4 && lowerAscii(word) == "call" && line.size() > 4)
      return program(std::string(line.substr(4)));  // a batch file is looked for as any program
    if (word.empty() || word.find_first_of(",;=+") != std::string::npos || builtIn(word))
      return {};
    // A missing program still counts as Ran; ChangeFailed is kept for changes of directory or
    // drive.
    return found(fromOem(word)) ? MachineAnswer{} : MachineAnswer{CommandOutcome::Ran,
                                                                  Missing::Program, word};
  }

  bool found(const std::wstring& word) const {
    std::wstring extensions = environment(L"PATHEXT");
    if (extensions.empty()) extensions = L".COM;.EXE;.BAT;.CMD";
    const std::size_t name = word.find_last_of(L"\\/:");
    // Only a dot after the last separator counts: "a.b\prog" has no extension.
    const bool hasExtension =
        word.find(L'.', name == std::wstring::npos ? 0 : name + 1) != std::wstring::npos;
    auto tried = [&](const std::wstring& base) {
      // A name without an extension is not tried bare, so a file called just "prog" is not found.
      // A name with one is tried as it stands first, then with each extension added.
      if (hasExtension && isFileAt(base)) return true;
      for (const std::wstring& extension : splitList(extensions))
        if (isFileAt(base + extension)) return true;
      return false;
    };
    // A word with a path in it is looked for in that one place, never along PATH.
    if (word.find_first_of(L"\\/:") != std::wstring::npos) return tried(absolute(word));
    if (tried(joined(directoryOf(drive_), word))) return true;
    // A relative entry of PATH is taken from the view's directory, not the process's.
    for (const std::wstring& dir : splitList(environment(L"PATH")))
      if (tried(joined(absolute(dir), word))) return true;
    return false;
  }

  wchar_t drive_ = L'C';
  std::map<wchar_t, std::wstring> directories_;
};

class Win32Machine final : public HostMachine {
 public:
  std::unique_ptr<MachineView> viewFromStart() override {
    return std::make_unique<Win32View>(answers_);
  }

 private:
  // Each view is built on a reference to these answers, so the machine must outlive its views.
  MachineAnswers<DriveState> answers_;
};

}  // namespace
}  // namespace win32

std::unique_ptr<HostMachine> makePlatformMachine() {
  return std::make_unique<win32::Win32Machine>();
}

}  // namespace wochlauf
