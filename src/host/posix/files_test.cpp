#include "host/posix/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/scratch_dir_posix.h"

namespace wochlauf::posix {
namespace {

using testing::ScratchDir;

// The HostFailure text of `action`, or "" when it did not throw.
template <typename Action>
std::string failureOf(Action action) {
  try {
    action();
  } catch (const HostFailure& failure) {
    return failure.what();
  }
  return "";
}

TEST(FileTable, AppendingStartsAtTheFirstMarkOfTheTailAndNeverTruncates) {
  ScratchDir dir;
  const std::string far(200, 'f');
  const struct {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"absent", "", "NEW"},
      {"no mark", "old\r\n", "old\r\nNEW"},
      {"mark at the end", "old\r\n\x1a", "old\r\nNEW"},
      {"first of two marks", "old\x1a\x1a", "oldNEW"},
      {"bytes after the mark stay", "old\x1a" "abcdefgh", "oldNEWcdefgh"},
      {"mark before the tail", "\x1a" + far, "\x1a" + far + "NEW"},
  };
  for (const auto& c : cases) {
    if (!c.before.empty() || std::string(c.name) != "absent") dir.write(c.name, c.before);
    FileTable files;
    const FileId log = files.openForAppending(c.name);
    files.write(log, "NEW");
    EXPECT_EQ(dir.read(c.name), c.after) << c.name << ": written before closing";
    files.close(log);
    EXPECT_EQ(dir.read(c.name), c.after) << c.name;
  }
}

TEST(FileTable, ReadsWhatItOpened) {
  ScratchDir dir;
  dir.write("WOCHLAUF.PRG", "Mo 5 x\r\n");
  FileTable files;
  const FileId schedule = files.openForReading("WOCHLAUF.PRG");
  char buffer[64];
  EXPECT_EQ(files.read(schedule, buffer, sizeof buffer), 8u);
  EXPECT_EQ(std::string(buffer, 8), "Mo 5 x\r\n");
  EXPECT_EQ(files.read(schedule, buffer, sizeof buffer), 0u);
  files.close(schedule);
}

TEST(FileTable, LengthCreatesOnlyAMissingFile) {
  ScratchDir dir;
  FileTable files;
  EXPECT_EQ(files.lengthCreatingWhenAbsent("WOCHLAUF.PRG"), 0u);
  EXPECT_TRUE(dir.exists("WOCHLAUF.PRG"));
  files.remove("WOCHLAUF.PRG");
  EXPECT_FALSE(dir.exists("WOCHLAUF.PRG"));

  dir.write("WOCHLAUF.PRG", "Mo 5 x\r\n");
  EXPECT_EQ(files.lengthCreatingWhenAbsent("WOCHLAUF.PRG"), 8u);
}

TEST(FileTable, AWriteProtectedScheduleCanBeMeasuredAndRead) {
  ScratchDir dir;
  FileTable files;
  // Root may write anything it owns, so a file that refuses write access to
  // everyone stands in for a write-protected schedule as well.
  EXPECT_EQ(failureOf([&] { files.lengthCreatingWhenAbsent("/proc/version"); }), "");
  EXPECT_EQ(failureOf([&] { files.close(files.openForReading("/proc/version")); }), "");

  dir.write("WOCHLAUF.PRG", "Mo 5 x\r\n");
  ASSERT_EQ(chmod("WOCHLAUF.PRG", 0444), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);  // nothing may be created either
  EXPECT_EQ(files.lengthCreatingWhenAbsent("WOCHLAUF.PRG"), 8u);
  const FileId schedule = files.openForReading("WOCHLAUF.PRG");
  char buffer[16];
  EXPECT_EQ(files.read(schedule, buffer, sizeof buffer), 8u);
  files.closeAll();
}

TEST(FileTable, FailuresNameTheFileAndTheReason) {
  ScratchDir dir;
  dir.mkdir("WOCHLAUF.LOG");
  FileTable files;
  const std::string noEntry = std::strerror(ENOENT);
  EXPECT_EQ(failureOf([&] { files.openForReading("missing.prg"); }),
            "Die Datei missing.prg kann nicht geoeffnet werden: " + noEntry);
  EXPECT_EQ(failureOf([&] { files.remove("missing.prg"); }),
            "Die Datei missing.prg kann nicht geloescht werden: " + noEntry);
  EXPECT_EQ(failureOf([&] { files.openForAppending("WOCHLAUF.LOG"); }),
            "Die Datei WOCHLAUF.LOG kann nicht zum Schreiben geoeffnet werden: " +
                std::string(std::strerror(EISDIR)));
  EXPECT_EQ(failureOf([&] { files.lengthCreatingWhenAbsent("nodir/WOCHLAUF.PRG"); }),
            "Die Datei nodir/WOCHLAUF.PRG kann nicht angelegt werden: " + noEntry);

  const FileId full = files.openForAppending("/dev/full");
  EXPECT_EQ(failureOf([&] { files.write(full, "line\r\n"); }),
            "Die Datei /dev/full kann nicht beschrieben werden: " + std::string(std::strerror(ENOSPC)));
}

TEST(FileTable, CloseAllClosesEveryFileAndNeverThrows) {
  ScratchDir dir;
  dir.write("a", "1");
  FileTable files;
  const FileId a = files.openForReading("a");
  const FileId b = files.openForAppending("b");
  files.closeAll();
  EXPECT_EQ(fcntl(a, F_GETFD), -1);
  EXPECT_EQ(fcntl(b, F_GETFD), -1);
  files.closeAll();
  files.close(a);  // already closed: nothing happens
}

}  // namespace
}  // namespace wochlauf::posix
