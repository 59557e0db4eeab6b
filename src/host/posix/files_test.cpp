/*
 * Checks FileTable and its helper functions against real files, locks, links and devices, by
 * comparing the bytes left on disk and the exact German failure texts. The tests name files
 * relative to the current directory and reach the same ones through ScratchDir, so that object has
 * to exist before a table opens anything. Expected failures pass through failureOf, which turns a
 * HostFailure into comparable text. Settings that belong to the whole process, such as limits,
 * signal actions and the standard descriptors, are changed only inside inChild, whose exit status
 * carries the verdict back to the test.
 */
#include "host/posix/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "host/file_failure.h"
#include "support/scratch_dir_posix.h"

namespace wochlauf::posix {
namespace {

using testing::ScratchDir;
using namespace std::chrono_literals;

// The HostFailure text of `action`, or "" when it did not throw.
template <typename Action>
std::string failureOf(Action action) {
  try {
    action();
  } catch (const HostFailure& failure) {
    // Only HostFailure becomes text; an exception of another type passes through and fails the
    // calling test.
    return failure.what();
  }
  // Tests compare with "" to demand success, which also prints the failure text when the action
  // did throw.
  return "";
}

TEST(FileTable, AppendingStartsAtTheFirstMarkOfTheTailAndNeverTruncates) {
  ScratchDir dir;
  const std::string far(200, 'f');
  // The string literals are split after \x1a because a hex escape takes in all hex digits that
  // follow: "\x1a" and "abcdefgh" written together would not give the byte 0x1A. The padding case
  // passes its length, 3 + 4 + 2 = 9, since a string built from the plain literal would end at the
  // first NUL. There NEW covers three of the four marks, and the fourth and both NULs stay.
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
       "old\x1a" "abcdefgh\r\nNEW"},
      {"the mark after the last text", "a\x1a" "b\x1a\0", "a\x1a" "bNEW"},
      {"mark before the tail", "\x1a" + far, "\x1a" + far + "\r\nNEW"},
  };
  for (const auto& c : cases) {
    // The absent case alone is not created beforehand, so openForAppending has to make the file
    // itself.
    if (!c.before.empty() || std::string(c.name) != "absent") dir.write(c.name, c.before);
    FileTable files;
    const FileId log = files.openForAppending(c.name);
    files.write(log, "NEW");
    // Reading while the file is still open shows that write hands the bytes to the system at once
    // and does not keep them until close. The second read shows that closing adds nothing.
    EXPECT_EQ(dir.read(c.name), c.after) << c.name << ": written before closing";
    files.close(log);
    EXPECT_EQ(dir.read(c.name), c.after) << c.name;
  }
}

// Runs `body` in a child process (for process-wide settings such as limits
// and standard descriptors) and gives its exit status; the child reports a
// broken expectation with a status other than 0.
int inChild(const std::function<int()>& body) {
  const pid_t pid = fork();
  // _exit skips the exit handlers and the flushing of stdio buffers that the child copied from the
  // test runner; with exit, buffered test output could appear twice.
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  // A death by signal becomes 128 plus the signal's number, as shells report it: signal 9 gives
  // 137. The bodies return small numbers, so the two ranges stay apart.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(FileTable, TwoTablesAppendingToOneLogLoseNoLine) {
  ScratchDir dir;
  dir.write("WOCHLAUF.LOG", "alt\r\n\x1a");
  FileTable first, second;
  // Both tables open the log while the mark is still at offset 5. A position remembered from
  // opening would send b1 to offset 5 as well, on top of a1.
  const FileId a = first.openForAppending("WOCHLAUF.LOG");
  const FileId b = second.openForAppending("WOCHLAUF.LOG");
  // Each line goes to the end as it is then: the mark counts only for the
  // first line written, and nobody writes over another's line.
  first.write(a, "a1\r\n");
  // This is the second table's first write, yet the mark is already gone: a1 replaced it and ended
  // at offset 9, so b1 has to begin there.
  second.write(b, "b1\r\n");
  first.write(a, "a2\r\n");
  second.write(b, "b2\r\n");
  EXPECT_EQ(dir.read("WOCHLAUF.LOG"), "alt\r\na1\r\nb1\r\na2\r\nb2\r\n");
}

