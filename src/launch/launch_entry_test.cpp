#include "launch/launch_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "run/run_context.h"
#include "run/run_driver.h"
#include "schedule/select_entry.h"
#include "support/pieced_texts.h"
#include "support/scripted_host.h"
#include "support/step_fixture.h"

namespace wochlauf {
namespace {

using testing::ScriptedHost;
using Lines = std::vector<std::string>;

class LaunchEntryTest : public testing::StepTest<> {
 protected:
  LaunchEntryTest() : StepTest(8, 15, 9) {}

  void launch(const std::string& command, bool directoryMode) {
    ScheduleEntry entry;
    entry.waitSeconds = 5;
    entry.directoryMode = directoryMode;
    entry.commandText = command;
    launchEntry(ctx, entry);
  }

  // No command, console line or log line from a case before.
  void startAfresh() {
    host.commands.clear();
    host.console.clear();
    host.files["WOCHLAUF.LOG"].clear();
    openLog();
  }

  // The run log's lines without their time stamps ("04-12-2004 08:15:09").
  Lines logTexts() {
    Lines texts;
    const std::string& bytes = host.files["WOCHLAUF.LOG"];
    std::size_t from = 0;
    while (from < bytes.size()) {
      const auto end = bytes.find("\r\n", from);
      EXPECT_NE(end, std::string::npos) << "line without CR LF";
      if (end == std::string::npos) break;
      const std::string line = bytes.substr(from, end - from);
      EXPECT_EQ(line.substr(0, 20), "04-12-2004 08:15:09 ") << line;
      texts.push_back(line.substr(std::min<std::size_t>(line.size(), 19)));
      from = end + 2;
    }
    return texts;
  }

