#include "host/win32/directory.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "host/win32/text.h"

namespace wochlauf::win32 {
namespace {

std::wstring variable(const wchar_t* name) {
  wchar_t value[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(value, length) : std::wstring();
}

// Real changes of the process's drives and directories, in a scratch
// directory tree; the directories and "=X:" variables are put back after.
class DirectoryChange : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t buffer[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, buffer);
    savedDirectory_ = buffer;
    GetTempPathW(MAX_PATH, buffer);
    root_ = std::wstring(buffer) + L"wochlauf_dir_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(root_.c_str(), nullptr);
    CreateDirectoryW((root_ + L"\\sub dir").c_str(), nullptr);
    CreateDirectoryW((root_ + L"\\sub dir\\deeper").c_str(), nullptr);
    ASSERT_TRUE(SetCurrentDirectoryW(root_.c_str()));
    root_ = toWide(currentDirectoryText());  // as the system spells it
    drive_ = static_cast<char>(root_[0]);
    otherDrive_ = findOtherDrive();
    for (char d : {drive_, otherDrive_}) {
      if (d != 0) saved_.emplace_back(d, variable(name(d).c_str()));
    }
  }

  void TearDown() override {
    SetCurrentDirectoryW(savedDirectory_.c_str());
    for (const auto& [d, value] : saved_) {
      SetEnvironmentVariableW(name(d).c_str(), value.empty() ? nullptr : value.c_str());
    }
    RemoveDirectoryW((root_ + L"\\sub dir\\deeper").c_str());
    RemoveDirectoryW((root_ + L"\\sub dir").c_str());
    RemoveDirectoryW(root_.c_str());
  }

  static std::wstring name(char d) { return {L'=', static_cast<wchar_t>(d), L':'}; }
  static std::wstring toWide(const std::string& oem) { return fromOem(oem); }
  std::string here(const std::wstring& rest = L"") { return toOem(root_ + rest); }

  // Another drive with a root directory: under wine C: and Z: both exist.
  char findOtherDrive() const {
    const DWORD drives = GetLogicalDrives();
    for (char d = 'C'; d <= 'Z'; ++d) {
      if (d == drive_ || (drives & (1u << (d - 'A'))) == 0) continue;
      const wchar_t root[] = {static_cast<wchar_t>(d), L':', L'\\', L'\0'};
      if (GetDriveTypeW(root) == DRIVE_FIXED) return d;
    }
    return 0;
  }

  std::wstring savedDirectory_;
  std::wstring root_;
  char drive_ = 0;
  char otherDrive_ = 0;
  std::vector<std::pair<char, std::wstring>> saved_;
};

TEST_F(DirectoryChange, CdFollowsRelativeAbsoluteAndQuotedPaths) {
  EXPECT_EQ(changeDirectory("sub dir", false), 0u);
  EXPECT_EQ(currentDirectoryText(), here(L"\\sub dir"));
  EXPECT_EQ(changeDirectory("deeper\\", false), 0u);
  EXPECT_EQ(currentDirectoryText(), here(L"\\sub dir\\deeper"));
  EXPECT_EQ(changeDirectory("..", false), 0u);
  EXPECT_EQ(currentDirectoryText(), here(L"\\sub dir"));
  // The path exactly as the core hands it over, from a quoted listing header.
  const DirectoryCommand quoted = parseDirectoryCommand("cd \"" + here() + "\"");
  EXPECT_EQ(changeDirectory(quoted.path, quoted.selectsDrive), 0u);
  EXPECT_EQ(currentDirectoryText(), here());
  // cmd.exe's own variable for the current drive follows, for its children.
  EXPECT_EQ(variable(name(drive_).c_str()), root_);
}

TEST_F(DirectoryChange, FailedChangesLeaveTheDirectoryAlone) {
  EXPECT_EQ(changeDirectory("no such dir", false), static_cast<unsigned long>(ERROR_PATH_NOT_FOUND));
  const DWORD drives = GetLogicalDrives();
  char missing = 0;
  for (char d = 'Y'; d >= 'D' && missing == 0; --d) {
    if ((drives & (1u << (d - 'A'))) == 0) missing = d;
  }
  ASSERT_NE(missing, 0);
  EXPECT_EQ(selectDrive(missing), static_cast<unsigned long>(ERROR_INVALID_DRIVE));
  EXPECT_EQ(currentDirectoryText(), here());
}

TEST_F(DirectoryChange, EachDriveKeepsItsOwnDirectory) {
  if (otherDrive_ == 0) GTEST_SKIP() << "needs a second drive";
  const std::string other(1, otherDrive_);
  const std::string mine(1, drive_);

  // "cd" to another drive's path changes that drive's directory only.
  ASSERT_EQ(selectDrive(otherDrive_), 0u);
  const std::string otherStart = currentDirectoryText();
  EXPECT_EQ(otherStart.substr(0, 2), other + ":");
  EXPECT_EQ(changeDirectory(here(L"\\sub dir"), false), 0u);
  EXPECT_EQ(currentDirectoryText(), otherStart);

  // Back on the first drive, that directory is current; the other drive
  // kept the one it had.
  EXPECT_EQ(selectDrive(drive_), 0u);
  EXPECT_EQ(currentDirectoryText(), here(L"\\sub dir"));
  EXPECT_EQ(selectDrive(static_cast<char>(otherDrive_ + ('a' - 'A'))), 0u);
  EXPECT_EQ(currentDirectoryText(), otherStart);

  // "X:relative" is relative to that drive's own directory.
  EXPECT_EQ(changeDirectory(mine + ":deeper", false), 0u);
  EXPECT_EQ(currentDirectoryText(), otherStart);
  EXPECT_EQ(selectDrive(drive_), 0u);
  EXPECT_EQ(currentDirectoryText(), here(L"\\sub dir\\deeper"));

  // "cd /d" changes the drive as well.
  EXPECT_EQ(changeDirectory(otherStart, true), 0u);
  EXPECT_EQ(currentDirectoryText(), otherStart);
}

}  // namespace
}  // namespace wochlauf::win32
