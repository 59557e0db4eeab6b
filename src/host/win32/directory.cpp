/*
 * Moves the process between drives and directories and reads back where it stands, keeping one
 * directory per drive in the "=X:" environment variables. A path arrives as OEM text, is widened
 * and expanded, then made absolute and checked by directoryAt, before changeDirectory either notes
 * it for another drive or enters it. Whatever really moves the process goes through enter, which
 * also updates the variable of the drive it lands on. The shared state is the process's own
 * current directory and environment, so it affects every thread.
 */
#include "host/win32/directory.h"

#include <windows.h>

#include "host/ascii.h"
#include "host/win32/text.h"

namespace wochlauf::win32 {

namespace {

std::wstring environmentValue(const std::wstring& name) {
  // The first call gives the size with the terminating null, the second the length without it. A
  // length not below size means the value grew in between; the result is then empty, as for an
  // unset variable.
  const DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(name.c_str(), value.data(), size);
  value.resize(length < size ? length : 0);
  return value;
}

std::wstring driveVariable(wchar_t drive) {
  // Clearing bit 0x20 makes the letter upper case: 'd' (0x64) becomes 'D' (0x44), which gives
  // "=D:".
  return std::wstring{L'=', static_cast<wchar_t>(drive & ~0x20), L':'};
}

std::wstring currentDirectoryWide() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  std::wstring directory(size, L'\0');
  const DWORD length = GetCurrentDirectoryW(size, directory.data());
  directory.resize(length < size ? length : 0);
  return directory;
}

wchar_t driveOf(const std::wstring& path) {
  // The test against 0x80 must come before the narrowing casts: U+0143 would otherwise lose its
  // high byte and pass as 'C' (0x43). A path without a drive letter, such as a UNC path, gives
  // null.
  return path.size() >= 2 && path[1] == L':' && path[0] < 0x80 &&
                 isAsciiLetter(static_cast<char>(path[0]))
             ? static_cast<wchar_t>(toUpperAscii(static_cast<char>(path[0])))
             : L'\0';
}

// cmd.exe notes the directory of the drive it leaves, so that "X:" later
// returns to it.
void rememberCurrentDirectory() {
  const std::wstring current = currentDirectoryWide();
  const wchar_t drive = driveOf(current);
  if (drive != L'\0') SetEnvironmentVariableW(driveVariable(drive).c_str(), current.c_str());
}

unsigned long enter(const std::wstring& directory) {
  if (!SetCurrentDirectoryW(directory.c_str())) return GetLastError();
  // Asked back after the change, so that the variable holds the directory as Windows reports it
  // and not as the caller spelled it.
  const std::wstring now = currentDirectoryWide();
  const wchar_t drive = driveOf(now);
  if (drive != L'\0') SetEnvironmentVariableW(driveVariable(drive).c_str(), now.c_str());
  return 0;
}

std::wstring expanded(const std::wstring& text) {
  const DWORD size = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
  if (size == 0) return text;
  std::wstring result(size, L'\0');
  const DWORD length = ExpandEnvironmentStringsW(text.c_str(), result.data(), size);
  if (length == 0 || length > size) return text;
  // The count includes the terminating null: "C:\X" is reported as 5 and cut to 4 characters.
  result.resize(length - 1);
  return result;
}

}  // namespace

unsigned long selectDrive(char drive) {
  const wchar_t letter = static_cast<wchar_t>(toUpperAscii(drive));
  if (driveOf(currentDirectoryWide()) == letter) return 0;
  // Must precede enter: afterwards the directory of the drive being left can no longer be asked
  // for.
  rememberCurrentDirectory();
  const std::wstring remembered = environmentValue(driveVariable(letter));
  if (!remembered.empty() && enter(remembered) == 0) return 0;
  // A remembered directory that has gone away leaves the drive's root.
  if (enter(std::wstring{letter, L':', L'\\'}) == 0) return 0;
  return ERROR_INVALID_DRIVE;
}

std::wstring rememberedDirectory(wchar_t drive) {
  return environmentValue(driveVariable(drive));
}

std::wstring currentDirectoryPath() { return currentDirectoryWide(); }

std::wstring expandedPath(const std::string& path) { return expanded(fromOem(path)); }

unsigned long directoryAt(const std::wstring& wanted, std::wstring& full) {
  const DWORD size = GetFullPathNameW(wanted.c_str(), 0, nullptr, nullptr);
  if (size == 0) return GetLastError();
  full.assign(size, L'\0');
  const DWORD length = GetFullPathNameW(wanted.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return ERROR_PATH_NOT_FOUND;
  full.resize(length);
  // GetFullPathName keeps a trailing backslash ("C:\WORK\"); cmd.exe shows
  // the directory without it, except for a root.
  if (full.size() > 3 && full.back() == L'\\') full.pop_back();

  const DWORD attributes = GetFileAttributesW(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // A missing last component is reported as a missing path, so "cd nowhere" gives the same error
    // whichever part of the path is absent.
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ERROR_DIRECTORY;
  return 0;
}

unsigned long changeDirectory(const std::string& path, bool selectsDrive) {
  std::wstring full;
  if (const unsigned long error = directoryAt(expandedPath(path), full); error != 0) return error;

  // Null for a UNC path, which therefore skips the branch below and is entered with or without /d.
  const wchar_t target = driveOf(full);
  const wchar_t current = driveOf(currentDirectoryWide());
  if (target != L'\0' && target != current && !selectsDrive) {
    // "cd D:\X" while on C: changes D:'s directory only.
    SetEnvironmentVariableW(driveVariable(target).c_str(), full.c_str());
    return 0;
  }
  if (target != current) rememberCurrentDirectory();
  return enter(full);
}

std::string currentDirectoryText() { return toOem(currentDirectoryWide()); }

}  // namespace wochlauf::win32
