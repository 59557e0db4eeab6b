/*
 * Runs FileTable against real files in a throwaway directory made current for each fixture test,
 * since the table works with plain names. Two tables in one process play two runs, and raw
 * CreateFileA handles play foreign programs that hold the log. The tests set up bytes on disk,
 * drive the table, then read the bytes back past it, so what counts is the file's content and not
 * the table's own view. The last test needs no directory and checks only the wording for system
 * error codes.
 */
#include "host/win32/files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace wochlauf::win32 {
namespace {

using namespace std::chrono_literals;

// A scratch directory that is current for the test.
class Win32FilesTest : public ::testing::Test {
 protected:
  // The process id in the name keeps test processes running side by side apart. A directory that
  // already exists is simply reused, but the test stops if it can't be entered, before it writes
  // into whatever directory was current.
  void SetUp() override {
    char buffer[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, buffer);
    saved_ = buffer;
    GetTempPathA(MAX_PATH, buffer);
    directory_ = std::string(buffer) + "wochlauf_files_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(directory_.c_str(), nullptr);
    ASSERT_TRUE(SetCurrentDirectoryA(directory_.c_str()));
  }
  // Order matters: files go first because RemoveDirectoryA takes only empty directories, and the
  // old directory is restored before the last removal because Windows won't delete a current one.
  // Attributes are reset since DeleteFileA refuses read-only files. Names a test didn't create
  // just fail unnoticed; a test that uses a new name must add it here.
  void TearDown() override {
    for (const char* name : {"WOCHLAUF.LOG", "WOCHLAUF.PRG", "wochlauf.dum", "weg"}) {
      SetFileAttributesA(name, FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(name);
    }
    RemoveDirectoryA("verzeichnis");
    RemoveDirectoryA("wochlauf.dum");
    SetCurrentDirectoryA(saved_.c_str());
    RemoveDirectoryA(directory_.c_str());
  }
  // Replaces the whole file. The stream is a temporary, so it is flushed and closed by the end of
  // the statement and holds no handle that could disturb a table.
  static void put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  // Binary mode matters: in text mode the runtime would stop at a 0x1a byte and fold line ends,
  // hiding what these tests compare.
  static std::string contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // True for directories as well, which the scratch test relies on.
  static bool exists(const std::string& name) {
    return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  std::string saved_;
  std::string directory_;
};

TEST_F(Win32FilesTest, TwoTablesAppendingToOneLogLoseNoLine) {
  put("WOCHLAUF.LOG", "alt\x1a" "Text\r\n");
  FileTable first, second;
  const FileId a = first.openForAppending("WOCHLAUF.LOG");
  const FileId b = second.openForAppending("WOCHLAUF.LOG");
  // The writes alternate so that each table has to find an end the other has just moved; an offset
  // kept from opening would put b1 on top of a1.
  first.write(a, "a1\r\n");
  second.write(b, "b1\r\n");
  first.write(a, "a2\r\n");
  second.write(b, "b2\r\n");
  // Text after the mark is never written over; each line goes to the end.
  EXPECT_EQ(contents("WOCHLAUF.LOG"), "alt\x1a" "Text\r\na1\r\nb1\r\na2\r\nb2\r\n");
}

TEST_F(Win32FilesTest, AHeldLogIsWaitedForAWhileAndThenGivenUp) {
  put("WOCHLAUF.LOG", "alt\r\n");
  const std::string inUse = "Die Datei WOCHLAUF.LOG kann nicht {} werden: Die Datei wird von "
                            "einem anderen Prozess benutzt";
  auto failure = [&](const char* done) {
    std::string text = inUse;
    return text.replace(text.find("{}"), 2, done);
  };
  std::vector<std::string> notices;
  // Zero patience for both scratch file and log makes each conflict fail at once instead of after
  // the default wait.
  FileTable files(0s, [&](const std::string& text) { notices.push_back(text); }, 0s);
  // A viewer that shares the log for reading only.
  HANDLE viewer = CreateFileA("WOCHLAUF.LOG", GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
  try {
    files.openForAppending("WOCHLAUF.LOG");
    ADD_FAILURE() << "opened beside a viewer that shares no writing";
  } catch (const HostFailure& error) {
    EXPECT_EQ(error.what(), failure("zum Schreiben geoeffnet"));
  }
  CloseHandle(viewer);

  // Another process that holds the lock of the log's lines.
  HANDLE other = CreateFileA("WOCHLAUF.LOG", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  // Offset stays 0, so the locked byte lies at 0x7fffffff00000000, far beyond the text; Windows
  // allows locks past the end of a file. The write below collides only while FileTable's own lock
  // covers this byte, so the two must change together.
  OVERLAPPED at{};
  at.OffsetHigh = 0x7fffffff;
  ASSERT_TRUE(LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at));
  // Opening succeeds because the other handle shares writing; a byte lock hinders only the write.
  const FileId log = files.openForAppending("WOCHLAUF.LOG");
  try {
    files.write(log, "neu\r\n");
    ADD_FAILURE() << "written under another's lock";
  } catch (const HostFailure& error) {
    EXPECT_EQ(error.what(), failure("beschrieben"));
  }
  UnlockFileEx(other, 0, 1, 0, &at);
  EXPECT_TRUE(notices.empty()) << "a wait that never began was announced";
  CloseHandle(other);
  // The handle from before the failure is used again, and a single "neu" in the result shows that
  // the refused write left nothing behind.
  files.write(log, "neu\r\n");
  EXPECT_EQ(contents("WOCHLAUF.LOG"), "alt\r\nneu\r\n");
}

TEST_F(Win32FilesTest, TheFirstLineOfARunBeginsOnALineOfItsOwn) {
  // Inside a line, CR LF goes in first, even when a 0x1a stands earlier in the text. After a
  // finished line nothing is added. A 0x1a as the very last byte is overwritten, so "neu" follows
  // "alt" directly.
  const struct {
    std::string before;
    std::string after;
  } cases[] = {
      {"12-24-2026 17:2", "12-24-2026 17:2\r\nneu\r\n"},
      {"xxx\x1a" "KEEP", "xxx\x1a" "KEEP\r\nneu\r\n"},
      {"alt\r\n", "alt\r\nneu\r\n"},
      {"alt\x1a", "altneu\r\n"},
  };
  for (const auto& c : cases) {
    put("WOCHLAUF.LOG", c.before);
    // A fresh table per case, because the special placing applies only to the first write after an
    // opening.
    FileTable files;
    files.write(files.openForAppending("WOCHLAUF.LOG"), "neu\r\n");
    files.closeAll();
    EXPECT_EQ(contents("WOCHLAUF.LOG"), c.after) << c.before;
  }
}

TEST_F(Win32FilesTest, StatusTellsKindAndLengthAndCreatesNothing) {
  put("WOCHLAUF.PRG", "Mo 1 x\r\n");
  ASSERT_TRUE(CreateDirectoryA("verzeichnis", nullptr));
  FileTable files;
  EXPECT_EQ(files.status("fehlt").kind, FileKind::Missing);
  EXPECT_FALSE(exists("fehlt"));
  EXPECT_EQ(files.status("WOCHLAUF.PRG").kind, FileKind::Regular);
  // Six characters and CR LF make 8 bytes.
  EXPECT_EQ(files.status("WOCHLAUF.PRG").length, 8u);
  EXPECT_EQ(files.status("verzeichnis").kind, FileKind::Directory);
  try {
    files.openForReading("fehlt");
    FAIL() << "no failure";
  } catch (const HostFailure& failure) {
    EXPECT_STREQ(failure.what(), "Die Datei fehlt kann nicht geoeffnet werden: "
                                 "Datei oder Verzeichnis nicht vorhanden");
  }
}

TEST_F(Win32FilesTest, TheScratchFileIsTheRunsOwnWhileItLives) {
  // A stale one is replaced by an empty file of this run.
  put("wochlauf.dum", "Verzeichnis von Q:\\ALT\r\n");
  FileTable owner;
  ASSERT_TRUE(owner.claimScratch("wochlauf.dum"));
  EXPECT_EQ(contents("wochlauf.dum"), "");

  // The interpreter writes into it and the probe reads it; another run
  // neither takes it nor deletes it.
  put("wochlauf.dum", "Verzeichnis von C:\\\r\n");
  FileTable other(0s);
  EXPECT_FALSE(other.claimScratch("wochlauf.dum"));
  EXPECT_EQ(contents("wochlauf.dum"), "Verzeichnis von C:\\\r\n");
  owner.releaseScratch();
  EXPECT_FALSE(exists("wochlauf.dum"));
  EXPECT_TRUE(other.claimScratch("wochlauf.dum"));
  other.closeAll();
  EXPECT_FALSE(exists("wochlauf.dum"));

  // A directory under the name is left alone.
  ASSERT_TRUE(CreateDirectoryA("wochlauf.dum", nullptr));
  EXPECT_FALSE(owner.claimScratch("wochlauf.dum"));
  EXPECT_TRUE(exists("wochlauf.dum"));
}

TEST_F(Win32FilesTest, AScratchFileAnotherRunHoldsIsWaitedForItsPatienceWithoutAWord) {
  FileTable owner;
  ASSERT_TRUE(owner.claimScratch("wochlauf.dum"));
  std::vector<std::string> notices;
  // The owner lives in this same thread and never lets go, so the claim must use up its full two
  // seconds.
  FileTable other(2s, [&](const std::string& text) { notices.push_back(text); });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(other.claimScratch("wochlauf.dum"));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 2s);
  // Past the second after which a wait for the log is told.
  EXPECT_EQ(notices, std::vector<std::string>{});
  EXPECT_TRUE(exists("wochlauf.dum")) << "another run's scratch file was taken";
}

TEST(Win32Reasons, EveryCodeOfTheFileAndDirectoryOperationsHasAGermanReason) {
  const unsigned long codes[] = {
      ERROR_FILE_NOT_FOUND,    ERROR_PATH_NOT_FOUND,     ERROR_INVALID_DRIVE,
      ERROR_BAD_NETPATH,       ERROR_ACCESS_DENIED,      ERROR_WRITE_PROTECT,
      ERROR_DISK_FULL,         ERROR_HANDLE_DISK_FULL,   1295 /* quota */,
      ERROR_FILE_TOO_LARGE,    ERROR_DIRECTORY,          ERROR_CANT_RESOLVE_FILENAME,
      ERROR_TOO_MANY_OPEN_FILES, ERROR_CRC,              ERROR_READ_FAULT,
      ERROR_WRITE_FAULT,       ERROR_IO_DEVICE,          ERROR_BROKEN_PIPE,
      ERROR_NO_DATA,           ERROR_SHARING_VIOLATION,  ERROR_LOCK_VIOLATION,
      ERROR_USER_MAPPED_FILE,  ERROR_OPERATION_ABORTED,  ERROR_FILENAME_EXCED_RANGE,
      ERROR_BUFFER_OVERFLOW,   ERROR_INVALID_NAME,       ERROR_BAD_PATHNAME,
      ERROR_FILE_EXISTS,       ERROR_ALREADY_EXISTS,     ERROR_DIR_NOT_EMPTY,
      ERROR_NOT_ENOUGH_MEMORY, ERROR_OUTOFMEMORY,        ERROR_NETNAME_DELETED,
      ERROR_UNEXP_NET_ERR,     ERROR_BAD_NET_NAME,       ERROR_NOT_SUPPORTED,
      ERROR_INVALID_FUNCTION,  ERROR_ARITHMETIC_OVERFLOW, ERROR_NOT_READY,
      ERROR_NOT_SAME_DEVICE,   ERROR_TOO_MANY_LINKS,     ERROR_BAD_EXE_FORMAT,
      ERROR_INVALID_PARAMETER, ERROR_INVALID_HANDLE,
  };
  // Holds every shared reason, so a code that falls back to the system's words isn't found. The
  // loop needs FileReason to run without gaps from 0 to kLastFileReason.
  std::set<std::string> german;
  for (int i = 0; i <= static_cast<int>(kLastFileReason); ++i) {
    german.insert(std::string(reasonText(static_cast<FileReason>(i))));
  }
  for (const unsigned long code : codes) {
    EXPECT_EQ(german.count(reasonOf(code)), 1u) << code << ": " << reasonOf(code);
  }
  EXPECT_EQ(reasonOf(ERROR_FILENAME_EXCED_RANGE), "Der Name oder Pfad ist zu lang");
  // rfind with position 0 tests for a prefix only, as the rest is the system's own text.
  EXPECT_EQ(reasonOf(ERROR_CANCELLED).rfind("Systemfehler 1223", 0), 0u) << reasonOf(ERROR_CANCELLED);
}

}  // namespace
}  // namespace wochlauf::win32
