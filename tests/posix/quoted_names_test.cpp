// A directory-mode entry whose directory or program name holds a character
// the shell reads specially, run by the real wochlauf binary: it enters
// exactly its directory and calls exactly its program, or calls nothing.
// Programs named like the pieces the shell would cut the name into wait in
// PATH as traps and must not run.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/posix/binary_run.h"
#include "support/scratch_dir_posix.h"

namespace wochlauf::posix {
namespace {

using testing::ScratchDir;
using namespace std::chrono_literals;

struct Ended {
  int status;  // -1 when it did not end within a minute
  std::string err;
};

// Runs the tool in the scratch directory with `path` as PATH and the keyboard
// at its end. The day does not matter: every entry names all seven.
Ended runTool(const ScratchDir& dir, const std::string& path) {
  testing::StartOptions options;
  options.directory = dir.path();
  options.environment = {"PATH=" + path};
  options.fakeTime = false;
  testing::BinaryRun run;
  run.start(options);
  const int status = run.finish(60s);
  return {status, run.errors()};
}

// A program that notes in `marker` (in the scratch directory) where it ran.
std::string noting(const ScratchDir& dir, const std::string& marker) {
  return "#!/bin/sh\npwd > '" + dir / marker + "'\n";
}

TEST(QuotedNames, EachEntryStartsOnlyItsOwnProgramInItsOwnDirectory) {
  ScratchDir dir;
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
  const Ended ended = runTool(dir, dir / "bin" + ":/usr/bin:/bin");
  ASSERT_EQ(ended.status, 0) << ended.err;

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