// A lock on the whole file, as lockf() or a log viewer's fcntl() takes it.
bool lockWholeFile(int fd, short type) {
  // Zeroed fields give l_start 0 and l_len 0, which means from the first byte to the end however
  // far the file grows. l_pid has to be 0 for the F_OFD commands.
  struct flock all{};
  all.l_type = type;
  all.l_whence = SEEK_SET;
  // An open file description owns this kind of lock, so a second open() within this same process
  // conflicts with it. A classic F_SETLK lock belongs to the process and would not stand in the
  // way of the tables tested here. The call does not wait; a conflict gives false.
  return fcntl(fd, F_OFD_SETLK, &all) == 0;
}

TEST(FileTable, ALineWaitsForAnotherProgramsLockUnlessInterruptedOrTooLong) {
  ScratchDir dir;
  dir.write("WOCHLAUF.LOG", "");
  const int other = ::open("WOCHLAUF.LOG", O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_TRUE(lockWholeFile(other, F_WRLCK));

  // This table is told to stop as soon as it asks, so the held lock ends the write with the
  // interruption text and not with the one for a file in use.
  FileTable impatient([] { return true; });
  const FileId a = impatient.openForAppending("WOCHLAUF.LOG");
  EXPECT_EQ(failureOf([&] { impatient.write(a, "a\r\n"); }),
            "Die Datei WOCHLAUF.LOG kann nicht beschrieben werden: Unterbrochen");
  std::vector<std::string> notices;
  // With a patience of zero the write fails at the first conflict, and the reason is the other
  // program's lock. No waiting time exists, so no notice may be shown either.
  FileTable noPatience([] { return false; },
                       [&](const std::string& text) { notices.push_back(text); }, 0s);
  const FileId c = noPatience.openForAppending("WOCHLAUF.LOG");
  EXPECT_EQ(failureOf([&] { noPatience.write(c, "c\r\n"); }),
            "Die Datei WOCHLAUF.LOG kann nicht beschrieben werden: Die Datei wird von einem "
            "anderen Prozess benutzt");
  EXPECT_TRUE(notices.empty()) << "a wait that never began was announced";
  EXPECT_EQ(dir.read("WOCHLAUF.LOG"), "");

  // The other program lets go while this one waits: the line goes out then.
  int asked = 0;
  // The interruption question doubles as the moment at which the other program lets go: the first
  // call unlocks and answers false, so the wait goes on and a later attempt gets the lock. This
  // needs no second thread or process.
  FileTable patient([&] {
    if (++asked == 1) lockWholeFile(other, F_UNLCK);
    return false;
  });
  const FileId b = patient.openForAppending("WOCHLAUF.LOG");
  patient.write(b, "b\r\n");
  // Proves that the write really met the lock; a write that ignored it would never have asked.
  EXPECT_GE(asked, 1);
  EXPECT_EQ(dir.read("WOCHLAUF.LOG"), "b\r\n");
  ::close(other);
}

TEST(FileTable, AWholeFileFlockOfAWrapperDoesNotStopTheLines) {
  // `flock WOCHLAUF.LOG wochlauf` and `flock -s` keep runs apart this way.
  ScratchDir dir;
  dir.write("WOCHLAUF.LOG", "alt\r\n");
  for (const int kind : {LOCK_EX, LOCK_SH}) {
    // flock needs no write access, so a read-only descriptor is enough to hold even the exclusive
    // lock.
    const int wrapper = ::open("WOCHLAUF.LOG", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(wrapper, 0);
    ASSERT_EQ(flock(wrapper, kind), 0);
    // Zero patience turns any clash with the wrapper's lock into an immediate failure instead of a
    // long wait.
    FileTable files([] { return false; }, {}, 0s);
    const FileId log = files.openForAppending("WOCHLAUF.LOG");
    EXPECT_EQ(failureOf([&] { files.write(log, kind == LOCK_EX ? "ex\r\n" : "sh\r\n"); }), "");
    ::close(wrapper);
  }
  // Both rounds write to the same file through a new table, so the two lines follow one another
  // and one comparison covers both kinds of lock.
  EXPECT_EQ(dir.read("WOCHLAUF.LOG"), "alt\r\nex\r\nsh\r\n");
}

TEST(FileTable, TheFirstLineOfARunBeginsOnALineOfItsOwn) {
  using namespace std::string_literals;
  // A line end goes in front of the first line only when the file ends inside a line without a
  // mark to write over. So "alt" followed by a mark gives "altneu", while the unfinished date gets
  // \r\n first. In all the cases "zwei" follows directly, because the second write adds no line
  // end of its own.
  const struct {
    std::string before;
    std::string after;
  } cases[] = {
      {"12-24-2026 17:2", "12-24-2026 17:2\r\nneu\r\nzwei\r\n"},
      {"xxx\x1a" "KEEP", "xxx\x1a" "KEEP\r\nneu\r\nzwei\r\n"},
      {"alt\r\n", "alt\r\nneu\r\nzwei\r\n"},
      {"alt\x1a", "altneu\r\nzwei\r\n"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    dir.write("WOCHLAUF.LOG", c.before);
    FileTable files;
    const FileId log = files.openForAppending("WOCHLAUF.LOG");
    files.write(log, "neu\r\n");
    files.write(log, "zwei\r\n");
    EXPECT_EQ(dir.read("WOCHLAUF.LOG"), c.after) << c.before;
  }
}

TEST(FileTable, ALineThatCannotBeWrittenWholeLeavesTheFileAsItWas) {
  ScratchDir dir;
  using namespace std::string_literals;
  // Both cases run into a limit of 100 bytes with a line of 120. In the first, at most 10 bytes
  // fit after the 90, and cutting the file back to 90 restores it. In the second the file is
  // already 4 + 96 = 100 bytes long and the line begins at offset 3, over the mark and the
  // padding; shortening alone would lose those bytes, so they must be put back.
  const struct {
    const char* name;
    std::string before;
  } cases[] = {
      {"at the end", std::string(90, 'x')},
      {"over the padding after a mark", "abc\x1a" + std::string(96, '\0')},
  };
  for (const auto& c : cases) {
    dir.write(c.name, c.before);
    const std::string name = c.name;
    std::string message;
    // The limit is set in a child because an ordinary process cannot raise its hard limit again,
    // and the tests that follow must still be able to write.
    const int status = inChild([&] {
      // Has to come before the write: the default action of SIGXFSZ ends the process, and no
      // message would be left to compare.
      takeFileSizeLimitAsError();
      const rlimit limit{100, 100};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
      FileTable files;
      const FileId log = files.openForAppending(name);
      const std::string got = failureOf([&] { files.write(log, std::string(120, 'L')); });
      return got == "Die Datei " + name +
                        " kann nicht beschrieben werden: Die Datei hat ihre Groessengrenze "
                        "erreicht"
                 ? 0
                 : 3;
    });
    EXPECT_EQ(status, 0) << c.name << ": 3 is another message, more than 128 a signal";
    EXPECT_EQ(dir.read(c.name), c.before) << c.name;
  }
}

TEST(FileTable, TheScratchFileIsTheRunsOwnAndNeverFollowsALink) {
  ScratchDir dir;
  // The link case points at this file. Its content is compared after every round, so an open that
  // followed the link and emptied the target would be noticed.
  dir.write("ziel", "wertvoll");
  const struct {
    const char* name;
    std::function<void()> arrange;
    bool claimed;
  } cases[] = {
      {"nothing there", [] {}, true},
      {"a stale file", [&] { dir.write("wochlauf.dum", "Verzeichnis von X:\\ALT\r\n"); }, true},
      {"a link to a file", [] { symlink("ziel", "wochlauf.dum"); }, false},
      {"a dangling link", [] { symlink("nirgends", "wochlauf.dum"); }, false},
      {"a directory", [&] { dir.mkdir("wochlauf.dum"); }, false},
      {"a FIFO", [] { mkfifo("wochlauf.dum", 0600); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all deletes a symbolic link itself and not its target, so "ziel" survives from round
    // to round. It also clears a directory or FIFO and accepts a name that is not there.
    std::filesystem::remove_all("wochlauf.dum");
    c.arrange();
    struct stat before{};
    // lstat looks at the link itself. With stat the dangling link would count as absent, and the
    // later check that it existed would fail.
    const bool existed = lstat("wochlauf.dum", &before) == 0;
    FileTable files;
    ASSERT_EQ(files.claimScratch("wochlauf.dum"), c.claimed);
    struct stat now{};
    if (c.claimed) {
      ASSERT_EQ(lstat("wochlauf.dum", &now), 0);
      EXPECT_TRUE(S_ISREG(now.st_mode));
      // For the stale file this shows that a claim empties the old listing.
      EXPECT_EQ(now.st_size, 0);
      files.releaseScratch();
      EXPECT_NE(lstat("wochlauf.dum", &now), 0);
    } else {
      // Left exactly as it was found.
      ASSERT_EQ(existed, true);
      ASSERT_EQ(lstat("wochlauf.dum", &now), 0);
      // The same inode number shows that the refused entry was left in place and not deleted and
      // made anew.
      EXPECT_EQ(now.st_ino, before.st_ino);
      files.releaseScratch();  // nothing claimed: nothing happens
      EXPECT_EQ(lstat("wochlauf.dum", &now), 0);
    }
    EXPECT_EQ(dir.read("ziel"), "wertvoll");
    // Creating the file through the dangling link would have made this target appear.
    EXPECT_FALSE(dir.exists("nirgends"));
  }
}

TEST(FileTable, AScratchFileInUseIsNeitherTakenNorDeleted) {
  ScratchDir dir;
  FileTable owner;
  // The other table gives up at once instead of waiting for the owner.
  FileTable other([] { return true; });
  ASSERT_TRUE(owner.claimScratch("wochlauf.dum"));
  dir.write("wochlauf.dum", "Verzeichnis von C:\\\r\n");  // the listing
  EXPECT_FALSE(other.claimScratch("wochlauf.dum"));
  // The refused claim must not have emptied the file on its way: the listing is still whole, so
  // ownership has to be settled before anything is truncated.
  EXPECT_EQ(dir.read("wochlauf.dum"), "Verzeichnis von C:\\\r\n");
  owner.releaseScratch();
  EXPECT_FALSE(dir.exists("wochlauf.dum"));
  EXPECT_TRUE(other.claimScratch("wochlauf.dum"));

  // A file that took the claimed one's place is not the run's to delete;
  // closing everything releases the claim.
  ASSERT_EQ(rename("wochlauf.dum", "weg"), 0);
  dir.write("wochlauf.dum", "fremd");
  other.closeAll();
  EXPECT_EQ(dir.read("wochlauf.dum"), "fremd");
}

std::size_t openDescriptors() {
  // Counting opens a descriptor of its own, which is listed too. It is part of every count, so
  // only differences between two counts mean something.
  const auto fds = std::filesystem::directory_iterator("/proc/self/fd");
  return static_cast<std::size_t>(std::distance(fds, std::filesystem::directory_iterator()));
}

TEST(FileTable, ARemovedScratchFileIsClosedWithTheNextCommandOrAtTheEnd) {
  ScratchDir dir;
  // Taken before the table exists, so that the last check can ask for exactly this number again.
  const std::size_t before = openDescriptors();
  {
    FileTable files;
    // Each claim after a release leaves one removed file open, never more.
    for (int round = 0; round < 2; ++round) {
      // The second claim has to close the descriptor left by the first release; otherwise the
      // count below would reach before + 2 in the second round.
      ASSERT_TRUE(files.claimScratch("wochlauf.dum"));
      files.releaseScratch();
      EXPECT_FALSE(dir.exists("wochlauf.dum"));
      EXPECT_EQ(openDescriptors(), before + 1);
    }
    files.closeReleasedScratch();
    EXPECT_EQ(openDescriptors(), before);
    ASSERT_TRUE(files.claimScratch("wochlauf.dum"));
    files.releaseScratch();
    files.closeAll();
    EXPECT_EQ(openDescriptors(), before);
    // This last released file is left to the destructor, which runs at the end of the block.
    ASSERT_TRUE(files.claimScratch("wochlauf.dum"));
    files.releaseScratch();
  }
  EXPECT_EQ(openDescriptors(), before) << "the table's end closes it";
}

TEST(Reasons, EveryCodeOfTheFileAndDirectoryOperationsHasAGermanReason) {
  // What open, read, write, close, stat, unlink, chdir, fcntl and the start
  // of a program give back, by their manual pages.
  const int codes[] = {
      ENOENT,   EACCES,   EPERM,     EROFS,     ENOSPC,      EDQUOT,       EFBIG,
      EISDIR,   ENOTDIR,  ELOOP,     EMFILE,    ENFILE,      EIO,          EPIPE,
      ENXIO,    ENODEV,   EBUSY,     ETXTBSY,   EAGAIN,      EWOULDBLOCK,  EDEADLK,
      EINTR,    ENAMETOOLONG, EILSEQ, EEXIST,   ENOTEMPTY,   ENOMEM,       ESTALE,
      ENOLINK,  ETIMEDOUT, ENETDOWN, ENETUNREACH, ECONNRESET, EHOSTUNREACH, ENOLCK,
      ENOTSUP,  EOPNOTSUPP, ENOSYS,  EOVERFLOW, EXDEV,       EMLINK,       ENOEXEC,
      E2BIG,    EINVAL,   EBADF,     EFAULT,
  };
  // Collects the table's texts by counting from 0 up to and including kLastFileReason, so the
  // FileReason values must stay without gaps and that constant must name the last one.
  std::set<std::string> german;
  for (int i = 0; i <= static_cast<int>(kLastFileReason); ++i) {
    german.insert(std::string(reasonText(static_cast<FileReason>(i))));
  }
  for (const int code : codes) {
    // Asks only whether the text comes from the table and not from the "Systemfehler" fallback;
    // which reason belongs to which code is not checked here.
    EXPECT_EQ(german.count(reasonOf(code)), 1u) << code << ": " << reasonOf(code);
  }
  EXPECT_EQ(reasonOf(ENAMETOOLONG), "Der Name oder Pfad ist zu lang");
  // Anything else is a German sentence that keeps the system's words.
  EXPECT_EQ(reasonOf(EPROTO), "Systemfehler " + std::to_string(EPROTO) + " (" +
                                  std::strerror(EPROTO) + ")");
}

TEST(StandardDescriptors, ClosedOnesAreOpenedOnDevNull) {
  struct stat null{};
  ASSERT_EQ(stat("/dev/null", &null), 0);
  const int status = inChild([&] {
    // The copy has to be made before the closes: dup takes the lowest free number, so after
    // close(0) it would fill descriptor 0 itself and there would be nothing left to repair.
    const int keep = dup(1);
    close(0);
    close(2);
    openMissingStandardDescriptors();
    struct stat info{};
    // st_rdev is the device a special file stands for, so equal values mean the null device,
    // whichever descriptor it was opened on.
    for (const int fd : {0, 2}) {
      if (fstat(fd, &info) != 0 || info.st_rdev != null.st_rdev) return 10 + fd;
    }
    // An open one stays what it was.
    struct stat out{}, kept{};
    // Compares descriptor 1 with the copy taken at the start; another inode would mean that the
    // open descriptor had been replaced.
    if (fstat(1, &out) != 0 || fstat(keep, &kept) != 0 || out.st_ino != kept.st_ino) return 21;
    return 0;
  });
  EXPECT_EQ(status, 0) << "10 + n: descriptor n is not /dev/null; 21: descriptor 1 changed";
}

TEST(FileSizeLimit, IsCaughtUnlessTheRunWasStartedWithItIgnored) {
  const struct {
    const char* name;
    void (*inherited)(int);
    bool caught;  // else still ignored, for the commands to inherit
  } cases[] = {
      {"default", SIG_DFL, true},
      {"ignored", SIG_IGN, false},
  };
  for (const auto& c : cases) {
    const int status = inChild([&] {
      // Puts the child in the state a starter could have left: an ignored signal stays ignored
      // across exec, while a caught one returns to its default. That is why a handler still lets
      // commands start with the usual effect.
      signal(SIGXFSZ, c.inherited);
      takeFileSizeLimitAsError();
      struct sigaction now{};
      // A null new action only reads the present one and changes nothing.
      if (sigaction(SIGXFSZ, nullptr, &now) != 0) return 2;
      const bool caught = now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN;
      if (caught != c.caught) return 3;
      // The || binds tighter than the ?:, so this reads (caught or ignored) ? 0 : 4. For the
      // inherited SIG_IGN, a reset to SIG_DFL passes the check above and is found only here, as 4.
      return c.caught || now.sa_handler == SIG_IGN ? 0 : 4;
    });
    EXPECT_EQ(status, 0) << c.name << ": 3 caught or not the wrong way round, 4 not ignored";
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
  // Zero bytes mean the end of the file, not a failure.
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
  // Links are followed: "link" reports the 8 bytes of its target, and "dangling" counts as missing
  // although the link itself exists. For a directory and a FIFO the length is given as 0.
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
  // Asking for the status must not create the name, nor the target of the dangling link.
  EXPECT_FALSE(dir.exists("missing"));
  EXPECT_FALSE(dir.exists("nirgends"));
  files.remove("WOCHLAUF.PRG");
  EXPECT_FALSE(dir.exists("WOCHLAUF.PRG"));

  // A link to itself cannot be resolved, and this is no case of a missing file: status throws
  // instead of answering Missing.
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
  // "datei" is a regular file, so the path cannot go through it. That too is reported as a failure
  // and not as a missing file.
  EXPECT_EQ(failureOf([&] { files.status("datei/WOCHLAUF.PRG"); }),
            "Die Datei datei/WOCHLAUF.PRG kann nicht geoeffnet werden: "
            "Ein Teil des Pfades ist kein Verzeichnis");
  // A FIFO would make open() wait for its other end: refused at once.
  EXPECT_EQ(failureOf([&] { files.openForReading("fifo"); }),
            "Die Datei fifo kann nicht geoeffnet werden: Das ist keine gewoehnliche Datei");
  EXPECT_EQ(failureOf([&] { files.openForAppending("fifo"); }),
            "Die Datei fifo kann nicht zum Schreiben geoeffnet werden: "
            "Das ist keine gewoehnliche Datei");

  // /dev/full is a character device, so opening it for appending succeeds; its writes fail with
  // ENOSPC, which gives a full disk without filling one.
  const FileId full = files.openForAppending("/dev/full");
  EXPECT_EQ(failureOf([&] { files.write(full, "line\r\n"); }),
            "Die Datei /dev/full kann nicht beschrieben werden: "
            "Kein Platz mehr auf dem Datentraeger");
}

// Every block of a read-ahead, then the end as `next` gives it once more.
std::string readAll(FileBlocks& blocks, std::size_t blockSize) {
  std::string all;
  // An empty block is the only sign of the end, so a block in the middle of a file may be short
  // but not empty.
  for (std::string_view block = blocks.next(); !block.empty(); block = blocks.next()) {
    EXPECT_LE(block.size(), blockSize);
    all += block;
  }
  EXPECT_TRUE(blocks.next().empty());
  return all;
}

TEST(FileTable, ReadingAheadHandsOutTheRestOfTheFileAndLeavesOneBlockToPlainReads) {
  constexpr std::size_t kBlock = 16;
  std::string text;
  // Running numbers make the blocks differ from one another, so one that is lost, repeated or out
  // of order shows in the comparison.
  for (int i = 0; text.size() < 5 * kBlock + 3; ++i) text += std::to_string(i) + ',';
  // What counts is the rest after the plain read, not the file's size: blocks are expected only
  // when more than 16 bytes remain. 17 bytes with 1 read leave 16 and give nullptr, as do 83 with
  // 67 read; 83 with 7 read leave 76 and give blocks.
  const struct {
    std::size_t size;
    std::size_t readFirst;  // by a plain read before the blocks
    bool ahead;
  } cases[] = {
      {0, 0, false},          {kBlock - 1, 0, false},  {kBlock, 0, false},
      {kBlock + 1, 0, true},  {kBlock + 1, 1, false},  {5 * kBlock + 3, 0, true},
      {5 * kBlock + 3, 7, true}, {5 * kBlock + 3, 4 * kBlock + 3, false},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size << " bytes, " << c.readFirst << " read first");
    const std::string content = text.substr(0, c.size);
    dir.write("WOCHLAUF.LOG", content);
    FileTable files;
    const FileId file = files.openForReading("WOCHLAUF.LOG");
    std::string first(c.readFirst, '\0');
    ASSERT_EQ(files.read(file, first.data(), first.size()), c.readFirst);
    const std::unique_ptr<FileBlocks> blocks = files.readAhead(file, kBlock);
    ASSERT_EQ(blocks != nullptr, c.ahead);
    if (blocks) {
      // The blocks have to begin where the plain read stopped; together the two give the content
      // without gap or overlap.
      EXPECT_EQ(first + readAll(*blocks, kBlock), content);
    }
  }
}

TEST(FileTable, AReadFailureAheadReadsAsAPlainReadsAfterTheBlocksBeforeIt) {
  constexpr std::size_t kBlock = 16;
  ScratchDir dir;
  const std::string content(8 * kBlock, 'x');
  dir.write("WOCHLAUF.LOG", content);
  std::filesystem::create_directory("ordner");
  FileTable files;
  const FileId file = files.openForReading("WOCHLAUF.LOG");
  const std::unique_ptr<FileBlocks> blocks = files.readAhead(file, kBlock);
  ASSERT_NE(blocks, nullptr);
  // From here on every read of the descriptor meets a directory.
  const int folder = ::open("ordner", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  // A FileId is the descriptor's own number, so dup2 onto it swaps the open file underneath the
  // table, which keeps the old name for its messages.
  ASSERT_EQ(dup2(folder, file), file);
  ::close(folder);
  std::string got;
  const std::string failure = failureOf([&] {
    for (std::string_view block = blocks->next(); !block.empty(); block = blocks->next())
      got += block;
  });
  char byte = 0;
  const std::string plain = failureOf([&] { files.read(file, &byte, 1); });
  EXPECT_EQ(plain, "Die Datei WOCHLAUF.LOG kann nicht gelesen werden: Das ist ein Verzeichnis");
  EXPECT_EQ(failure, plain);
  // How many blocks were read before the swap depends on timing, so only their content is checked:
  // whatever came out must be the beginning of the file.
  EXPECT_EQ(got, content.substr(0, got.size()));
  EXPECT_EQ(failureOf([&] { blocks->next(); }), plain) << "the failure stays";
}

TEST(FileTable, AFileThatChangesWhileReadAheadGivesWhatItHeldWhenRead) {
  constexpr std::size_t kBlock = 16;
  std::string content;
  for (int i = 0; content.size() < 8 * kBlock; ++i) content += std::to_string(i) + ';';
  const std::string added(kBlock + kBlock / 2, '+');
  // 2 * 16 + 8 = 40 bytes, in the middle of the third block, so the shortened file ends inside a
  // block.
  const std::size_t cut = 2 * kBlock + kBlock / 2;
  // After the cut between 40 and 48 bytes may come: the 40 still in the file, or three whole
  // blocks. The growing file has a fixed result, its 128 bytes plus the 24 added, so least and
  // most are both 152.
  const struct {
    const char* name;
    std::function<void()> change;  // once the first block is handed out
    std::size_t least, most;       // of all the bytes handed out
    std::string now;               // the file's bytes after the change
  } cases[] = {
      // Another run's log rotation: the block held and the one read ahead
      // may hold more than the file now does, but no byte from beyond, no
      // signal, and the end comes.
      {"cut short", [&] { ASSERT_EQ(::truncate("WOCHLAUF.LOG", static_cast<off_t>(cut)), 0); },
       cut, 3 * kBlock, content},
      // A run appends while the end is still more than a block ahead of
      // what was read: its line is read too.
      {"grown", [&] { std::ofstream("WOCHLAUF.LOG", std::ios::binary | std::ios::app) << added; },
       content.size() + added.size(), content.size() + added.size(), content + added},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.write("WOCHLAUF.LOG", content);
    FileTable files;
    const FileId file = files.openForReading("WOCHLAUF.LOG");
    const std::unique_ptr<FileBlocks> blocks = files.readAhead(file, kBlock);
    ASSERT_NE(blocks, nullptr);
    std::string got(blocks->next());
    c.change();
    got += readAll(*blocks, kBlock);
    EXPECT_GE(got.size(), c.least);
    EXPECT_LE(got.size(), c.most) << "at most the block held and one ahead were read before";
    // Only as much as was handed out is compared. For the shortened file "now" therefore holds the
    // old content, since bytes read before the cut may lie beyond the new end.
    EXPECT_EQ(got, c.now.substr(0, got.size()));
  }
}

TEST(FileTable, CloseAllClosesEveryFileAndNeverThrows) {
  ScratchDir dir;
  dir.write("a", "1");
  FileTable files;
  const FileId a = files.openForReading("a");
  const FileId b = files.openForAppending("b");
  files.closeAll();
  // fcntl fails on a number that is no longer open, which shows that the descriptor itself was
  // closed and not just forgotten by the table.
  EXPECT_EQ(fcntl(a, F_GETFD), -1);
  EXPECT_EQ(fcntl(b, F_GETFD), -1);
  files.closeAll();
  // The table has to ignore an id it no longer holds: the number may by now belong to another open
  // file, which a plain close would hit.
  files.close(a);  // already closed: nothing happens
}

}  // namespace
}  // namespace wochlauf::posix
