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
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/posix/binary_run.h"
#include "support/scratch_dir_posix.h"

extern char** environ;

namespace wochlauf::posix {
namespace {

using testing::fakeTimeLibrary;
using testing::ScratchDir;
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

class LogLock : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = fakeTimeLibrary();
    if (library_.empty()) {
      if (std::getenv("CI") != nullptr) FAIL() << "libfaketime is missing (apt-get install faketime)";
      GTEST_SKIP() << "libfaketime is missing (apt-get install faketime); these runs need it";
    }
  }

  // Starts `wrapper` (words in front of the binary, such as "flock
  // WOCHLAUF.LOG") in the run directory; does not wait.
  // `before` runs first in the run directory's shell, `after` once the run
  // has ended (its status stays the shell's).
  void start(const std::string& wrapper = "", const std::string& patience = "",
             const std::string& before = "", const std::string& after = "") {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (entry.rfind("WOCHLAUF_", 0) != 0 && entry.rfind("LD_PRELOAD=", 0) != 0 &&
          entry.rfind("FAKETIME", 0) != 0 && entry.rfind("ASAN_OPTIONS=", 0) != 0) {
        env.push_back(entry);
      }
    }
    // The sanitizer build: libfaketime comes before the sanitizer's runtime.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
                  "verify_asan_link_order=0");
    env.push_back("LD_PRELOAD=" + library_);
    env.push_back("FAKETIME=@2024-03-04 10:00:00");
    env.push_back("TZ=UTC0");
    env.push_back("LC_ALL=C.UTF-8");
    if (!patience.empty()) env.push_back("WOCHLAUF_LOCK_WAIT=" + patience);
    const std::string run = wrapper + " '" + WOCHLAUF_BINARY + "' </dev/null >'" + (io / "out") +
                            "' 2>'" + (io / "err") + "'";
    const std::string script = "cd '" + dir.path() + "' && " + before +
                               (after.empty() ? " exec " + run
                                              : run + "; status=$?; " + after + "; exit $status");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    began_ = Clock::now();
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);  // a wrapper's child goes with it when a run is killed
      const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
      execve("/bin/sh", const_cast<char**>(argv), envp.data());
      _exit(127);
    }
  }

  // Waits for the run's end: its state, not a fixed time.
  Ended finish(Clock::duration limit = 30s) {
    Ended ended;
    int status = 0;
    rusage usage{};
    const auto deadline = Clock::now() + limit;
    while (wait4(pid_, &status, WNOHANG, &usage) != pid_) {
      if (Clock::now() > deadline) {
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        return ended;
      }
      std::this_thread::sleep_for(10ms);
    }
    ended.took = Clock::now() - began_;
    ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ended.wakeUps = usage.ru_nvcsw;
    ended.out = io.read("out");
    ended.err = io.read("err");
    return ended;
  }

  // Until the error output holds `text`, at most `limit`.
  bool errorShows(const std::string& text, Clock::duration limit = 20s) {
    for (const auto deadline = Clock::now() + limit; Clock::now() < deadline;) {
      if (io.read("err").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  void TearDown() override {
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid() const { return pid_; }

  ScratchDir dir{/*enter=*/false};
  ScratchDir io{/*enter=*/false};

 private:
  std::string library_;
  pid_t pid_ = -1;
  Clock::time_point began_;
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
  if (access("/usr/bin/flock", X_OK) != 0 && std::system("command -v flock >/dev/null") != 0) {
    GTEST_SKIP() << "flock(1) is missing (util-linux)";
  }
  dir.write("WOCHLAUF.PRG", "Mo 0.01 echo 1\r\nMo 0.01 echo 2\r\n");
  dir.write("WOCHLAUF.LOG", "");
  std::string expected;
  for (const char* wrapper : {"flock WOCHLAUF.LOG", "flock -s WOCHLAUF.LOG"}) {
    SCOPED_TRACE(wrapper);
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
  start("", "3");
  for (const auto deadline = Clock::now() + 20s; !dir.exists("bereit") && Clock::now() < deadline;) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(dir.exists("bereit"));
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
  start("", "2");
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
  ASSERT_TRUE(errorShows("WOCHLAUF.LOG ist gesperrt; warte bis zu 60 s ...\n"));
  const auto asked = Clock::now();
  kill(pid(), SIGINT);
  const Ended ended = finish();
  ::close(holder);
  EXPECT_LT(Clock::now() - asked, 10s) << "the wait went on after the interruption";
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(ended.err, "WOCHLAUF.LOG ist gesperrt; warte bis zu 60 s ...\nDie Datei WOCHLAUF.LOG "
                       "kann nicht beschrieben werden: Unterbrochen; es wurde nichts gestartet.\n");
  EXPECT_FALSE(dir.exists("eins"));
}

TEST_F(LogLock, AScratchFileAnotherRunHoldsIsToldAndWaitedForAWhile) {
  dir.write("WOCHLAUF.PRG", "Mo 0.01 echo 1\r\n");
  dir.write("wochlauf.dum", "");
  const int holder = ::open((dir / "wochlauf.dum").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);  // as a live run holds its scratch file
  start();
  const Ended ended = finish();
  ::close(holder);
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.err, "wochlauf.dum ist gesperrt; warte bis zu 5 s ...\n");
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
  start("", "", down, "cat WOCHLAUF.LOG >'" + (io / "log") + "'");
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
  start("", "", "mkdir weg && cd -P weg && rmdir ../weg && export PWD='" + dir.path() + "' &&",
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
