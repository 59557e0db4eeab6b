// A directory-mode entry whose directory or program name holds a character
// the shell reads specially, run by the real wochlauf binary: it enters
// exactly its directory and calls exactly its program, or calls nothing.
// Programs named like the pieces the shell would cut the name into wait in
// PATH as traps and must not run.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "support/scratch_dir_posix.h"

extern char** environ;

namespace wochlauf::posix {
namespace {

using testing::ScratchDir;

// Runs the tool in the scratch directory with `path` as PATH and the keyboard
// at its end; the exit status, or -1 when it did not end within a minute.
int runTool(const ScratchDir& dir, const std::string& path) {
  std::vector<std::string> env{"PATH=" + path, "LC_ALL=C.UTF-8"};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("WOCHLAUF_DRIVE_", 0) != 0 && entry.rfind("PATH=", 0) != 0 &&
        entry.rfind("LC_", 0) != 0 && entry.rfind("LANG=", 0) != 0)
      env.push_back(entry);
  }
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string binary = WOCHLAUF_BINARY;
  char* argv[] = {binary.data(), nullptr};

  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_addopen(&io, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&io, 1, (dir / "io/out.txt").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&io, 2, (dir / "io/err.txt").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, argv[0], &io, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&io);
  if (started != 0) return -1;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A program that notes in `marker` (in the scratch directory) where it ran.
std::string noting(const ScratchDir& dir, const std::string& marker) {
  return "#!/bin/sh\npwd > '" + dir / marker + "'\n";
}

TEST(QuotedNames, EachEntryStartsOnlyItsOwnProgramInItsOwnDirectory) {
  ScratchDir dir;
  dir.mkdir("io");
  dir.mkdir("x");
  dir.mkdir("p;q");
  dir.mkdir("bin");
  // What "a;b.sh", "c&d.sh" and "e$(t).sh" fall apart into, unquoted.
  for (const char* trap : {"a", "b.sh", "c", "d.sh", "t", "e.sh"})
    dir.write(std::string("bin/") + trap, noting(dir, std::string("trap-") + trap), true);
  dir.write("x/c&d.sh", noting(dir, "ran-c&d"), true);
  dir.write("p;q/r.sh", noting(dir, "ran-r"), true);
  const std::string every = "MoDiMiDoFrSaSo 0.01 +";
  dir.write("WOCHLAUF.PRG", every + dir.driveForm("x\\a;b.sh") + "\r\n" +        // absent
                                every + dir.driveForm("x\\c&d.sh") + " -v\r\n" +  // present
                                every + dir.driveForm("x\\e$(t).sh") + "\r\n" +   // absent
                                every + dir.driveForm("p;q\\r.sh") + "\r\n");
  ASSERT_EQ(runTool(dir, dir / "bin" + ":/usr/bin:/bin"), 0) << dir.read("io/err.txt");

  for (const char* trap : {"a", "b.sh", "c", "d.sh", "t", "e.sh"})
    EXPECT_FALSE(dir.exists(std::string("trap-") + trap)) << trap;
  EXPECT_EQ(dir.read("ran-c&d"), dir / "x\n");
  EXPECT_EQ(dir.read("ran-r"), dir / "p;q\n");
  // The run log keeps the split's texts, without the quotes handed over.
  const std::string log = dir.read("WOCHLAUF.LOG");
  EXPECT_NE(log.find(" a;b.sh\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" " + testing::quotedWhenBlank(dir.driveForm("p;q")) + "\r\n"),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace wochlauf::posix
