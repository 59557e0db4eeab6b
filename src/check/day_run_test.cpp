// The preview is what a run does: for every schedule of a table and every
// weekday, the commands the checker lists are the commands a whole run of the
// driver hands to the interpreter, in the same order.
#include "check/day_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "check/schedule_check.h"
#include "host/platform_host.h"
#include "run/run_driver.h"
#include "support/scripted_host.h"
#include "support/scripted_machine.h"
#include "support/no_files.h"

namespace wochlauf::check {
namespace {

// The day runs of these tests look at no file.
testing::NoFiles noFiles;

using testing::ScriptedHost;
using Commands = std::vector<std::string>;

std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a whole run on that weekday hands to the interpreter after its probe.
Commands runCommands(const std::string& schedule, int dayIndex,
                     const std::string& startDirectory,
                     testing::ScriptedMachine* machine = nullptr) {
  ScriptedHost host;
  host.quoting = platformNameQuoting();  // the checker previews this platform's run
  if (machine != nullptr) host.machine = machine->viewFromStart();
  host.listing = testing::germanListing(startDirectory);
  host.files["WOCHLAUF.PRG"] = schedule;
  host.setClock(2004, 4, static_cast<unsigned>(12 + dayIndex));  // 12 April 2004: a Monday
  host.consoleIsInteractive = false;
  host.keyboardEnds = true;
  host.longestWait = 1e12;
  runProgram(host);
  Commands commands = host.commands;
  EXPECT_FALSE(commands.empty());
  if (!commands.empty() && commands.front() == "dir >wochlauf.dum")
    commands.erase(commands.begin());
  return commands;
}

// What the checker lists for every weekday, in run order.
std::vector<Commands> previewCommands(const std::string& schedule,
                                      const std::string& startDirectory,
                                      HostMachine* machine = nullptr,
                                      std::vector<long>* starts = nullptr) {
  std::vector<Commands> days(kDays);
  ScheduleCheck check(
      startDirectory, noFiles, {},
      [&](long, const std::string&, bool, const Outcomes& outcomes) {
        for (std::size_t i = 0; i < kDays; ++i)
          if (outcomes[i].fate == LineFate::Step)
            for (const std::string& c : outcomes[i].step.commands) days[i].push_back(c);
      },
      "WOCHLAUF.PRG", machine);
  check.feed(schedule);
  check.finish();
  if (starts != nullptr)
    for (int i = 0; i < kDays; ++i) starts->push_back(check.day(i).starts());
  for (int i = 0; i < kDays; ++i)
    for (const std::string& c : check.returnCommands(i))
      days[static_cast<std::size_t>(i)].push_back(c);
  return days;
}

void expectPreviewIsRun(const std::string& name, const std::string& schedule,
                        const std::string& startDirectory = "C:\\WORK") {
  const std::vector<Commands> preview = previewCommands(schedule, startDirectory);
  for (int i = 0; i < kDays; ++i)
    EXPECT_EQ(preview[static_cast<std::size_t>(i)], runCommands(schedule, i, startDirectory))
        << name << " on " << weekCodes()[static_cast<std::size_t>(i)];
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

TEST(PreviewIsRun, ForEveryKindOfScheduleAndEveryWeekday) {
  const std::string longName(130, 'x');
  const struct {
    const char* name;
    std::string schedule;
  } cases[] = {
      {"shipped example", fileBytes(std::filesystem::path(WOCHLAUF_SOURCE_DIR) / "examples" /
                                    "WOCHLAUF.PRG")},
      {"worked example", testing::kWorkedExampleSchedule},
      {"line feeds only", "MoDiMiDoFrSaSo 1 echo a\nMoDiMiDoFrSaSo 1 echo b\n"},
      {"tab after the wait", crlf({"MoDiMiDoFrSaSo 1\techo rm -rf opfer", "Di\t1 echo x"})},
      {"day fields", crlf({"di 1 a", "DI 1 b", "Tu 1 c", "alle 1 d", "* 1 e", "Mo-Fr 1 f",
                           "Montag 1 g", "Sonnabend 1 h", "Mo,Mi/Fr 1 i"})},
      {"waits", crlf({"MoDiMiDoFrSaSo 0 a", "MoDiMiDoFrSaSo -5 b", "MoDiMiDoFrSaSo abc c",
                      "MoDiMiDoFrSaSo 10s d", "MoDiMiDoFrSaSo &H3C e", "Mo 3600 f",
                      "Di 3600.0001 g"})},
      {"upper-case batch", crlf({"MoDiMiDoFrSaSo 1 C:\\BAT\\NIGHT.BAT",
                                 "MoDiMiDoFrSaSo 1 EDIT.EXE C:\\AUTOEXEC.bat"})},
      {"plus without a path", crlf({"MoDiMiDoFrSaSo 1 +SCAN.EXE /A",
                                    "MoDiMiDoFrSaSo 1 +C:SCAN.EXE", "MoDiMiDoFrSaSo 1 +"})},
      {"mark before the end", "MoDiMiDoFrSaSo 1 echo a\r\n\x1aMoDiMiDoFrSaSo 1 echo b\r\n"},
      {"NUL bytes", std::string("Mo\0Di 1 ec\0ho a\r\n", 17)},
      {"missing fields", crlf({"Mo", "MoDiMiDoFrSaSo 1", "Sa 2 "})},
      {"empty command", crlf({"MoDiMiDoFrSaSo 3    ", "So 1 echo danach"})},
      {"directory mode",
       crlf({"MoDiMiDoFrSaSo 2 +\"C:\\Program Files\\App\\app.exe\" -x",
             "Mo,Mi 1 +C:\\TOOLS\\SCAN.EXE /A", "Di 1 + D:\\BAT\\NIGHT.bat",
             "Do 1 +\\X.EXE /Q", "Fr 1 +TOOLS\\SCAN.EXE", "Sa 1 ++x", "So 1 echo hier"})},
      {"refusals",
       crlf({"MoDiMiDoFrSaSo 1 " + std::string(123, 'c'),
             "MoDiMiDoFrSaSo 1 " + std::string(114, 'b') + ".bat",
             "MoDiMiDoFrSaSo 1 " + std::string(118, 'b') + ".bat",
             "MoDiMiDoFrSaSo 1 +C:\\" + longName + "\\x.exe",
             "MoDiMiDoFrSaSo 1 +C:\\d\\" + longName,
             "MoDiMiDoFrSaSo 1 +C:\\d\\" + longName + ".bat", "MoDiMiDoFrSaSo 1 echo ok"})},
      {"a stop", crlf({"MoDiMiDoFrSaSo 1 echo vorher", "Mo,Mi 3601 echo nie", "Mi 1 echo x",
                       "MoDiMiDoFrSaSo 1 +C:\\T\\t.exe", "Fr 4000 y", "MoDiMiDoFrSaSo 1 z"})},
      {"only comments", crlf({"; nichts", "   ", ""})},
      {"names the interpreter reads specially",
       crlf({"MoDiMiDoFrSaSo 1 +C:\\Tom&Jerry\\run.bat", "Mo 1 +\"C:\\a^b\\x.exe\" -v",
             "Di 1 +C:\\100%\\a&b.bat", "Mi 1 +C:\\x\\a;b.sh", "Do 1 +C:\\x(1)\\$y`z`.exe",
             "Fr 1 +C:\\x\\" + std::string(118, 'n') + "&"})},
      {"lone carriage returns", "Mo 1 a\rDi 1 b\r\r\nMi 1 c"},
  };
  for (const auto& c : cases) expectPreviewIsRun(c.name, c.schedule);
}

TEST(PreviewIsRun, AStartDirectoryWithABlankAndTheDriveRoot) {
  const std::string schedule = crlf({"MoDiMiDoFrSaSo 1 +D:\\X\\y.exe", "Mo 1 echo z"});
  expectPreviewIsRun("directory with a blank", schedule, "D:\\MEINE DATEN");
  expectPreviewIsRun("root", schedule, "C:\\");
  expectPreviewIsRun("directory with an ampersand", schedule, "C:\\Tom&Jerry");
}

// On one scripted machine, the run's drive and directory changes fail where
// the checker's view says they fail: the same commands, the program calls
// after a failed change left out alike. Starts leave out what fails or is
// missing; an entry that is itself a change counts when it succeeds.
TEST(PreviewIsRun, OnAMachineWithMissingDrivesDirectoriesAndPrograms) {
  testing::ScriptedMachine machine;
  machine.drives = {'C', 'E'};
  machine.directories = {"C:\\WORK", "C:\\WORK\\REL", "C:\\TOOLS", "E:\\DATA"};
  machine.programs = {"C:\\TOOLS\\SCAN.EXE", "C:\\WORK\\REL\\X.EXE", "E:\\DATA\\RUN.BAT",
                      "C:\\BIN\\FIND.EXE"};
  machine.searchPath = {"C:\\BIN"};
  const struct {
    const char* name;
    std::string schedule;
  } cases[] = {
      {"the issue's three",
       crlf({"Mo 1 +C:\\NODIR\\PROG.EXE L1", "Mo 1 +D:\\PROG.EXE L2",
             "MoDi 1 +C:\\TOOLS\\SCAN.EXE /A", "MoDiMi 1 +REL\\X.EXE", "MoDiMiDoFrSaSo 1 echo x"})},
      {"simple changes",
       crlf({"MoMi 1 cd C:\\NODIR", "MoMi 1 SCAN.EXE", "Mi 1 cd \\TOOLS", "MoDiMi 1 SCAN.EXE",
             "Do 1 D:", "Do 1 FIND.EXE", "Fr 1 E:", "Fr 1 cd DATA", "Fr 1 call RUN.BAT",
             "Sa 1 call NIGHT.bat", "So 1 NOPROG.EXE x"})},
      {"other drives",
       crlf({"MoDiMiDoFrSaSo 1 +E:\\DATA\\RUN.BAT", "MoDi 1 +E:\\NODIR\\RUN.BAT",
             "Mi 1 +E:DATA\\RUN.BAT", "Do 1 cd E:\\DATA", "Do 1 E:", "Do 1 RUN.BAT",
             "MoDiMiDoFrSaSo 1 +\\TOOLS\\SCAN.EXE"})},
      {"a stop after a failed change",
       crlf({"Mo 1 +C:\\NODIR\\A.EXE", "Mo 4000 B.EXE", "Mo 1 C.EXE"})},
  };
  for (const auto& c : cases) {
    const std::vector<Commands> preview = previewCommands(c.schedule, "C:\\WORK", &machine);
    for (int i = 0; i < kDays; ++i)
      EXPECT_EQ(preview[static_cast<std::size_t>(i)],
                runCommands(c.schedule, i, "C:\\WORK", &machine))
          << c.name << " on " << weekCodes()[static_cast<std::size_t>(i)];
  }
  // Monday of the case starts only the scan and the echo; Tuesday
  // finds no REL in C:\\TOOLS, Wednesday is still in C:\\WORK, where it is.
  // Of the simple changes: Wednesday's scan is found once in C:\\TOOLS,
  // Thursday's program on the search path, Friday's batch file on E:.
  const std::vector<long> expected[] = {{2, 2, 2, 1, 1, 1, 1}, {0, 0, 2, 1, 3, 0, 0}};
  for (std::size_t at = 0; at < 2; ++at) {
    std::vector<long> starts;
    previewCommands(cases[at].schedule, "C:\\WORK", &machine, &starts);
    EXPECT_EQ(starts, expected[at]) << cases[at].name;
  }
}

TEST(PreviewIsRun, AThousandEntriesAndMore) {
  std::string schedule;
  for (int i = 0; i < 1100; ++i) {
    const char* days = i % 3 == 0 ? "MoDiMiDoFrSaSo" : (i % 3 == 1 ? "Mo,Mi,Fr" : "Sa");
    schedule += std::string(days) + " 1 " + (i % 7 == 0 ? "+C:\\D" + std::to_string(i) + "\\p.exe" :
                                                          "echo " + std::to_string(i)) +
                "\r\n";
  }
  expectPreviewIsRun("1100 entries", schedule);
  // Entry 1000 is numbered as the run log numbers it.
  long highest = 0;
  ScheduleCheck counting("C:\\WORK", noFiles, {}, [&](long, const std::string&, bool, const Outcomes& o) {
    if (o[0].fate == LineFate::Step) highest = o[0].step.number;
  });
  counting.feed(schedule);
  counting.finish();
  EXPECT_EQ(highest, counting.day(0).entries());
  EXPECT_EQ(highest, 1100 / 3 + 1 + 1100 / 3 + 1);
}

// The console lines of a whole run on the weekday `dayIndex`.
std::vector<std::string> runConsole(const std::string& schedule, int dayIndex) {
  ScriptedHost host;
  host.listing = testing::germanListing("C:\\WORK");
  host.files["WOCHLAUF.PRG"] = schedule;
  host.setClock(2004, 4, static_cast<unsigned>(12 + dayIndex));
  host.consoleIsInteractive = false;
  host.keyboardEnds = true;
  host.longestWait = 1e12;
  runProgram(host);
  std::vector<std::string> lines;
  for (const auto& event : host.console)
    if (event.kind == ScriptedHost::Kind::Line) lines.push_back(event.text);
  return lines;
}

// The preview learns a refusal from the launcher, not from console lines: it
// shows each one, and only those, as the run shows it, however its wording
// or its number of lines may change.
TEST(PreviewIsRun, EachRefusalAsTheRunShowsIt) {
  const std::string longName(130, 'x');
  const std::string schedule =
      crlf({"MoDiMiDoFrSaSo 1 " + std::string(123, 'c'), "Mo 1 " + std::string(114, 'b') + ".bat",
            "Di 1 +C:\\" + longName + "\\x.exe", "Mi 1 +C:\\d\\" + longName,
            "Do 1 +C:\\d\\" + longName + ".bat", "MoDiMiDoFrSaSo 1 echo ok"});
  const std::size_t expected[kDays] = {2, 2, 2, 2, 1, 1, 1};
  std::vector<std::vector<std::string>> refusals(kDays);
  ScheduleCheck check("C:\\WORK", noFiles, {}, [&](long, const std::string&, bool, const Outcomes& o) {
    for (std::size_t i = 0; i < kDays; ++i)
      if (o[i].fate == LineFate::Step)
        for (const std::string& r : o[i].step.refusals) refusals[i].push_back(r);
  });
  check.feed(schedule);
  check.finish();
  for (int i = 0; i < kDays; ++i) {
    SCOPED_TRACE(weekCodes()[static_cast<std::size_t>(i)]);
    const std::vector<std::string> console = runConsole(schedule, i);
    const std::vector<std::string>& shown = refusals[static_cast<std::size_t>(i)];
    EXPECT_EQ(shown.size(), expected[i]);
    // In order, each refusal is a run of consecutive console lines.
    std::size_t from = 0;
    for (const std::string& refusal : shown) {
      bool found = false;
      for (std::size_t at = from; at < console.size() && !found; ++at) {
        std::string joined = console[at];
        for (std::size_t end = at + 1; end <= console.size() && !found; ++end) {
          if (joined == refusal) {
            found = true;
            from = end;
          } else if (end < console.size()) {
            joined += " / " + console[end];
          }
          if (joined.size() > refusal.size()) break;
        }
      }
      EXPECT_TRUE(found) << refusal;
    }
  }
}

// Steps are filled in place from line to line: each must show its own line
// only, after a step with more commands and after a refused one.
TEST(DaySteps, EachStepHoldsOnlyWhatItsOwnLineHandsOver) {
  struct Seen {
    long line;
    std::vector<std::string> commands;
    std::size_t refusals;
    bool programRefused;
    bool directoryMode;
    float wait;
    std::string commandText;
  };
  std::vector<Seen> seen;
  ScheduleCheck check("C:\\WORK", noFiles, {}, [&](long, const std::string&, bool, const Outcomes& o) {
    if (o[0].fate != LineFate::Step) return;
    const Step& s = o[0].step;
    seen.push_back({s.line, s.commands, s.refusals.size(), s.programRefused, s.directoryMode,
                    s.wait, s.commandText});
  });
  check.feed(crlf({"Mo 1 +C:\\TOOLS\\SCAN.EXE /A", "Mo 3 " + std::string(123, 'c'),
                   "Di 1 echo nur dienstags", "Mo 2 echo ok", "MoDi 4 x"}));
  check.finish();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].commands, (Commands{"C:", "cd C:\\TOOLS", "SCAN.EXE /A"}));
  EXPECT_TRUE(seen[0].directoryMode);
  EXPECT_EQ(seen[1].line, 2);
  EXPECT_TRUE(seen[1].commands.empty());
  EXPECT_EQ(seen[1].refusals, 1u);
  EXPECT_TRUE(seen[1].programRefused);
  EXPECT_FALSE(seen[1].directoryMode);
  EXPECT_EQ(seen[1].wait, 3.0f);
  const Seen& ok = seen[2];
  EXPECT_EQ(ok.line, 4);
  EXPECT_EQ(ok.commands, Commands{"echo ok"});
  EXPECT_EQ(ok.refusals, 0u);
  EXPECT_FALSE(ok.programRefused);
  EXPECT_FALSE(ok.directoryMode);
  EXPECT_EQ(ok.wait, 2.0f);
  EXPECT_EQ(ok.commandText, "echo ok");
  EXPECT_EQ(seen[3].commands, Commands{"x"});
  EXPECT_EQ(check.day(0).starts(), 3);
}

// The day runs see the platform's files but change none of them: no scratch
// listing, no run log, nothing deleted, nothing left open, and no console.
TEST(DaySteps, ThePlatformsFilesAreLookedAtNeverChanged) {
  ScriptedHost platform;
  platform.files["WOCHLAUF.PRG"] = "Mo 1 eins\r\n";
  platform.files["WOCHLAUF.LOG"] = "alt\r\n";
  const auto before = platform.files;
  ScheduleCheck check("C:\\WORK", platform, {});
  check.feed(crlf({"MoDiMiDoFrSaSo 1 +C:\\TOOLS\\SCAN.EXE /A", "Mo 2 x.bat",
                   "Di 3 " + std::string(123, 'c'), "Mi 4000 stopp"}));
  check.finish();
  EXPECT_EQ(check.day(0).entries(), 2);
  EXPECT_EQ(platform.files, before);
  EXPECT_TRUE(platform.deleted.empty());
  EXPECT_FALSE(platform.scratchClaimed());
  EXPECT_EQ(platform.openFileCount(), 0u);
  EXPECT_TRUE(platform.commands.empty());
  EXPECT_TRUE(platform.console.empty());
}

// Everything of a day run's outcome, its last reading and its sums that
// anybody may read, as text.
std::string dayText(const DayRun& day, const LineOutcome& outcome, bool plain) {
  std::ostringstream out;
  out << static_cast<int>(outcome.fate) << (plain ? " plain" : "");
  if (outcome.fate == LineFate::Step) {
    const Step& s = outcome.step;
    out << " " << s.line << "/" << s.number << " w" << s.wait << (s.directoryMode ? " +" : "")
        << (s.emptyHandedOver ? " e" : "") << (s.programRefused ? " r" : "") << " o"
        << static_cast<int>(s.missing.outcome) << " m" << static_cast<int>(s.missing.missing)
        << s.missing.name << " [" << day.commandOf(s) << "]";
    for (const std::string& c : s.commands) out << " <" << c << ">";
    for (const std::string& r : s.refusals) out << " !" << r;
  }
  if (outcome.fate == LineFate::Step || outcome.fate == LineFate::Stop) {
    const LineReading& r = day.lastReading();
    out << " {" << r.fields.day << "|" << r.fields.wait << "|" << r.fields.rest << "|"
        << r.fields.blankAfterDay << r.fields.blankAfterWait << r.split << r.waitRead << " "
        << r.wait.value << "/" << r.wait.length << "}";
  }
  out << " = " << day.entries() << " " << day.starts() << " " << day.waitSum() << " stop "
      << day.stopLine();
  return out.str();
}

// A run that keeps no texts takes the usual step, "Di 5 echo 0", by a lane
// of its own. Fed the same lines, on a machine where changes fail and
// programs are missing, it must leave every step, every reading and every
// sum as the whole selection and launch do: lines the lane must leave to
// them (a wait of 0, above an hour or with too many digits, a "+", an empty,
// over-long or dotted command, more blanks) stand among those it takes,
// and a change it looks at moves its view for the lines after.
TEST(DaySteps, TheUsualStepsLaneIsTheWholeSelectionAndLaunch) {
  testing::ScriptedMachine machine;
  machine.drives = {'C', 'E'};
  machine.directories = {"C:\\WORK", "C:\\TOOLS", "E:\\DATA"};
  machine.programs = {"C:\\TOOLS\\SCAN", "C:\\TOOLS\\SCAN.EXE", "E:\\DATA\\RUN"};
  const std::vector<std::string> days = {"Di", "Di", "Di", "Mo", "DiMi", " Di", "Di\t"};
  // The usual waits first; "5s", "9 " and "0" are one digit the quick
  // reading of one digit must leave to the loop or to the wait's rule.
  const std::vector<std::string> waits = {"5",       "1",        "3600", "0",  "3601",
                                          "0000005", "9999999",  "99999999", "1.5", "-1",
                                          "10s",     "010",      "5s",  "9 ",  "7\r"};
  const std::vector<std::string> gaps = {" ", " ", " ", "  ", ""};
  const std::vector<std::string> commands = {
      "echo 0",     "cd TOOLS", "cd \\NODIR", "cd E:\\DATA", "E:",        "D:",
      "C:",         "SCAN",     "RUN x",       "NOPROG x",     "cd ..",     "cd \\TOOLS",
      "+SCAN.EXE",  "+ C:\\TOOLS\\SCAN.EXE /a", "",   " ",  "echo a.b",  "call x.bat",
      "echo x  ",   "  echo y", std::string(122, 'c'), std::string(123, 'c'), "echo\nz",
      // Short commands of many lengths, around the words a copy may move.
      "x", "ab", "dir", "echo 12", "echo 123", "echo 1234567890", "echo 12345678901",
      "echo 123456789012", "+", "x ", " x"};
  std::mt19937 random(1717);
  for (int round = 0; round < 300; ++round) {
    DayRun lane(weekCodes()[1], "C:\\WORK", noFiles, machine.viewFromStart());
    DayRun whole(weekCodes()[1], "C:\\WORK", noFiles, machine.viewFromStart());
    lane.keepTexts(false);
    whole.keepTexts(false);
    whole.fullPathOnly();
    LineOutcome laneOutcome;
    LineOutcome wholeOutcome;
    const long lines = 1 + static_cast<long>(random() % 40);
    for (long number = 1; number <= lines; ++number) {
      // Most lines as the lane takes them.
      const bool usual = random() % 2 == 0;
      const std::string line =
          usual ? "Di " + waits[random() % 3] + " " +
                      (random() % 4 == 0 ? commands[23 + random() % 8] : commands[random() % 12])
                : days[random() % days.size()] + " " + waits[random() % waits.size()] +
                      gaps[random() % gaps.size()] + commands[random() % commands.size()];
      // As the checker feeds it: a line that begins with the run's code and
      // a blank goes straight to its selection.
      bool lanePlain = false;
      bool wholePlain = false;
      if (line.rfind("Di ", 0) == 0) {
        lanePlain = lane.feedNamedPlain(number, line, laneOutcome);
        wholePlain = whole.feedNamedPlain(number, line, wholeOutcome);
      } else {
        lane.feed(number, line, laneOutcome);
        whole.feed(number, line, wholeOutcome);
      }
      ASSERT_EQ(dayText(lane, laneOutcome, lanePlain), dayText(whole, wholeOutcome, wholePlain))
          << "round " << round << " line " << number << ": " << ::testing::PrintToString(line);
    }
    EXPECT_EQ(lane.finish(), whole.finish()) << "round " << round;
  }
}

// The lane knows a line's day field by its first two bytes and a blank,
// which holds only for a code the selection itself reads as a day field: a
// code that begins a comment or holds a blank must go the whole way.
TEST(DaySteps, TheUsualStepsLaneTakesOnlyACodeThatIsADayField) {
  struct Case {
    std::string code;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"Di", "Di 5 echo 0"}, {";D", ";D 5 echo 0"}, {" D", " D 5 echo 0"},
      {"D ", "D  5 echo 0"}, {"D ", "D 5 echo 0"},  {"Di", "Di 5"},
  };
  for (const Case& c : cases) {
    DayRun lane(c.code, "C:\\WORK", noFiles);
    DayRun whole(c.code, "C:\\WORK", noFiles);
    lane.keepTexts(false);
    whole.keepTexts(false);
    whole.fullPathOnly();
    LineOutcome laneOutcome;
    LineOutcome wholeOutcome;
    const bool lanePlain = lane.feedNamedPlain(1, c.line, laneOutcome);
    const bool wholePlain = whole.feedNamedPlain(1, c.line, wholeOutcome);
    EXPECT_EQ(dayText(lane, laneOutcome, lanePlain), dayText(whole, wholeOutcome, wholePlain))
        << ::testing::PrintToString(c.code) << " " << ::testing::PrintToString(c.line);
  }
}

TEST(PreviewIsRun, TheScheduleReadersFuzzSeeds) {
  const auto seeds = std::filesystem::path(WOCHLAUF_SOURCE_DIR) / "fuzz" / "seeds" / "schedule_fuzz";
  int seen = 0;
  for (const auto& seed : std::filesystem::directory_iterator(seeds)) {
    expectPreviewIsRun(seed.path().filename().string(), fileBytes(seed.path()));
    ++seen;
  }
  EXPECT_GT(seen, 0) << "no seeds in " << seeds;
}

}  // namespace
}  // namespace wochlauf::check
