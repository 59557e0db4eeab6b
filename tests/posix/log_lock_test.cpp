// The real wochlauf binary and the locks others hold on its files: a wrapper
// that serialises runs with flock(1) lets it run; another program's lock on
// the log is waited for, told on the error output, slept through and given
// up after its patience (WOCHLAUF_LOCK_WAIT); a log that ends inside a line
// gets the new block on a line of its own; a start directory whose name is
// longer than the system's path limit is listed and returned to. The date
// comes from libfaketime: Monday 4 March 2024.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "support/posix/binary_run.h"
#include "support/scratch_dir_posix.h"

namespace wochlauf::posix {
namespace {

using testing::BinaryRun;
using testing::ScratchDir;
using testing::StartOptions;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string kInUse =
    "Die Datei WOCHLAUF.LOG kann nicht beschrieben werden: Die Datei wird von einem anderen "
    "Prozess benutzt";

struct Ended {
  int status = -1;  // -1: still running at the limit (then killed)
  long wakeUps = 0;  // voluntary context switches of the whole run
  Clock::duration took{};
  std::string out, err;
};

// A lock on the whole log, as lockf() or a viewer's fcntl() takes it; it
// lives as long as the descriptor.
int lockWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  struct flock all{};
  all.l_type = F_WRLCK;
  all.l_whence = SEEK_SET;
  if (fd < 0 || fcntl(fd, F_OFD_SETLK, &all) != 0) ADD_FAILURE() << "no lock on " << path;
  return fd;
}

// The full name of a program in PATH; "" when there is none.
std::string onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string rest = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t from = 0; from <= rest.size();) {
    std::size_t end = rest.find(':', from);
    if (end == std::string::npos) end = rest.size();
    const std::string candidate = rest.substr(from, end - from) + "/" + program;
    if (end > from && access(candidate.c_str(), X_OK) == 0) return candidate;
    from = end + 1;
  }
  return "";
}

class LogLock : public ::testing::Test {
 protected:
  void SetUp() override { WOCHLAUF_NEED_FAKETIME(); }

  // Starts the binary in the run directory behind `wrapper` (words in front
  // of it, such as flock and the log's name), standard input from
  // /dev/null; `patience` as WOCHLAUF_LOCK_WAIT when not empty. Does not wait.
  void start(std::vector<std::string> wrapper = {}, const std::string& patience = "") {
    StartOptions options;
    options.directory = dir.path();
    options.wrapper = std::move(wrapper);
    if (!patience.empty()) options.environment.push_back("WOCHLAUF_LOCK_WAIT=" + patience);
    run.start(options);
  }

  // Starts the binary through a shell: `before` runs first in the run
  // directory, `after` once the run has ended (its status stays the shell's).
  void startInShell(const std::string& before, const std::string& after) {
    start({"/bin/sh", "-c", before + " \"$0\"; status=$?; " + after + "; exit $status"});
  }

  // Waits for the run's end: its state, not a fixed time.
  Ended finish(std::chrono::milliseconds limit = 30s) {
    Ended ended;
    ended.status = run.finish(limit);
    ended.took = run.elapsed();
    ended.wakeUps = run.wakeUpsAtEnd();
    ended.out = run.output();
    ended.err = run.errors();
    return ended;
  }

  ScratchDir dir{/*enter=*/false};
  ScratchDir io{/*enter=*/false};
  BinaryRun run;
};

// The stamp-free text of a whole block with entries "echo 1" .. "echo n".
std::string blockText(const ScratchDir& dir, int entries) {
  std::string text = "START 1.05\nC:\n" + dir.driveForm() + "\nMo 2024-03-04\n";
  for (int i = 1; i <= entries; ++i) {
    text += "  " + std::to_string(i) + " $echo " + std::to_string(i) + "$\n";
  }
  return text + "ENDE\n\n";
}

// The log's lines without their time stamps, LF for CR LF.
std::string unstamped(const std::string& log) {
  std::string text;
  std::size_t from = 0;
  while (from < log.size()) {
    std::size_t end = log.find("\r\n", from);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(from, end - from);
    if (line.size() > 20 && line[2] == '-' && line[13] == ':') line.erase(0, 20);
    text += line + "\n";
    from = end + 2;
  }
  return text;
}

