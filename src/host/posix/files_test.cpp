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
      {"padding after the mark stays", std::string("old\x1a\x1a\x1a\x1a\0\0", 9),
       std::string("oldNEW\x1a\0\0", 9)},
      {"text after the mark is never overwritten", "old\x1a" "abcdefgh",
       "old\x1a" "abcdefghNEW"},
      {"the mark after the last text", "a\x1a" "b\x1a\0", "a\x1a" "bNEW"},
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

TEST(FileTable, StatusTellsKindAndLengthAndCreatesNothing) {
  ScratchDir dir;
  dir.write("WOCHLAUF.PRG", "Mo 5 x\r\n");
  dir.write("leer", "");
  dir.mkdir("verzeichnis");
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  ASSERT_EQ(symlink("WOCHLAUF.PRG", "link"), 0);
  ASSERT_EQ(symlink("nirgends", "dangling"), 0);
  const struct {
    const char* name;
    FileKind kind;
    std::uint64_t length;
  } cases[] = {
      {"missing", FileKind::Missing, 0},     {"WOCHLAUF.PRG", FileKind::Regular, 8},
      {"leer", FileKind::Regular, 0},        {"verzeichnis", FileKind::Directory, 0},
      {"fifo", FileKind::Other, 0},          {"link", FileKind::Regular, 8},
      {"dangling", FileKind::Missing, 0},
  };
  FileTable files;
  for (const auto& c : cases) {
    const FileStatus status = files.status(c.name);
    EXPECT_EQ(status.kind, c.kind) << c.name;
    EXPECT_EQ(status.length, c.length) << c.name;
  }
  EXPECT_FALSE(dir.exists("missing"));
  EXPECT_FALSE(dir.exists("nirgends"));
  files.remove("WOCHLAUF.PRG");
  EXPECT_FALSE(dir.exists("WOCHLAUF.PRG"));

  ASSERT_EQ(symlink("loop", "loop"), 0);
  EXPECT_EQ(failureOf([&] { files.status("loop"); }),
            "Die Datei loop kann nicht geoeffnet werden: "
            "Zu viele symbolische Verknuepfungen (Schleife)");
}

TEST(FileTable, AWriteProtectedScheduleCanBeMeasuredAndRead) {
  ScratchDir dir;
  FileTable files;
  // Root may write anything it owns, so a file that refuses write access to
  // everyone stands in for a write-protected schedule as well.
  EXPECT_EQ(failureOf([&] { files.status("/proc/version"); }), "");
  EXPECT_EQ(failureOf([&] { files.close(files.openForReading("/proc/version")); }), "");

  dir.write("WOCHLAUF.PRG", "Mo 5 x\r\n");
  ASSERT_EQ(chmod("WOCHLAUF.PRG", 0444), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);  // nothing may be created either
  EXPECT_EQ(files.status("WOCHLAUF.PRG").length, 8u);
  const FileId schedule = files.openForReading("WOCHLAUF.PRG");
  char buffer[16];
  EXPECT_EQ(files.read(schedule, buffer, sizeof buffer), 8u);
  files.closeAll();
}

TEST(FileTable, FailuresNameTheFileAndTheReason) {
  ScratchDir dir;
  dir.mkdir("WOCHLAUF.LOG");
  dir.write("datei", "x");
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  FileTable files;
  const std::string noEntry = "Datei oder Verzeichnis nicht vorhanden";
  EXPECT_EQ(failureOf([&] { files.openForReading("missing.prg"); }),
            "Die Datei missing.prg kann nicht geoeffnet werden: " + noEntry);
  EXPECT_EQ(failureOf([&] { files.remove("missing.prg"); }),
            "Die Datei missing.prg kann nicht geloescht werden: " + noEntry);
  EXPECT_EQ(failureOf([&] { files.openForAppending("WOCHLAUF.LOG"); }),
            "Die Datei WOCHLAUF.LOG kann nicht zum Schreiben geoeffnet werden: "
            "Das ist ein Verzeichnis");
  EXPECT_EQ(failureOf([&] { files.openForReading("WOCHLAUF.LOG"); }),
            "Die Datei WOCHLAUF.LOG kann nicht geoeffnet werden: Das ist ein Verzeichnis");
  EXPECT_EQ(failureOf([&] { files.status("datei/WOCHLAUF.PRG"); }),
            "Die Datei datei/WOCHLAUF.PRG kann nicht geoeffnet werden: "
            "Ein Teil des Pfades ist kein Verzeichnis");
  // A FIFO would make open() wait for its other end: refused at once.
  EXPECT_EQ(failureOf([&] { files.openForReading("fifo"); }),
            "Die Datei fifo kann nicht geoeffnet werden: Das ist keine gewoehnliche Datei");
  EXPECT_EQ(failureOf([&] { files.openForAppending("fifo"); }),
            "Die Datei fifo kann nicht zum Schreiben geoeffnet werden: "
            "Das ist keine gewoehnliche Datei");

  const FileId full = files.openForAppending("/dev/full");
  EXPECT_EQ(failureOf([&] { files.write(full, "line\r\n"); }),
            "Die Datei /dev/full kann nicht beschrieben werden: "
            "Kein Platz mehr auf dem Datentraeger");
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
