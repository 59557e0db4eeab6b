// What the checker says of a plan on a machine that lacks drives,
// directories and programs: findings, the day's preview, the week and JSON,
// and the same plan checked for another machine.
#include "check/machine_check.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "check/pruefen.h"
#include "support/scripted_host.h"
#include "support/scripted_machine.h"

namespace wochlauf::check {
namespace {

// Only the exit status and the normal output are kept; what goes to the error stream is dropped.
struct Result {
  int status;
  std::string out;
};

class MachineCheck : public ::testing::Test {
 protected:
  MachineCheck() {
    machine.drives = {'C'};
    machine.directories = {"C:\\WORK", "C:\\TOOLS"};
    machine.programs = {"C:\\TOOLS\\SCAN.EXE"};
    host.directory = "C:\\WORK";
    host.files["WOCHLAUF.PRG"] =
        "MoDi 1 +C:\\NODIR\\PROG.EXE L1\r\n"
        "Mo 1 +D:\\PROG.EXE L2\r\n"
        "Mo 1 +C:\\TOOLS\\SCAN.EXE\r\n"
        "MoDiMi 1 NOPROG.EXE x\r\n"
        "Mo 1 echo ok\r\n"
        "Sa 1 cd \\NODIR\r\n";
  }
  // Each call gets fresh streams, so one test can run the checker several times with different
  // options on the same machine and schedule.
  Result run(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = pruefen(args, host, out, err, &machine);
    return {status, out.str()};
  }
  testing::ScriptedMachine machine;
  testing::ScriptedHost host;
};

TEST_F(MachineCheck, EachMissingThingIsOneFindingWithTheDaysItHits) {
  const Result r = run({});
  EXPECT_EQ(r.status, 1);
  const std::vector<std::string> expected = {
      "WOCHLAUF.PRG:1: Fehler: Verzeichnis \"C:\\NODIR\" gibt es auf diesem Rechner nicht oder "
      "es l\x84sst sich nicht betreten: der Lauf wechselt an Mo, Di nicht hinein und startet das "
      "Programm des Eintrags nicht.",
      "WOCHLAUF.PRG:2: Fehler: Laufwerk \"D:\" gibt es auf diesem Rechner nicht: der Lauf "
      "wechselt an Mo nicht dorthin und startet das Programm des Eintrags nicht.",
      "WOCHLAUF.PRG:4: Warnung: Programm \"NOPROG.EXE\" findet der Kommandointerpreter auf "
      "diesem Rechner nicht (weder im aktuellen Verzeichnis noch im Suchpfad): an Mo, Di, Mi "
      "wird es nicht gestartet, falls es bis dahin nicht da ist.",
      "WOCHLAUF.PRG:6: Fehler: Verzeichnis \"\\NODIR\" gibt es auf diesem Rechner nicht oder "
      "es l\x84sst sich nicht betreten: der Lauf wechselt an Sa nicht hinein; die folgenden "
      "Eintr\x84ge laufen, wo der Lauf gerade steht.",
      "WOCHLAUF.PRG: 6 Zeilen, 6 Eintragszeilen; 3 Fehler, 1 Warnung, 0 Hinweise.",
  };
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  // Comparing all output lines as one list also catches an extra, missing or reordered finding,
  // which a search for single texts would not.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(lines, expected);
}

TEST_F(MachineCheck, ThePreviewShowsWhatWillNotStartAndCountsOnlyWhatStarts) {
  const Result day = run({"--tag=Mo"});
  // Of Monday's five entries only SCAN.EXE and echo start, hence 2 Starts. NOPROG.EXE keeps its
  // command line in the preview, but with a note in place of a start.
  for (const char* shown :
       {"        > cd C:\\NODIR\n        wird nicht gestartet: Verzeichnis C:\\NODIR fehlt\n",
        "        > D:\n        wird nicht gestartet: Laufwerk D: fehlt\n",
        "        > NOPROG.EXE x\n        Programm NOPROG.EXE fehlt\n",
        "Summe: 2 Starts, 5 s Wartezeit"})
    EXPECT_NE(day.out.find(shown), std::string::npos) << shown << "\n" << day.out;
  EXPECT_EQ(day.out.find("> PROG.EXE"), std::string::npos) << "no call after a failed change";

  const Result week = run({"--woche"});
  // L1 is the entry with the missing directory; it is marked on Mo and Di, and its five other days
  // show a dot.
  EXPECT_NE(week.out.find("L1              1?    1?     .     .     .     .     .\n"),
            std::string::npos)
      << week.out;
  EXPECT_NE(week.out.find("?: Laufwerk, Verzeichnis oder Programm fehlt"), std::string::npos);

  const nlohmann::json monday = nlohmann::json::parse(run({"--json", "--tag=Mo"}).out)["tage"]["Mo"];
  EXPECT_EQ(monday["starts"], 2);
  const nlohmann::json& steps = monday["schritte"];
  // This has to stop the test on a wrong size, because indexing a constant JSON array past its end
  // is undefined.
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps[0]["fehlt"], (nlohmann::json{{"art", "verzeichnis"}, {"name", "C:\\NODIR"}}));
  EXPECT_EQ(steps[1]["fehlt"]["art"], "laufwerk");
  EXPECT_EQ(steps[3]["fehlt"], (nlohmann::json{{"art", "programm"}, {"name", "NOPROG.EXE"}}));
  // Step 2 is SCAN.EXE, which the machine has, so the key is absent altogether, not present and
  // empty.
  EXPECT_FALSE(steps[2].contains("fehlt"));
  std::vector<bool> started;
  for (const auto& step : steps) started.push_back(step["gestartet"]);
  // The two true values, for steps 2 and 4, agree with the starts count of 2 checked above.
  EXPECT_EQ(started, (std::vector<bool>{false, false, true, false, true}));
}

// The scripted machine is still passed in, but with --ohne-system its gaps must not count: the
// status is 0, and all five Monday entries are counted as starts instead of two.
TEST_F(MachineCheck, APlanForAnotherMachineIsNotCheckedAgainstThisOne) {
  const Result r = run({"--ohne-system"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "WOCHLAUF.PRG: 6 Zeilen, 6 Eintragszeilen; keine Befunde.\n");
  EXPECT_NE(run({"--ohne-system", "--tag=Mo"}).out.find("Summe: 5 Starts"), std::string::npos);
}

}  // namespace
}  // namespace wochlauf::check
