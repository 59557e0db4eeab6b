// The Windows view of this machine against a real directory tree: the same
// changes fail and succeed as cmd.exe's would, the process's own directory
// never moves, and programs are looked for along PATH with PATHEXT.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "host/platform_host.h"
#include "host/win32/text.h"
#include "support/views_in_step.h"

namespace wochlauf::win32 {
namespace {

using Missing = MachineAnswer::Missing;

std::wstring currentWide() {
  wchar_t buffer[MAX_PATH];
  const DWORD length = GetCurrentDirectoryW(MAX_PATH, buffer);
  return std::wstring(buffer, length);
}

// Bit 0 of the mask stands for A:, so Q: is bit 16. Returns 0 if every letter from Q to Y is
// taken; callers then leave out their check of a missing drive.
char absentDrive() {
  const DWORD drives = GetLogicalDrives();
  for (char d = 'Q'; d <= 'Y'; ++d)
    if ((drives & (1u << (d - 'A'))) == 0) return d;
  return 0;
}

TEST(Win32MachineView, FollowsTheRunsChangesWithoutMovingTheProcess) {
  wchar_t buffer[MAX_PATH];
  GetTempPathW(MAX_PATH, buffer);
  const std::wstring saved = currentWide();
  // The process id keeps test runs going on at the same time out of each other's directory.
  std::wstring root = std::wstring(buffer) + L"wochlauf_view_" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(root.c_str(), nullptr);
  CreateDirectoryW((root + L"\\da").c_str(), nullptr);
  // An empty file will do: the search asks only whether a file of that name exists and does not
  // open it.
  HANDLE file = CreateFileW((root + L"\\da\\prog.exe").c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  CloseHandle(file);
  ASSERT_TRUE(SetCurrentDirectoryW(root.c_str()));
  // The temporary path may be spelled differently from what the system reports. The view starts
  // from the reported one, so the expected directories must be built from it too.
  root = currentWide();  // as the system spells it
  const std::string here = toOem(root);

  const auto machine = makePlatformMachine();
  // Made only after the process has entered the scratch directory, since the view takes its start
  // from there.
  auto view = machine->viewFromStart();
  // One view goes through these in order, so each line starts where the one before left it: "prog"
  // is found only because "cd da" came first. `after` is the full directory expected then,
  // unchanged where a change fails.
  const struct {
    std::string line;
    Missing missing;
    std::string after;
  } cases[] = {
      {"cd " + here + "\\fehlt", Missing::Directory, here},
      {"cd fehlt", Missing::Directory, here},
      {"cd da", Missing::Nothing, here + "\\da"},
      {"prog", Missing::Nothing, here + "\\da"},
      {"prog.exe /x", Missing::Nothing, here + "\\da"},
      {"keinprogramm_xyz 1", Missing::Program, here + "\\da"},
      {"call fehlt.bat", Missing::Program, here + "\\da"},
      {"echo hallo", Missing::Nothing, here + "\\da"},
      {"%WINDIR%\\x.exe", Missing::Nothing, here + "\\da"},
      {"cd ..", Missing::Nothing, here},
  };
  for (const auto& c : cases) {
    const MachineAnswer answer = view->look(c.line);
    EXPECT_EQ(static_cast<int>(answer.missing), static_cast<int>(c.missing)) << c.line;
    // ChangeFailed goes with a missing directory or drive and with nothing else; a missing program
    // must not give it.
    EXPECT_EQ(answer.outcome == CommandOutcome::ChangeFailed,
              c.missing == Missing::Directory || c.missing == Missing::Drive)
        << c.line;
    EXPECT_EQ(view->currentDirectory(), c.after) << c.line;
  }
  if (const char drive = absentDrive(); drive != 0) {
    const MachineAnswer answer = view->look(std::string{drive, ':'});
    EXPECT_EQ(static_cast<int>(answer.missing), static_cast<int>(Missing::Drive));
    EXPECT_EQ(answer.name, (std::string{drive, ':'}));
  }
  EXPECT_EQ(currentWide(), root) << "the view moved the process";

  // Windows does not remove a directory that is a process's current one, so the process leaves
  // first. RemoveDirectoryW takes only empty directories, hence the file, then da, then the root.
  SetCurrentDirectoryW(saved.c_str());
  DeleteFileW((root + L"\\da\\prog.exe").c_str());
  RemoveDirectoryW((root + L"\\da").c_str());
  RemoveDirectoryW(root.c_str());
}

// What the machine kept for one view holds for every other, the changes of
// directory and drive included: in the system's own directories, which
// every Windows has.
TEST(Win32MachineView, LaterViewsMeetWhatTheFirstMet) {
  wchar_t buffer[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH);
  ASSERT_GT(length, 0u);
  const std::string windows = toOem(std::wstring(buffer, length));
  // The same unknown program is asked for in the Windows directory and again in system32, so one
  // line meets two states. "cd fehlt" fails and leaves the view in system32, and "cd system32\.."
  // ends where it began. After "cd \" the last "cmd" is looked for from the root of the drive.
  std::vector<std::string> lines = {"cd " + windows,  "keinprogramm_xyz --lange 1",
                                    "cd system32",    "cmd /c rem",
                                    "cd fehlt",       "keinprogramm_xyz --lange 1",
                                    "cd ..",          "cmd.exe",
                                    "cd system32\\..", "cd \\",
                                    "cmd"};
  if (const char drive = absentDrive(); drive != 0) lines.push_back(std::string{drive, ':'});
  const auto machine = makePlatformMachine();
  wochlauf::testing::expectLaterViewsMeetWhatTheFirstMet(*machine, lines);
}

}  // namespace
}  // namespace wochlauf::win32