  Lines consoleLines() const {
    Lines lines;
    for (const auto& event : host.console) {
      EXPECT_EQ(event.kind, ScriptedHost::Kind::Line) << event.text;
      lines.push_back(event.text);
    }
    return lines;
  }
};

// Five lines of the plan in the order drive, directory, name, program part,
// parameters, each with the blank after the time stamp.
Lines planLines(const std::string& drive, const std::string& directory,
                const std::string& name, const std::string& programPart,
                const std::string& parameters) {
  return {" " + drive, " " + directory, " " + name, " " + programPart,
          " " + parameters};
}

struct DirectoryCase {
  const char* command;
  Lines log;
  Lines commands;
};

TEST_F(LaunchEntryTest, DirectoryModeHandsOverDriveDirectoryAndCall) {
  const DirectoryCase cases[] = {
      {R"("C:\Program Files\App\app.exe" -x)",
       planLines("C:", R"("C:\Program Files\App")", "app.exe",
                 R"("C:\Program Files\App\app.exe")", "-x"),
       {"C:", R"(cd "C:\Program Files\App")", "app.exe -x"}},
      {R"(C:\TOOLS\SCAN.EXE /A)",
       planLines("C:", R"(C:\TOOLS)", "SCAN.EXE", R"(C:\TOOLS\SCAN.EXE)", "/A"),
       {"C:", R"(cd C:\TOOLS)", "SCAN.EXE /A"}},
      {R"(D:\BAT\NIGHT.bat)",
       planLines("D:", R"(D:\BAT)", "NIGHT.bat", R"(D:\BAT\NIGHT.bat)", ""),
       {"D:", R"(cd D:\BAT)", "call NIGHT.bat "}},
      {R"("C:\My Apps\My Prog.exe" -x "a b")",
       planLines("C:", R"("C:\My Apps")", R"("My Prog.exe")",
                 R"("C:\My Apps\My Prog.exe")", R"(-x "a b")"),
       {"C:", R"(cd "C:\My Apps")", R"("My Prog.exe" -x "a b")"}},
      // An empty drive is not handed over (it would open an interactive
      // interpreter); the empty directory change still is.
      {R"(\X.EXE /Q)", planLines("", "", "X.EXE", R"(\X.EXE)", "/Q"),
       {"cd ", "X.EXE /Q"}},
      // The first two characters of a relative directory are no drive: "TO"
      // (or "sh" on a POSIX host) would run as a command of its own. The log
      // keeps them as split.
      {R"(TOOLS\SCAN.EXE)",
       planLines("TO", "TOOLS", "SCAN.EXE", R"(TOOLS\SCAN.EXE)", ""),
       {"cd TOOLS", "SCAN.EXE "}},
      {R"(share\x.sh -v)", planLines("sh", "share", "x.sh", R"(share\x.sh)", "-v"),
       {"cd share", "x.sh -v"}},
      {R"("1:\X.EXE")", planLines("1:", "1:", "X.EXE", R"("1:\X.EXE")", ""),
       {"cd 1:", "X.EXE "}},
      // A program in the root of a drive starts from that root: "cd D:" would
      // only show D:'s current directory. The log keeps "D:".
      {R"(D:\X.EXE /Q)", planLines("D:", "D:", "X.EXE", R"(D:\X.EXE)", "/Q"),
       {"D:", R"(cd D:\)", "X.EXE /Q"}},
      {R"("e:\My Prog.exe")", planLines("e:", "e:", R"("My Prog.exe")", R"("e:\My Prog.exe")", ""),
       {"e:", R"(cd e:\)", R"("My Prog.exe" )"}},
      {R"(C:\TOOLS\ /A)", planLines("C:", R"(C:\TOOLS)", "", R"(C:\TOOLS\)", "/A"),
       {"C:", R"(cd C:\TOOLS)", " /A"}},
      // Without a backslash there is neither a drive nor a directory.
      {"SCAN.EXE /A", planLines("", "", "SCAN.EXE", "SCAN.EXE", "/A"),
       {"cd ", "SCAN.EXE /A"}},
      {"C:SCAN.EXE", planLines("", "", "C:SCAN.EXE", "C:SCAN.EXE", ""),
       {"cd ", "C:SCAN.EXE "}},
      {"/usr/bin/tool -x", planLines("", "", "/usr/bin/tool", "/usr/bin/tool", "-x"),
       {"cd ", "/usr/bin/tool -x"}},
      {"", planLines("", "", "", "", ""), {"cd ", " "}},
      {R"("My Prog.exe" -x)",
       planLines("", "", R"("My Prog.exe")", R"("My Prog.exe")", "-x"),
       {"cd ", R"("My Prog.exe" -x)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("command text [") + c.command + "]");
    host.files["WOCHLAUF.LOG"].clear();
    openLog();
    host.commands.clear();
    // The plan is in the run log before the first command runs.
    std::vector<std::size_t> logLinesAtCommand;
    host.onCommand = [&](const std::string&) {
      logLinesAtCommand.push_back(logTexts().size());
    };
    launch(c.command, true);
    EXPECT_EQ(logTexts(), c.log);
    EXPECT_EQ(host.commands, c.commands);
    EXPECT_EQ(logLinesAtCommand, std::vector<std::size_t>(c.commands.size(), 5u));
    EXPECT_TRUE(host.console.empty());
  }
}

// A directory or name with a character the interpreter reads specially is
// handed over between quotes, so that it enters exactly its directory and
// calls exactly its program; the run log keeps the split's own texts. Which
// characters count is the host's word.
TEST_F(LaunchEntryTest, DirectoryModeQuotesWhatTheInterpreterReadsSpecially) {
  const struct {
    const char* command;
    NameQuoting quoting;
    Lines log;
    Lines commands;
  } cases[] = {
      {R"(C:\Tom&Jerry\run.bat)", kCmdNameQuoting,
       planLines("C:", R"(C:\Tom&Jerry)", "run.bat", R"(C:\Tom&Jerry\run.bat)", ""),
       {"C:", R"(cd "C:\Tom&Jerry")", "call run.bat "}},
      {R"("C:\a^b\run.bat")", kCmdNameQuoting,
       planLines("C:", R"(C:\a^b)", "run.bat", R"("C:\a^b\run.bat")", ""),
       {"C:", R"(cd "C:\a^b")", "call run.bat "}},
      // %VAR% is left to the interpreter, which expands it inside quotes too.
      {R"("C:\100%\a&b.bat")", kCmdNameQuoting,
       planLines("C:", R"(C:\100%)", "a&b.bat", R"("C:\100%\a&b.bat")", ""),
       {"C:", R"(cd C:\100%)", R"(call "a&b.bat" )"}},
      {R"#(C:\x(1)\p;2.exe -v)#", kCmdNameQuoting,
       planLines("C:", R"#(C:\x(1))#", "p;2.exe", R"#(C:\x(1)\p;2.exe)#", "-v"),
       {"C:", R"#(cd "C:\x(1)")#", R"("p;2.exe" -v)"}},
      {R"("C:\%WINDIR%\My Tool,1.exe" a&b)", kCmdNameQuoting,
       planLines("C:", R"(C:\%WINDIR%)", R"("My Tool,1.exe")",
                 R"("C:\%WINDIR%\My Tool,1.exe")", "a&b"),
       {"C:", R"(cd C:\%WINDIR%)", R"("My Tool,1.exe" a&b)"}},
      // A quote inside a name would end the wrapping early on Windows.
      {R"(C:\X"\"a&b.exe)", kCmdNameQuoting,
       planLines("C:", R"(C:\X")", R"("a&b.exe)", R"(C:\X"\"a&b.exe)", ""),
       {"C:", R"(cd C:\X)", R"("a&b.exe" )"}},
      {R"(C:\x\a;b.sh)", kShellNameQuoting,
       planLines("C:", R"(C:\x)", "a;b.sh", R"(C:\x\a;b.sh)", ""),
       {"C:", R"(cd C:\x)", R"("a;b.sh" )"}},
      {R"(C:\x\$HOME&.sh -v)", kShellNameQuoting,
       planLines("C:", R"(C:\x)", "$HOME&.sh", R"(C:\x\$HOME&.sh)", "-v"),
       {"C:", R"(cd C:\x)", R"("$HOME&.sh" -v)"}},
      // A POSIX name may hold a quote: it stays.
      {R"(C:\a"b\x^1.sh)", kShellNameQuoting,
       planLines("C:", R"(C:\a"b)", "x^1.sh", R"(C:\a"b\x^1.sh)", ""),
       {"C:", R"(cd "C:\a"b")", "x^1.sh "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("command text [") + c.command + "]");
    host.quoting = c.quoting;
    host.files["WOCHLAUF.LOG"].clear();
    openLog();
    host.commands.clear();
    launch(c.command, true);
    EXPECT_EQ(logTexts(), c.log);
    EXPECT_EQ(host.commands, c.commands);
    EXPECT_TRUE(host.console.empty());
  }
}

struct SimpleCase {
  const char* command;
  const char* handedOver;
};

TEST_F(LaunchEntryTest, SimpleModeHandsOverTheWholeCommand) {
  const SimpleCase cases[] = {
      {"defrag c: -f", "defrag c: -f"},
      {R"(c:\batch\backup.bat)", R"(call c:\batch\backup.bat)"},
      // The batch marker counts anywhere, in lower case only.
      {R"(EDIT.EXE C:\AUTOEXEC.bat)", R"(call EDIT.EXE C:\AUTOEXEC.bat)"},
      {"run.batch now", "call run.batch now"},
      {R"(C:\BAT\NIGHT.BAT)", R"(C:\BAT\NIGHT.BAT)"},
      {R"(C:\BAT\NIGHT.Bat)", R"(C:\BAT\NIGHT.Bat)"},
      // An empty command is handed over as it is.
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("command text [") + c.command + "]");
    host.commands.clear();
    launch(c.command, false);
    EXPECT_EQ(host.commands, Lines{c.handedOver});
  }
  // A simple entry writes nothing to the run log and nothing to the console.
  EXPECT_EQ(host.files["WOCHLAUF.LOG"], "");
  EXPECT_TRUE(host.console.empty());
}

TEST_F(LaunchEntryTest, BatchMarkerInDirectoryModeLooksAtTheWholeCommand) {
  const SimpleCase cases[] = {
      {R"(C:\TOOLS\EDIT.EXE C:\AUTOEXEC.bat)", R"(call EDIT.EXE C:\AUTOEXEC.bat)"},
      {R"(C:\X.bat\RUN.EXE)", "call RUN.EXE "},
      {R"(C:\BAT\NIGHT.BAT)", "NIGHT.BAT "},
      {R"(C:\BAT\NIGHT.EXE A.Bat)", "NIGHT.EXE A.Bat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("command text [") + c.command + "]");
    host.commands.clear();
    launch(c.command, true);
    ASSERT_EQ(host.commands.size(), 3u);
    EXPECT_EQ(host.commands[2], c.handedOver);
  }
}

std::string repeat(char c, std::size_t count) { return std::string(count, c); }

// A text `length` characters long that starts with `head` and ends with `tail`.
std::string textOf(std::size_t length, const std::string& head,
                   const std::string& tail = "") {
  return head + repeat('X', length - head.size() - tail.size()) + tail;
}

struct LimitCase {
  const char* what;
  bool directoryMode;
  std::string command;
  Lines commands;
  Lines console;
};

// What the launcher reports to its observer, kept as it came.
struct SeenLaunch final : LaunchObserver {
  Lines commands;
  std::vector<CommandOutcome> outcomes;
  std::vector<Refusal> refusals;
  void handedOver(const std::string& commandLine, CommandOutcome outcome) override {
    commands.push_back(commandLine);
    outcomes.push_back(outcome);
  }
  void refused(const Refusal& refusal) override { refusals.push_back(refusal); }
};

Lines refusal(const std::string& first, const std::string& measured, int limit,
              const std::string& third) {
  return {first + "\"" + measured + "\" ist zu lang.",
          "Die Gesamtlaenge darf nicht mehr als " + std::to_string(limit) +
              " Zeichen betragen!",
          third};
}

TEST_F(LaunchEntryTest, LengthLimitsAtTheLimitAndOneAbove) {
  const std::string batch117 = textOf(117, "C:\\B\\", ".bat");
  const std::string batch118 = textOf(118, "C:\\B\\", ".bat");
  const std::string command122 = textOf(122, "EDIT.EXE ");
  const std::string command123 = textOf(123, "EDIT.EXE ");
  // Upper case is no marker: measured against 122 like any command.
  const std::string upperBat122 = textOf(122, "C:\\B\\", ".BAT");
  const std::string upperBat123 = textOf(123, "C:\\B\\", ".BAT");

  const std::string dir120 = textOf(120, "C:\\");
  const std::string dir121 = textOf(121, "C:\\");
  // With a blank the directory is wrapped in quotes, which count.
  const std::string blankDir118 = textOf(118, "C:\\A B");
  const std::string blankDir119 = textOf(119, "C:\\A B");

  const std::string andDir118 = textOf(118, "C:\\A&B");
  const std::string andDir119 = textOf(119, "C:\\A&B");
  const std::string semicolonName119 = textOf(119, "P;", ".EXE");
  const std::string semicolonName120 = textOf(120, "P;", ".EXE");

  const std::string params111 = textOf(111, "/");
  const std::string params112 = textOf(112, "/");
  const std::string batchParams108 = textOf(108, "/");  // "NIGHT.bat " + 108 = 118
  const std::string batchParams107 = textOf(107, "/");
  const std::string name121 = textOf(121, "P", ".EXE");
  const std::string name122 = textOf(122, "P", ".EXE");

  const LimitCase cases[] = {
      {"simple batch at 117", false, batch117, {"call " + batch117}, {}},
      {"simple batch at 118", false, batch118, {},
       refusal("Der Batch ", batch118, 117, "DER BATCH WURDE NICHT AUSGEFUEHRT!")},
      {"simple command at 122", false, command122, {command122}, {}},
      {"simple command at 123", false, command123, {},
       refusal("Das Kommando ", command123, 122, "DAS PROGRAMM WURDE NICHT AUSGEFUEHRT!")},
      {"upper-case BAT at 122", false, upperBat122, {upperBat122}, {}},
      {"upper-case BAT at 123", false, upperBat123, {},
       refusal("Das Kommando ", upperBat123, 122, "DAS PROGRAMM WURDE NICHT AUSGEFUEHRT!")},

      {"directory at 120", true, dir120 + "\\P.EXE", {"C:", "cd " + dir120, "P.EXE "}, {}},
      // A refused directory change ends the launch of the entry: the program
      // is not called wherever the run happens to be.
      {"directory at 121", true, dir121 + "\\P.EXE", {"C:"},
       refusal("Der Pfad ", dir121, 120, "DER PFAD WURDE NICHT AUSGEFUEHRT!")},
      {"quoted directory at 120", true, "\"" + blankDir118 + "\\P.EXE\"",
       {"C:", "cd \"" + blankDir118 + "\"", "P.EXE "}, {}},
      // The refusal shows it between two pairs of quotes: its own and those
      // of the message.
      {"quoted directory at 121", true, "\"" + blankDir119 + "\\P.EXE\"", {"C:"},
       refusal("Der Pfad ", "\"" + blankDir119 + "\"", 120,
               "DER PFAD WURDE NICHT AUSGEFUEHRT!")},

      // The quotes a special character brings count as those of a blank do:
      // a text they alone push over its limit is refused, showing them.
      {"directory with & at 120", true, andDir118 + "\\P.EXE",
       {"C:", "cd \"" + andDir118 + "\"", "P.EXE "}, {}},
      {"directory with & at 121", true, andDir119 + "\\P.EXE", {"C:"},
       refusal("Der Pfad ", "\"" + andDir119 + "\"", 120,
               "DER PFAD WURDE NICHT AUSGEFUEHRT!")},
      {"call of a name with ; at 122", true, "C:\\T\\" + semicolonName119,
       {"C:", "cd C:\\T", "\"" + semicolonName119 + "\" "}, {}},
      {"call of a name with ; at 123", true, "C:\\T\\" + semicolonName120, {"C:", "cd C:\\T"},
       refusal("Das Programm mit Parametern ", "\"" + semicolonName120 + "\" ", 122,
               "DAS PROGRAMM WURDE NICHT AUSGEFUEHRT!")},

      {"call at 122", true, "C:\\T\\ABCDEF.EXE " + params111,
       {"C:", "cd C:\\T", "ABCDEF.EXE " + params111}, {}},
      // A refused call ends the launch of the entry.
      {"call at 123", true, "C:\\T\\ABCDEF.EXE " + params112, {"C:", "cd C:\\T"},
       refusal("Das Programm mit Parametern ", "ABCDEF.EXE " + params112, 122,
               "DAS PROGRAMM WURDE NICHT AUSGEFUEHRT!")},
      // The blank after a name without parameters counts.
      {"call of a bare name at 122", true, "C:\\T\\" + name121,
       {"C:", "cd C:\\T", name121 + " "}, {}},
      {"call of a bare name at 123", true, "C:\\T\\" + name122, {"C:", "cd C:\\T"},
       refusal("Das Programm mit Parametern ", name122 + " ", 122,
               "DAS PROGRAMM WURDE NICHT AUSGEFUEHRT!")},

      {"batch call at 117", true, "D:\\BAT\\NIGHT.bat " + batchParams107,
       {"D:", "cd D:\\BAT", "call NIGHT.bat " + batchParams107}, {}},
      {"batch call at 118", true, "D:\\BAT\\NIGHT.bat " + batchParams108,
       {"D:", "cd D:\\BAT"},
       refusal("Der Batch ", "NIGHT.bat " + batchParams108, 117,
               "DER BATCH WURDE NICHT AUSGEFUEHRT!")},
      // The marker in the parameters makes it a batch call, measured at 117.
      {"call with .bat parameter at 118", true,
       "C:\\T\\EDIT.EXE " + textOf(109, "/", ".bat"), {"C:", "cd C:\\T"},
       refusal("Der Batch ", "EDIT.EXE " + textOf(109, "/", ".bat"), 117,
               "DER BATCH WURDE NICHT AUSGEFUEHRT!")},
  };
  ASSERT_EQ(batch117.size(), 117u);
  ASSERT_EQ(blankDir119.size(), 119u);
  ASSERT_EQ(("ABCDEF.EXE " + params111).size(), 122u);
  ASSERT_EQ(("NIGHT.bat " + batchParams107).size(), 117u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host.commands.clear();
    host.console.clear();
    host.files["WOCHLAUF.LOG"].clear();
    openLog();
    SeenLaunch seen;
    ctx.launchObserver = &seen;
    launch(c.command, c.directoryMode);
    ctx.launchObserver = nullptr;
    EXPECT_EQ(host.commands, c.commands);
    EXPECT_EQ(consoleLines(), c.console);
    // The report says what the console shows, whatever its wording: every
    // command handed over, and each refusal as exactly the lines shown.
    EXPECT_EQ(seen.commands, c.commands);
    EXPECT_EQ(seen.outcomes, std::vector<CommandOutcome>(c.commands.size(), CommandOutcome::Ran));
    Lines reported;
    for (const Refusal& r : seen.refusals)
      for (const std::string& line : refusalLines(ctx, r)) reported.push_back(line);
    EXPECT_EQ(reported, c.console);
    for (const Refusal& r : seen.refusals) {
      EXPECT_GT(r.text.size(), r.limit);
      EXPECT_NE(c.command.find(r.text.substr(r.text.find_first_not_of('"'), 8)),
                std::string::npos) << r.text;
    }
    // A refusal leaves no trace in the run log beyond the plan's five lines.
    EXPECT_EQ(logTexts().size(), c.directoryMode ? 5u : 0u);
    for (const auto& command : host.commands) EXPECT_LE(command.size(), 123u);
  }
}

// An observer whose console nobody reads takes each refusal in place: it
// sees the refused text where the launcher holds it, and the console's
// lines are never put together.
struct InPlaceRefusals final : LaunchObserver {
  struct Seen {
    Refusal::What what;
    const char* data;
    std::size_t size;
    std::size_t limit;
    std::string head;
  };
  std::vector<Seen> seen;
  int shownAfterwards = 0;
  void handedOver(const std::string&, CommandOutcome) override {}
  void refused(const Refusal&) override { ++shownAfterwards; }
  bool refusedInPlace(Refusal::What what, std::string_view text, std::size_t limit) override {
    seen.push_back({what, text.data(), text.size(), limit, std::string(text.substr(0, 12))});
    return true;
  }
};

TEST_F(LaunchEntryTest, AnObserverTakesARefusalInPlaceOfTheConsole) {
  const std::string giant = "ECHO " + repeat('G', 1 << 20);
  const struct {
    const char* what;
    std::string command;
    bool directoryMode;
    Refusal::What refused;
    std::size_t size;
    std::size_t limit;
    const char* head;
    bool viewOfTheEntry;  // the text is the entry's own, not a copy
    Lines commands;
  } cases[] = {
      {"giant command", giant, false, Refusal::What::Command, giant.size(), 122, "ECHO GGGGGGG",
       true, {}},
      {"batch", textOf(118, "C:\\B\\", ".bat"), false, Refusal::What::Batch, 118, 117,
       "C:\\B\\XXXXXXX", true, {}},
      {"directory", textOf(121, "C:\\") + "\\P.EXE", true, Refusal::What::Path, 121, 120,
       "C:\\XXXXXXXXX", false, {"C:"}},
      {"call with parameters", "C:\\T\\ABCDEF.EXE " + textOf(112, "/"), true,
       Refusal::What::ProgramWithParameters, 123, 122, "ABCDEF.EXE /", false,
       {"C:", "cd C:\\T"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    startAfresh();
    ScheduleEntry entry;
    entry.waitSeconds = 5;
    entry.directoryMode = c.directoryMode;
    entry.commandText = c.command;
    InPlaceRefusals observer;
    ctx.launchObserver = &observer;
    launchEntry(ctx, entry);
    ctx.launchObserver = nullptr;
    EXPECT_EQ(host.commands, c.commands);
    EXPECT_TRUE(host.console.empty());
    EXPECT_EQ(observer.shownAfterwards, 0);
    ASSERT_EQ(observer.seen.size(), 1u);
    const InPlaceRefusals::Seen& seen = observer.seen[0];
    EXPECT_EQ(seen.what, c.refused);
    EXPECT_EQ(seen.size, c.size);
    EXPECT_EQ(seen.limit, c.limit);
    EXPECT_EQ(seen.head, c.head);
    if (c.viewOfTheEntry) {
      EXPECT_EQ(static_cast<const void*>(seen.data),
                static_cast<const void*>(entry.commandText.data()));
    }
  }
}

TEST_F(LaunchEntryTest, BreakIsHonouredBetweenTheStepsOfALaunch) {
  // Typed while the drive change ran: the directory change and the call
  // are not handed over any more.
  host.breakDuring("C:");
  EXPECT_THROW(launch(R"(C:\TOOLS\SCAN.EXE /A)", true), RunEnded);
  EXPECT_EQ(host.commands, Lines{"C:"});
  EXPECT_EQ(host.transcript(), "*Unterbrochen*");
  EXPECT_EQ(host.openFileCount(), 0u);
  EXPECT_EQ(logTexts().size(), 5u);
}

TEST_F(LaunchEntryTest, BreakBeforeTheLaunchHandsNothingOver) {
  // The plain command goes the quick lane, the others the whole rule: each
  // asks before its first hand-over.
  for (const auto& [command, directoryMode] :
       {std::pair{"echo 0", false}, {"x.bat", false}, {R"(C:\TOOLS\SCAN.EXE)", true}}) {
    SCOPED_TRACE(command);
    startAfresh();
    host.breakAt(0);
    EXPECT_THROW(launch(command, directoryMode), RunEnded);
    EXPECT_TRUE(host.commands.empty());
  }
}

TEST_F(LaunchEntryTest, AChangeThatFailsEndsTheLaunchOfTheEntry) {
  const struct {
    const char* what;
    const char* failing;
    Lines commands;
  } cases[] = {
      {"no such drive", "Q:", {"Q:"}},
      {"no such directory", R"(cd Q:\GIBTSNICHT)", {"Q:", R"(cd Q:\GIBTSNICHT)"}},
      {"the root of a drive", R"(cd Q:\)", {"Q:", R"(cd Q:\)"}},
  };
  const Lines plan = {" Q:", R"( Q:\GIBTSNICHT)", " aufraeumen.bat", R"( Q:\GIBTSNICHT\aufraeumen.bat)", " "};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host.commands.clear();
    host.console.clear();
    host.failingChanges = {c.failing};
    host.files["WOCHLAUF.LOG"].clear();
    ctx.logFile = host.openForAppending("WOCHLAUF.LOG");
    const std::string command = std::string(c.failing) == R"(cd Q:\)"
                                    ? R"(Q:\aufraeumen.bat)"
                                    : R"(Q:\GIBTSNICHT\aufraeumen.bat)";
    SeenLaunch seen;
    ctx.launchObserver = &seen;
    launch(command, true);
    ctx.launchObserver = nullptr;
    // No call of a program of the same name wherever the run happens to be.
    EXPECT_EQ(host.commands, c.commands);
    // The report carries the failed change as its last hand-over.
    EXPECT_EQ(seen.commands, c.commands);
    ASSERT_FALSE(seen.outcomes.empty());
    EXPECT_EQ(seen.outcomes.back(), CommandOutcome::ChangeFailed);
    EXPECT_TRUE(seen.refusals.empty());
    // The host's own message is all the console shows; the run log keeps the
    // plan as split.
    ASSERT_EQ(host.console.size(), 1u);
    EXPECT_EQ(host.console[0].kind, ScriptedHost::Kind::Error);
    EXPECT_EQ(host.console[0].text, "Wechsel nach " + std::string(c.failing) +
                                         " nicht moeglich: scripted");
    if (command == R"(Q:\aufraeumen.bat)") {
      EXPECT_EQ(logTexts(), planLines("Q:", "Q:", "aufraeumen.bat", command, ""));
    } else {
      EXPECT_EQ(logTexts(), plan);
    }
  }
}

TEST_F(LaunchEntryTest, OnlyTheTextUpToTheFirstLineFeedIsHandedOver) {
  const struct {
    const char* what;
    bool directoryMode;
    std::string command;
    Lines commands;
    Lines log;
  } cases[] = {
      {"simple", false, "echo eins\nDi 1 echo zwei\n", {"echo eins"}, {}},
      {"blanks before the LF", false, "echo eins  \nDi 1 x\n", {"echo eins"}, {}},
      // A batch marker after the LF is another line's.
      {"marker after the LF", false, "echo eins\nMo 1 nacht.bat\n", {"echo eins"}, {}},
      {"marker before the LF", false, "nacht.bat\nMo 1 x\n", {"call nacht.bat"}, {}},
      {"nothing before the LF", false, "\nMo 1 x", {""}, {}},
      // The plan is the split of what is handed over.
      {"directory mode", true, "C:\\T\\A.EXE /x\nDi 1 +C:\\U\\B.EXE\n",
       {"C:", "cd C:\\T", "A.EXE /x"},
       planLines("C:", "C:\\T", "A.EXE", "C:\\T\\A.EXE", "/x")},
      // The limits measure the command line, not the lines after it.
      {"long text after the LF", false, "echo eins\n" + std::string(200, 'x'), {"echo eins"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host.commands.clear();
    host.console.clear();
    host.files["WOCHLAUF.LOG"].clear();
    ctx.logFile = host.openForAppending("WOCHLAUF.LOG");
    launch(c.command, c.directoryMode);
    EXPECT_EQ(host.commands, c.commands);
    EXPECT_EQ(logTexts(), c.log);
    EXPECT_TRUE(host.console.empty());
  }
}

// A schedule saved with LF line ends, in a whole run: the echo and the entry
// line keep the text as read, the interpreter gets its first line, and the
// error output says once what is wrong with the file and how to mend it.
TEST(LaunchInAWholeRun, LineFeedLineEndsAreNotedOnceAndCutTheCommand) {
  ScriptedHost host;
  host.setClock(2004, 4, 12, 8, 15, 9);  // a Monday
  host.consoleIsInteractive = false;
  // A CR right after a lone LF would belong to the line; these come later.
  const std::string first = "echo eins\nDi 1 echo zwei\nMo 1 echo drei";
  host.files["WOCHLAUF.PRG"] = "; Plan\nMo 1 eins\r\nMo 1 " + first + "\r\nMo 1 x\ny\r\n";
  EXPECT_EQ(runProgram(host), 0);
  EXPECT_EQ(host.commands, (Lines{"dir >wochlauf.dum", "echo eins", "x", "C:", "cd C:\\WORK"}));

  Lines notes;
  for (const auto& event : host.console) {
    if (event.kind == ScriptedHost::Kind::Error) notes.push_back(event.text);
  }
  EXPECT_EQ(notes, (Lines{"Hinweis: WOCHLAUF.PRG hat Zeilenenden nur mit LF statt CR LF.",
                          "Was nach dem ersten LF einer Zeile steht, wird nicht gestartet.",
                          "Umwandeln mit: unix2dos WOCHLAUF.PRG  oder  sed -i 's/$/\\r/' "
                          "WOCHLAUF.PRG"}));
  // The note comes with the first line that holds an LF (a comment here),
  // before anything of the run is started.
  const auto firstNote = std::find_if(host.console.begin(), host.console.end(),
                                      [](const auto& e) { return e.kind == ScriptedHost::Kind::Error; });
  EXPECT_EQ(std::find_if(host.console.begin(), firstNote,
                         [](const auto& e) { return e.text == "Es werden gestartet:"; }),
            firstNote);
  EXPECT_NE(host.transcript().find("\n" + first + "\n"), std::string::npos) << "echo as read";
  const std::string& log = host.files["WOCHLAUF.LOG"];
  EXPECT_NE(log.find(" 1 $" + first + "$\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" 2 $x\ny$\r\n"), std::string::npos) << log;
}

// The echo of a command that is no UTF-8: on a UTF-8 console one note on the
// error output for the whole run, after the echo; the interpreter gets the
// bytes as they are. A console of code page 437 shows them as written.
TEST(LaunchInAWholeRun, AnEchoThatIsNoUtf8IsNotedOnceOnAUtf8Console) {
  for (const bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8);
    ScriptedHost host;
    host.setClock(2004, 4, 12, 8, 15, 9);  // a Monday
    host.consoleIsInteractive = false;
    host.utf8Console = utf8;
    host.files["WOCHLAUF.PRG"] =
        "Mo 1 echo B\xC3\xBCro\r\nMo 1 echo B\x81ro\r\nMo 1 echo K\x94ln\r\n";
    EXPECT_EQ(runProgram(host), 0);
    EXPECT_EQ(host.commands, (Lines{"dir >wochlauf.dum", "echo B\xC3\xBCro", "echo B\x81ro",
                                    "echo K\x94ln", "C:", "cd C:\\WORK"}));
    Lines notes;
    for (const auto& event : host.console)
      if (event.kind == ScriptedHost::Kind::Error) notes.push_back(event.text);
    if (!utf8) {
      EXPECT_EQ(notes, Lines{});
      continue;
    }
    EXPECT_EQ(notes,
              (Lines{"Hinweis: WOCHLAUF.PRG enthaelt Zeichen, die kein UTF-8 sind (wohl von DOS "
                     "oder Windows).",
                     "Das Terminal zeigt sie falsch an; die Kommandos erhalten die Bytes "
                     "unveraendert.",
                     "Umwandeln mit: iconv -f CP850 -t UTF-8 WOCHLAUF.PRG > WOCHLAUF.PRG.neu  und "
                     "dann umbenennen"}));
    const auto note = std::find_if(host.console.begin(), host.console.end(),
                                   [](const auto& e) { return e.kind == ScriptedHost::Kind::Error; });
    const auto echo = std::find_if(host.console.begin(), host.console.end(),
                                   [](const auto& e) { return e.text == "echo B\x81ro"; });
    EXPECT_LT(echo - host.console.begin(), note - host.console.begin());
  }
}


// Pieces on the edges of the quick lane: points and ".bat", LFs, blanks at
// the ends, drives and directories, and lengths around each limit.
Lines piecedCommands(std::size_t count) {
  return testing::piecedTexts({"echo", " ", "  ", "x", "C:", "\\", "TOOLS\\", ".", ".bat", ".BAT",
                               "\n", "\r", "\t", "+", "\"", "a b", "\xC3\xBC",
                               "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"},
                              count, 7);
}

// One side of the comparison: a run at the step, with an observer.
struct LaunchSide {
  ScriptedHost host;
  RunContext ctx{host};
  SeenLaunch seen;
  LaunchSide() {
    host.setClock(2004, 4, 12, 8, 15, 9);
    host.consoleIsInteractive = false;
    host.failingChanges = {"cd C:\\TOOLS"};
    ctx.logFile = host.openForAppending(ctx.logFileName);
    ctx.launchObserver = &seen;
  }
};

// The quick lane may only shortcut the rule: for hand-picked commands,
// every length from 0 to 130 of three shapes, and thousands of pieced ones,
// in both modes, the launcher hands over, refuses, shows, logs and reports
// exactly what the rule alone does.
TEST(LaunchEntryLane, LaunchesExactlyAsTheWholeRule) {
  Lines commands = {"echo 0",      "",           "x",         "echo 1 ",     "a\nb",
                    "a.b",         "run.bat",    "RUN.BAT",   "echo\tx",     "  echo",
                    "C:\\X\\Y.EXE", "\n",         "....",      "1234567",     "12345678",
                    "123456789",   "abc\n",      "abcd\nefg", "abcdefg.",    ".abcdefgh"};
  for (std::size_t length = 0; length <= 130; ++length) {
    commands.push_back(std::string(length, 'e'));
    commands.push_back(std::string(length, 'e') + ".");
    if (length > 0) commands.push_back(std::string(length - 1, 'e') + "\n");
  }
  const Lines pieced = piecedCommands(5000);
  commands.insert(commands.end(), pieced.begin(), pieced.end());
  for (const bool directoryMode : {false, true}) {
    LaunchSide lane;
    LaunchSide rule;
    for (const std::string& command : commands) {
      SCOPED_TRACE(std::string(directoryMode ? "+" : "") + "[" + command + "]");
      ScheduleEntry entry;
      entry.waitSeconds = 5;
      entry.directoryMode = directoryMode;
      entry.commandText = command;
      launchEntry(lane.ctx, entry);
      launchEntryByRule(rule.ctx, entry);
      ASSERT_EQ(lane.host.commands, rule.host.commands);
      ASSERT_EQ(lane.host.transcript(), rule.host.transcript());
      ASSERT_EQ(lane.host.files["WOCHLAUF.LOG"], rule.host.files["WOCHLAUF.LOG"]);
      ASSERT_EQ(lane.seen.commands, rule.seen.commands);
      ASSERT_EQ(lane.seen.outcomes, rule.seen.outcomes);
      ASSERT_EQ(lane.seen.refusals.size(), rule.seen.refusals.size());
      for (std::size_t at = 0; at != rule.seen.refusals.size(); ++at) {
        EXPECT_EQ(lane.seen.refusals[at].what, rule.seen.refusals[at].what);
        EXPECT_EQ(lane.seen.refusals[at].text, rule.seen.refusals[at].text);
        EXPECT_EQ(lane.seen.refusals[at].limit, rule.seen.refusals[at].limit);
      }
    }
  }
}

}  // namespace
}  // namespace wochlauf
