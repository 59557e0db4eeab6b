#include "host/posix/machine_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/posix/interpreter.h"
#include "support/scratch_dir_posix.h"
#include "support/views_in_step.h"

namespace wochlauf::posix {
namespace {

using testing::EnvVar;
using testing::ScratchDir;
using Missing = MachineAnswer::Missing;

// A tree with a mapped drive D: = data, a directory no one may enter and a
// file where a directory is expected.
class MachineViewTest : public ::testing::Test {
 protected:
  MachineViewTest() {
    dir.mkdir("a/b");
    dir.mkdir("data/in");
    dir.mkdir("gesperrt");
    dir.write("datei.txt", "x");
    dir.write("a/prog.sh", "#!/bin/sh\n", true);
    dir.write("a/nur-lesbar.sh", "#!/bin/sh\n");
    dir.write("a/nacht.bat", "echo\n");
    dir.mkdir("bin");
    dir.write("bin/im-pfad", "#!/bin/sh\n", true);
    ::chmod((dir / "gesperrt").c_str(), 0);
    drives.map('C', "/");
    drives.map('D', dir / "data");
  }
  ~MachineViewTest() override { ::chmod((dir / "gesperrt").c_str(), 0755); }

  ScratchDir dir{false};
  DriveMap drives;
  EnvVar path{"PATH", dir / "bin" + ":/usr/bin:/bin"};
};

std::string missingName(Missing missing) {
  switch (missing) {
    case Missing::Drive: return "drive";
    case Missing::Directory: return "directory";
    case Missing::Program: return "program";
    case Missing::Nothing: break;
  }
  return "nothing";
}

// One run's lines in order, each with what the view answers and where it
// stands afterwards; the checker's own directory never moves.
TEST_F(MachineViewTest, FollowsARunsChangesAndFindsItsPrograms) {
  const bool root = geteuid() == 0;  // root enters any directory
  const std::string here = std::filesystem::current_path().string();
  const struct {
    std::string line;
    Missing missing;
    std::string name;
    std::string after;  // the current directory afterwards
  } cases[] = {
      {"E:", Missing::Drive, "E:", dir.driveForm()},
      {"cd E:\\x", Missing::Drive, "E:", dir.driveForm()},
      {"cd " + dir.driveForm("fehlt"), Missing::Directory, dir.driveForm("fehlt"), dir.driveForm()},
      {"cd " + dir.driveForm("datei.txt"), Missing::Directory, dir.driveForm("datei.txt"),
       dir.driveForm()},
      {"cd " + dir.driveForm("gesperrt"), root ? Missing::Nothing : Missing::Directory,
       root ? "" : dir.driveForm("gesperrt"), root ? dir.driveForm("gesperrt") : dir.driveForm()},
      {"cd " + dir.driveForm("a"), Missing::Nothing, "", dir.driveForm("a")},
      {"prog.sh -x", Missing::Nothing, "", dir.driveForm("a")},
      {"nur-lesbar.sh", Missing::Program, "nur-lesbar.sh", dir.driveForm("a")},
      {"\"prog.sh\" 1", Missing::Nothing, "", dir.driveForm("a")},
      {dir.driveForm("a\\prog.sh"), Missing::Nothing, "", dir.driveForm("a")},
      {"b\\prog.sh", Missing::Program, "b\\prog.sh", dir.driveForm("a")},
      {"./prog.sh", Missing::Nothing, "", dir.driveForm("a")},
      {"../a/fehlt.sh", Missing::Program, "../a/fehlt.sh", dir.driveForm("a")},
      {"im-pfad 2", Missing::Nothing, "", dir.driveForm("a")},
      {"keinprogramm_xyz 3", Missing::Program, "keinprogramm_xyz", dir.driveForm("a")},
      {"call nacht.bat 1", Missing::Nothing, "", dir.driveForm("a")},
      {"call fehlt.bat", Missing::Program, "fehlt.bat", dir.driveForm("a")},
      {"call keinprogramm_xyz", Missing::Program, "keinprogramm_xyz", dir.driveForm("a")},
      // Built-ins and words only the shell can read are never missing.
      {"echo hallo", Missing::Nothing, "", dir.driveForm("a")},
      {"dir > liste.txt", Missing::Nothing, "", dir.driveForm("a")},
      {"if true; then x; fi", Missing::Nothing, "", dir.driveForm("a")},
      {"$PROG 1", Missing::Nothing, "", dir.driveForm("a")},
      {"A=1 x", Missing::Nothing, "", dir.driveForm("a")},
      {"x* 1", Missing::Nothing, "", dir.driveForm("a")},
      // An open quote runs to the line's end, as the run reads the name.
      {"\"offen", Missing::Program, "offen", dir.driveForm("a")},
      {"", Missing::Nothing, "", dir.driveForm("a")},
      // A relative directory is taken from where the run stands now.
      {"cd b", Missing::Nothing, "", dir.driveForm("a\\b")},
      {"cd in", Missing::Directory, "in", dir.driveForm("a\\b")},
      {"D:", Missing::Nothing, "", "D:\\"},
      {"cd in", Missing::Nothing, "", "D:\\in"},
      {"cd ..\\..\\..", Missing::Nothing, "", "D:\\"},
      {"cd C:\\", Missing::Nothing, "", "D:\\"},
      {"C:", Missing::Nothing, "", "C:\\"},
  };
  const auto machine = makeMachine(drives, dir.path());
  auto view = machine->viewFromStart();
  for (const auto& c : cases) {
    const MachineAnswer answer = view->look(c.line);
    const bool change = c.missing == Missing::Drive || c.missing == Missing::Directory;
    EXPECT_EQ(missingName(answer.missing), missingName(c.missing)) << c.line;
    EXPECT_EQ(answer.name, c.name) << c.line;
    EXPECT_EQ(answer.outcome == CommandOutcome::ChangeFailed, change) << c.line;
    EXPECT_EQ(view->currentDirectory(), c.after) << c.line;
  }
  EXPECT_EQ(std::filesystem::current_path().string(), here);
}

// The view and the interpreter follow the same drive and directory rules:
// the same changes succeed and fail, and leave both in the same place.
TEST_F(MachineViewTest, ChangesAsTheInterpreterCarriesThemOut) {
  const std::vector<std::string> lines = {
      "cd a",       "cd fehlt", "cd \"a\\b\"", "D:",     "cd in",      "E:",
      "cd \\",      "cd C:..",  "C:",         "cd ..",  "cd /",       "cd " + dir.driveForm(),
      "cd datei.txt", "D:",     "cd C:\\",    "C:",     "chdir a\\b", "cd ..\\..",
  };
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  InterpreterIo io;
  io.error = [](const std::string&) {};
  io.output = [](const std::string&) {};
  Interpreter interpreter(drives, dir.path(), io);
  const auto machine = makeMachine(drives, dir.path());
  auto view = machine->viewFromStart();
  for (const std::string& line : lines) {
    const CommandOutcome ran = interpreter.run(line);
    EXPECT_EQ(view->look(line).outcome, ran) << line;
    EXPECT_EQ(view->currentDirectory(), interpreter.currentDirectory()) << line;
  }
  std::filesystem::current_path(before);
}

// What the machine kept for one view holds for every other: changes of
// drive and directory that succeed and fail, programs found and missing in
// each place, short lines and long ones.
TEST_F(MachineViewTest, LaterViewsMeetWhatTheFirstMet) {
  const auto machine = makeMachine(drives, dir.path());
  wochlauf::testing::expectLaterViewsMeetWhatTheFirstMet(
      *machine, {"prog.sh", "cd a", "prog.sh", "nur-lesbar.sh", "E:", "cd fehlt", "cd b",
                 "prog.sh", "keinprogramm_xyz --lange --zeile", "D:", "cd in", "prog.sh",
                 "cd ..", "keinprogramm_xyz --lange --zeile", "C:", "cd ..",
                 "./prog.sh", dir.driveForm("a\\prog.sh") + " --lange --zeile", "cd \\",
                 "cd " + dir.driveForm("a"), "im-pfad", "D:", "C:", "cd ..", "im-pfad"});
}

}  // namespace
}  // namespace wochlauf::posix