TEST_F(LogLock, AFlockWrapperThatSerialisesRunsLetsTheRunGoOn) {
  const std::string flock = onPath("flock");
  if (flock.empty()) GTEST_SKIP() << "flock(1) is missing (util-linux)";
  dir.write("WOCHLAUF.PRG", "Mo 0.01 echo 1\r\nMo 0.01 echo 2\r\n");
  dir.write("WOCHLAUF.LOG", "");
  std::string expected;
  for (const std::vector<std::string>& wrapper :
       {std::vector<std::string>{flock, "WOCHLAUF.LOG"}, {flock, "-s", "WOCHLAUF.LOG"}}) {
    SCOPED_TRACE(wrapper.size() == 2 ? "flock WOCHLAUF.LOG" : "flock -s WOCHLAUF.LOG");
    start(wrapper, "60");
    const Ended ended = finish();
    EXPECT_EQ(ended.status, 0) << ended.err;
    EXPECT_EQ(ended.err, "");
    expected += blockText(dir, 2);
    EXPECT_EQ(unstamped(dir.read("WOCHLAUF.LOG")), expected);
  }
}

TEST_F(LogLock, AnotherProgramsLockIsToldSleptThroughAndGivenUpAfterThePatience) {
  // The lock comes while entry 1 runs: its command tells the test, then
  // waits until the log is locked. The second entry line finds the lock.
  dir.write("WOCHLAUF.PRG",
            "Mo 0.01 echo 1; : >bereit; while [ ! -e los ]; do sleep 0.01; done\r\n"
            "Mo 0.01 echo 2 >zwei\r\n");
  dir.write("WOCHLAUF.LOG", "alt\r\n");
  start({}, "3");
  ASSERT_TRUE(testing::waitUntil([&] { return dir.exists("bereit"); }, 20s));
  const int holder = lockWholeFile(dir / "WOCHLAUF.LOG");
  const std::string before = dir.read("WOCHLAUF.LOG");
  dir.write("los", "");
  const Ended ended = finish();
  ::close(holder);
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(ended.err, "WOCHLAUF.LOG ist gesperrt; warte bis zu 3 s ...\n" + kInUse +
                           "; der Lauf wurde nach Eintrag 1 beendet.\n");
  EXPECT_EQ(dir.read("WOCHLAUF.LOG"), before) << "a line was written under the lock";
  EXPECT_FALSE(dir.exists("zwei"));
  EXPECT_GE(ended.took, 3s);
  // Sleeping pauses of at most a quarter second: about 20 wake-ups in the
  // three seconds, where a spinning wait had thousands.
  EXPECT_LT(ended.wakeUps, 80) << "the wait does not sleep";
}

TEST_F(LogLock, ALockHeldFromTheStartEndsTheRunBeforeAnythingStarts) {
  dir.write("WOCHLAUF.PRG", "Mo 0.01 echo 1 >eins\r\n");
  dir.write("WOCHLAUF.LOG", "");
  const int holder = lockWholeFile(dir / "WOCHLAUF.LOG");
  start({}, "2");
  const Ended ended = finish();
  ::close(holder);
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(ended.err, "WOCHLAUF.LOG ist gesperrt; warte bis zu 2 s ...\n" + kInUse +
                           "; es wurde nichts gestartet.\n");
  EXPECT_EQ(dir.read("WOCHLAUF.LOG"), "");
  EXPECT_FALSE(dir.exists("eins"));
}

TEST_F(LogLock, AnInterruptionEndsTheWaitAtOnce) {
  dir.write("WOCHLAUF.PRG", "Mo 0.01 echo 1 >eins\r\n");
  dir.write("WOCHLAUF.LOG", "");
  const int holder = lockWholeFile(dir / "WOCHLAUF.LOG");
  start();  // the patience of a minute
  ASSERT_TRUE(run.waitForError("WOCHLAUF.LOG ist gesperrt; warte bis zu 60 s ...\n", 20s));
  const auto asked = Clock::now();
  kill(run.toolPid(), SIGINT);
  const Ended ended = finish();
  ::close(holder);
  EXPECT_LT(Clock::now() - asked, 10s) << "the wait went on after the interruption";
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(ended.err, "WOCHLAUF.LOG ist gesperrt; warte bis zu 60 s ...\nDie Datei WOCHLAUF.LOG "
                       "kann nicht beschrieben werden: Unterbrochen; es wurde nichts gestartet.\n");
  EXPECT_FALSE(dir.exists("eins"));
}

