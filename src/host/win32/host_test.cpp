#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "host/platform_host.h"

namespace wochlauf {
namespace {

// The real host in a scratch directory that is current for the test.
class Win32HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char buffer[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, buffer);
    saved_ = buffer;
    GetTempPathA(MAX_PATH, buffer);
    directory_ = std::string(buffer) + "wochlauf_host_" + std::to_string(GetCurrentProcessId());
    removeTree(directory_);
    ASSERT_TRUE(CreateDirectoryA(directory_.c_str(), nullptr));
    ASSERT_TRUE(SetCurrentDirectoryA(directory_.c_str()));
    host_ = makePlatformHost(0, nullptr);
    directory_ = host_->currentDirectory();
  }

  void TearDown() override {
    host_.reset();
    SetCurrentDirectoryA(saved_.c_str());
    removeTree(directory_);
  }

  // What the tests left behind, so the directory can go.
  static void removeTree(const std::string& path) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        const std::string inner = path + "\\" + name;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
          removeTree(inner);
        } else {
          SetFileAttributesA(inner.c_str(), FILE_ATTRIBUTE_NORMAL);
          DeleteFileA(inner.c_str());
        }
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    RemoveDirectoryA(path.c_str());
  }

  static void put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static bool exists(const std::string& name) {
    return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  std::string readAll(FileId file) {
    std::string text;
    char buffer[3];  // small, so that reading takes several calls
    for (std::size_t n; (n = host_->readBytes(file, buffer, sizeof buffer)) > 0;) {
      text.append(buffer, n);
    }
    return text;
  }

  std::string saved_;
  std::string directory_;
  std::unique_ptr<HostServices> host_;
};

TEST_F(Win32HostTest, AppendingStartsAtTheEndMarkAndKeepsWhatFollows) {
  put("WOCHLAUF.LOG", "alt\r\n\x1a\x1a\x1a\x1a\x1a\x1a\x1a");
  const FileId log = host_->openForAppending("WOCHLAUF.LOG");
  host_->writeBytes(log, "neu\r\n");
  // In the file at once, not only when it is closed.
  EXPECT_EQ(contents("WOCHLAUF.LOG"), "alt\r\nneu\r\n\x1a\x1a");
  host_->closeFile(log);

  // A mark further back than the last 128 bytes is text like any other;
  // the file ends inside a line, so the first line starts on a new one.
  put("OLD.LOG", "\x1a" + std::string(128, 'x'));
  const FileId old = host_->openForAppending("OLD.LOG");
  host_->writeBytes(old, "y");
  host_->closeFile(old);
  EXPECT_EQ(contents("OLD.LOG"), "\x1a" + std::string(128, 'x') + "\r\ny");

  const FileId fresh = host_->openForAppending("NEW.LOG");
  host_->writeBytes(fresh, "eins\r\n");
  host_->writeBytes(fresh, "zwei\r\n");
  host_->closeAllFiles();
  EXPECT_EQ(contents("NEW.LOG"), "eins\r\nzwei\r\n");
}

TEST_F(Win32HostTest, StatusCreatesNothingAndAWriteProtectedScheduleIsRead) {
  EXPECT_EQ(host_->fileStatus("WOCHLAUF.PRG").kind, FileKind::Missing);
  EXPECT_FALSE(exists("WOCHLAUF.PRG"));
  put("WOCHLAUF.PRG", "");
  EXPECT_EQ(host_->fileStatus("WOCHLAUF.PRG").kind, FileKind::Regular);
  host_->deleteFile("WOCHLAUF.PRG");
  EXPECT_FALSE(exists("WOCHLAUF.PRG"));

  put("WOCHLAUF.PRG", "Mo 1 x\r\nDi 2 y");
  ASSERT_TRUE(SetFileAttributesA("WOCHLAUF.PRG", FILE_ATTRIBUTE_READONLY));
  // The attribute alone does not stop an administrator (nor root under wine);
  // a handle that shares the file for reading only stops every writer.
  HANDLE guard = CreateFileA("WOCHLAUF.PRG", GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(guard, INVALID_HANDLE_VALUE);
  EXPECT_EQ(host_->fileStatus("WOCHLAUF.PRG").length, 14u);
  const FileId schedule = host_->openForReading("WOCHLAUF.PRG");
  EXPECT_EQ(readAll(schedule), "Mo 1 x\r\nDi 2 y");
  host_->closeFile(schedule);
  CloseHandle(guard);
}

TEST_F(Win32HostTest, FileFailuresNameTheFile) {
  try {
    host_->openForReading("FEHLT.PRG");
    FAIL() << "no failure";
  } catch (const HostFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find("FEHLT.PRG"), std::string::npos) << failure.what();
  }
  EXPECT_THROW(host_->deleteFile("FEHLT.PRG"), HostFailure);

  // An open file cannot be deleted; once all files are closed it can.
  const FileId log = host_->openForAppending("WOCHLAUF.LOG");
  EXPECT_THROW(host_->deleteFile("WOCHLAUF.LOG"), HostFailure);
  host_->closeAllFiles();
  host_->closeAllFiles();  // twice, as on an end after an early close
  EXPECT_NO_THROW(host_->deleteFile("WOCHLAUF.LOG"));
  EXPECT_THROW(host_->writeBytes(log, "x"), HostFailure);
}

