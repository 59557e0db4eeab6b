// Drive and directory changes. cmd.exe runs each command in a child process,
// so a "cd" there would be lost when the child ends; the host carries out the
// plain drive designation and "cd"/"chdir" with a path itself, the way cmd.exe
// does: one current directory per drive, kept for the drives that are not
// current in the "=X:" environment variables (which children inherit and
// GetFullPathName consults for "X:relative").
#pragma once

#include <string>
#include <string_view>

namespace wochlauf::win32 {

struct DirectoryCommand {
  enum class Kind {
    PassOn,           // anything else: cmd.exe runs it
    SelectDrive,      // "X:"
    ChangeDirectory,  // "cd PATH", "chdir PATH", "cd /d PATH"
    Refused,          // a change the host does not carry out: see `reason`
  };
  Kind kind = Kind::PassOn;
  char drive = 0;             // SelectDrive: the upper-case drive letter
  std::string path;           // ChangeDirectory: quotes and outer blanks removed
  bool selectsDrive = false;  // ChangeDirectory with "/d"
  std::string reason;         // Refused: the message, for the error output
};

// Which of the forms above `text` is. "cd" alone and "cd X:" only show a
// directory: cmd.exe shows it. A drive or directory change in a form the host
// does not carry out (separators, redirection or the escape outside double
// quotes, a switch other than /d, text after a drive) is Refused: cmd.exe
// would make it in a child of its own, lost when the child ends.
DirectoryCommand parseDirectoryCommand(std::string_view text);

// Carry out a parsed command on the process's current directory. Each gives 0
// or the Windows error that cmd.exe would report; nothing changes on error.
unsigned long selectDrive(char drive);
unsigned long changeDirectory(const std::string& path, bool selectsDrive);

// The steps of changeDirectory, for a caller that works out the path from a
// state of its own: the path with its environment variables expanded, and
// the full path of `wanted` with the error entering it would give (0: none).
// Only a relative `wanted` depends on the process's current directory.
std::wstring expandedPath(const std::string& path);
// The directory kept for a drive that is not current ("" when none), and
// the process's current directory, both as Windows gives them.
std::wstring rememberedDirectory(wchar_t drive);
std::wstring currentDirectoryPath();
unsigned long directoryAt(const std::wstring& wanted, std::wstring& full);

// The process's current directory, "C:\WORK" style, in the OEM code page.
std::string currentDirectoryText();

}  // namespace wochlauf::win32