// Runs started together take turns at the scratch file; the error output
// stays free of it, however long the turns take.
TEST_F(LogLock, AScratchFileAnotherRunHoldsIsWaitedForAWhileWithoutAWord) {
  dir.write("WOCHLAUF.PRG", "Mo 0.01 echo 1\r\n");
  dir.write("wochlauf.dum", "");
  const int holder = ::open((dir / "wochlauf.dum").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);  // as a live run holds its scratch file
  start();
  const Ended ended = finish();
  ::close(holder);
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.err, "");
  EXPECT_GE(ended.took, 5s);
  EXPECT_EQ(unstamped(dir.read("WOCHLAUF.LOG")), blockText(dir, 1));
  EXPECT_TRUE(dir.exists("wochlauf.dum")) << "another run's scratch file was taken";
}

TEST_F(LogLock, ALogThatEndsInsideALineGetsTheBlockOnALineOfItsOwn) {
  dir.write("WOCHLAUF.PRG", "Mo 0.01 echo 1\r\n");
  for (const std::string old : {"xxx\x1a" "KEEP", "12-24-2026 17:2", "alt\r\n"}) {
    SCOPED_TRACE(old);
    dir.write("WOCHLAUF.LOG", old);
    start();
    const Ended ended = finish();
    EXPECT_EQ(ended.status, 0) << ended.err;
    const std::string log = dir.read("WOCHLAUF.LOG");
    const std::string separator = old.back() == '\n' ? "" : "\r\n";
    ASSERT_EQ(log.substr(0, old.size() + separator.size()), old + separator);
    EXPECT_EQ(unstamped(log.substr(old.size() + separator.size())), blockText(dir, 1));
  }
}

TEST_F(LogLock, AStartDirectoryBeyondThePathLimitIsListedAndReturnedTo) {
  // Made, entered and read one step at a time: the whole name is more than
  // the system takes at once. The second entry leaves the directory, so the
  // end of the run has to come back to it.
  const int steps = 21;
  const std::string step(200, 'd');
  std::string shown = dir.driveForm();
  for (int i = 0; i < steps; ++i) shown += "\\" + step;
  ASSERT_GT(shown.size(), 4096u);
  const std::string down = "for i in $(seq " + std::to_string(steps) + "); do mkdir " + step +
                           " && cd -P " + step + " || exit 126; done && printf 'Mo 0.01 echo 1\\r\\n" +
                           "Mo 0.01 cd ..\\r\\n' >WOCHLAUF.PRG &&";
  startInShell(down, "cat WOCHLAUF.LOG >'" + (io / "log") + "'");
  const Ended ended = finish();
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.err, "");
  EXPECT_NE(ended.out.find("Verzeichnis: " + shown + "\n"), std::string::npos);
  std::string expected = blockText(dir, 0);
  expected.replace(expected.find(dir.driveForm()), dir.driveForm().size(), shown);
  expected.replace(expected.find("ENDE"), 0, "  1 $echo 1$\n  2 $cd ..$\n");
  EXPECT_EQ(unstamped(io.read("log")), expected);
  EXPECT_EQ(std::system(("rm -rf '" + (dir / step) + "'").c_str()), 0);
}

TEST_F(LogLock, AStartDirectoryWithoutANameIsSaidOnceAndNotMistakenForAnother) {
  // Gone while the run starts in it, and the shell's PWD names another
  // directory: that name would be a lie.
  startInShell("mkdir weg && cd -P weg && rmdir ../weg && export PWD='" + dir.path() + "' &&",
               "true");
  const Ended ended = finish();
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.err,
            "Der Name des Startverzeichnisses ist nicht zu ermitteln: Datei oder Verzeichnis "
            "nicht vorhanden; angenommen wird /\n");
  EXPECT_NE(ended.out.find("Verzeichnis: C:\\\n"), std::string::npos) << ended.out;
  EXPECT_NE(ended.out.find("Datei WOCHLAUF.PRG existiert nicht."), std::string::npos);
}

}  // namespace
}  // namespace wochlauf::posix
