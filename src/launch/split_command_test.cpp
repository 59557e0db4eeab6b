#include "launch/split_command.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace wochlauf {
namespace {

struct SplitCase {
  const char* command;
  const char* programPart;
  const char* parameters;
  const char* programDirectory;
  const char* programDrive;
  const char* programName;
};

void expectSplit(const SplitCase& c) {
  SCOPED_TRACE(std::string("command text [") + c.command + "]");
  const LaunchPlan plan = splitDirectoryModeCommand(c.command);
  EXPECT_EQ(plan.programPart, c.programPart);
  EXPECT_EQ(plan.parameters, c.parameters);
  EXPECT_EQ(plan.programDirectory, c.programDirectory);
  EXPECT_EQ(plan.programDrive, c.programDrive);
  EXPECT_EQ(plan.programName, c.programName);
  // The split the launcher hands over from logs the same five texts.
  for (const NameQuoting& quoting : {kCmdNameQuoting, kShellNameQuoting}) {
    const LaunchPlan launched = splitForInterpreter(c.command, quoting).plan;
    EXPECT_EQ(launched.programPart, c.programPart);
    EXPECT_EQ(launched.parameters, c.parameters);
    EXPECT_EQ(launched.programDirectory, c.programDirectory);
    EXPECT_EQ(launched.programDrive, c.programDrive);
    EXPECT_EQ(launched.programName, c.programName);
  }
}

TEST(SplitDirectoryModeCommand, WorkedExamples) {
  const SplitCase cases[] = {
      {R"("C:\Program Files\App\app.exe" -x)", R"("C:\Program Files\App\app.exe")",
       "-x", R"("C:\Program Files\App")", "C:", "app.exe"},
      {R"(C:\TOOLS\SCAN.EXE /A)", R"(C:\TOOLS\SCAN.EXE)", "/A", R"(C:\TOOLS)", "C:",
       "SCAN.EXE"},
      {R"(D:\BAT\NIGHT.bat)", R"(D:\BAT\NIGHT.bat)", "", R"(D:\BAT)", "D:",
       "NIGHT.bat"},
      {R"("C:\My Apps\My Prog.exe" -x "a b")", R"("C:\My Apps\My Prog.exe")",
       R"(-x "a b")", R"("C:\My Apps")", "C:", R"("My Prog.exe")"},
      {R"(C:\TOOLS\SCAN.EXE    /A  /B)", R"(C:\TOOLS\SCAN.EXE)", "/A  /B",
       R"(C:\TOOLS)", "C:", "SCAN.EXE"},
      // No closing double quote: everything is the program part.
      {R"("C:\My Apps\prog.exe -x)", R"("C:\My Apps\prog.exe -x)", "",
       R"("C:\My Apps")", "C:", R"("prog.exe -x")"},
      {R"("C:\TOOLS\X.EXE")", R"("C:\TOOLS\X.EXE")", "", R"(C:\TOOLS)", "C:", "X.EXE"},
      {R"(C:\X.EXE)", R"(C:\X.EXE)", "", "C:", "C:", "X.EXE"},
      {R"(\X.EXE /Q)", R"(\X.EXE)", "/Q", "", "", "X.EXE"},
      {R"("\X.EXE")", R"("\X.EXE")", "", "", "", "X.EXE"},
      {R"(TOOLS\SCAN.EXE)", R"(TOOLS\SCAN.EXE)", "", "TOOLS", "TO", "SCAN.EXE"},
      {R"(C:\TOOLS\ /A)", R"(C:\TOOLS\)", "/A", R"(C:\TOOLS)", "C:", ""},
  };
  for (const auto& c : cases) expectSplit(c);
}

TEST(SplitDirectoryModeCommand, QuotesAndSeparators) {
  const SplitCase cases[] = {
      // A pair of quotes in the middle still groups the blank; only the
      // leading quote of the directory goes, the closing one stays and the
      // directory is wrapped again for its blank.
      {R"("C:\a b"\x.exe p)", R"("C:\a b"\x.exe)", "p", R"("C:\a b"")", "C:",
       "x.exe"},
      // Only one quote is taken off each end.
      {R"(""C:\X\Y.EXE"")", R"(""C:\X\Y.EXE"")", "", R"("C:\X)", R"("C)",
       R"(Y.EXE")"},
      // A quote at the start of the name and at the end of the directory is
      // no quote to remove.
      {R"(C:\X"\"Y.EXE /Q)", R"(C:\X"\"Y.EXE)", "/Q", R"(C:\X")", "C:", R"("Y.EXE)"},
      // Quotes and blanks inside the parameters stay as they are.
      {R"(C:\T\A.EXE   "x  y"  z)", R"(C:\T\A.EXE)", R"("x  y"  z)", R"(C:\T)", "C:",
       "A.EXE"},
      // A tab is an ordinary character, not a separator.
      {"C:\\T\\A.EXE\t/X", "C:\\T\\A.EXE\t/X", "", "C:\\T", "C:", "A.EXE\t/X"},
      // A one-character directory gives a one-character drive.
      {R"(C\A.EXE)", R"(C\A.EXE)", "", "C", "C", "A.EXE"},
      // The first blank after an even number of quotes ends the program part.
      {R"("C:\A B\X.EXE" "C:\P Q" R)", R"("C:\A B\X.EXE")", R"("C:\P Q" R)",
       R"("C:\A B")", "C:", "X.EXE"},
  };
  for (const auto& c : cases) expectSplit(c);
}

// A program part without a backslash has no directory to change to: the
// program part (one outer quote off each end, wrapped again for a blank) is
// the name.
TEST(SplitDirectoryModeCommand, WithoutBackslash) {
  const SplitCase cases[] = {
      {"SCAN.EXE /A", "SCAN.EXE", "/A", "", "", "SCAN.EXE"},
      {"C:SCAN.EXE", "C:SCAN.EXE", "", "", "", "C:SCAN.EXE"},
      {"/usr/bin/tool -x", "/usr/bin/tool", "-x", "", "", "/usr/bin/tool"},
      {"", "", "", "", "", ""},
      {R"("My Prog.exe" -x)", R"("My Prog.exe")", "-x", "", "", R"("My Prog.exe")"},
      {R"("SCAN.EXE")", R"("SCAN.EXE")", "", "", "", "SCAN.EXE"},
      {R"(")", R"(")", "", "", "", ""},
  };
  for (const auto& c : cases) expectSplit(c);
}

}  // namespace
}  // namespace wochlauf