TEST_F(Win32HostTest, CommandsRunInTheHostsCurrentDirectory) {
  ASSERT_TRUE(CreateDirectoryA("sub dir", nullptr));
  host_->runCommand("cd sub dir");
  EXPECT_EQ(host_->currentDirectory(), directory_ + "\\sub dir");
  // cmd.exe, started for a command, finds itself where the host is.
  host_->runCommand("cd >where.txt");
  EXPECT_EQ(contents("where.txt"), directory_ + "\\sub dir\r\n");
  host_->runCommand("cd \"" + directory_ + "\"");
  EXPECT_EQ(host_->currentDirectory(), directory_);

  host_->runCommand("dir >wochlauf.dum");
  EXPECT_NE(contents("wochlauf.dum").find(directory_), std::string::npos);

  // A batch file handed over with "call" gets its parameters.
  put("job.bat", "@echo %1 %2>job.txt\r\n");
  host_->runCommand("call job.bat eins zwei");
  EXPECT_EQ(contents("job.txt"), "eins zwei\r\n");

  // A failed change is cmd.exe's kind of message, not a failure of the run.
  EXPECT_NO_THROW(host_->runCommand("cd gibt es nicht"));
  EXPECT_EQ(host_->currentDirectory(), directory_);
}

TEST_F(Win32HostTest, TheInterpreterWritesItsListingIntoTheClaimedScratchFile) {
  ASSERT_TRUE(host_->claimScratchFile("wochlauf.dum"));
  host_->runCommand("dir >wochlauf.dum");
  const FileId listing = host_->openForReading("wochlauf.dum");
  EXPECT_NE(readAll(listing).find(directory_), std::string::npos);
  host_->closeFile(listing);
  host_->releaseScratchFile();
  EXPECT_FALSE(exists("wochlauf.dum"));
}

TEST_F(Win32HostTest, TellsWhetherADriveOrDirectoryChangeTookEffect) {
  ASSERT_TRUE(CreateDirectoryA("Tom & Jerry", nullptr));
  const DWORD drives = GetLogicalDrives();
  char missing = 0;
  for (char d = 'Y'; d >= 'D' && missing == 0; --d) {
    if ((drives & (1u << (d - 'A'))) == 0) missing = d;
  }
  ASSERT_NE(missing, 0);
  const std::string drive = directory_.substr(0, 2);
  const struct {
    std::string command;
    CommandOutcome outcome;
    std::string directoryAfter;
  } steps[] = {
      {"cd gibt es nicht", CommandOutcome::ChangeFailed, directory_},
      {std::string(1, missing) + ":", CommandOutcome::ChangeFailed, directory_},
      // In double quotes "&" is part of the name, not a second command.
      {"cd \"" + directory_ + "\\Tom & Jerry\"", CommandOutcome::Ran,
       directory_ + "\\Tom & Jerry"},
      {"cd " + drive + "\\", CommandOutcome::Ran, drive + "\\"},
      {drive, CommandOutcome::Ran, drive + "\\"},
      {"cd \"" + directory_ + "\"", CommandOutcome::Ran, directory_},
      {"echo nichts >nul", CommandOutcome::Ran, directory_},
      // A change the host does not make itself goes to no child cmd.exe,
      // whose change would be lost: it fails, and nothing of it runs.
      {"cd " + directory_ + "\\Tom&echo lief>ran.txt", CommandOutcome::ChangeFailed, directory_},
      {drive + "&echo lief>ran.txt", CommandOutcome::ChangeFailed, directory_},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(host_->runCommand(step.command), step.outcome) << step.command;
    EXPECT_EQ(host_->currentDirectory(), step.directoryAfter) << step.command;
  }
  EXPECT_FALSE(exists("ran.txt"));
}

TEST_F(Win32HostTest, AnInterpreterThatCannotStartIsAFailureNamingTheCommand) {
  char saved[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA("COMSPEC", saved, MAX_PATH);
  SetEnvironmentVariableA("COMSPEC", "C:\\gibt\\es\\nicht\\cmd.exe");
  std::string message;
  try {
    host_->runCommand("echo hallo");
  } catch (const HostFailure& failure) {
    message = failure.what();
  }
  SetEnvironmentVariableA("COMSPEC", length > 0 && length < MAX_PATH ? saved : nullptr);
  EXPECT_NE(message.find("\"echo hallo\""), std::string::npos) << message;
  EXPECT_NE(message.find("C:\\gibt\\es\\nicht\\cmd.exe"), std::string::npos) << message;
}

}  // namespace
}  // namespace wochlauf
