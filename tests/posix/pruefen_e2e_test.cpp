// The real checker binary: exit statuses, its reports on standard output and
// standard error, and a directory left exactly as it was.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include "support/posix/binary_run.h"
#include "support/scratch_dir_posix.h"

namespace wochlauf::posix {
namespace {

using testing::ScratchDir;
using namespace std::chrono_literals;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Runs the binary in the scratch directory, standard input from /dev/null.
// It needs no date of its own choosing.
Outcome pruefen(const ScratchDir& dir, std::vector<std::string> args = {},
               std::vector<std::string> environment = {}) {
  testing::StartOptions options;
  options.environment = std::move(environment);
  options.binary = WOCHLAUF_PRUEFEN_BINARY;
  options.args = std::move(args);
  options.directory = dir.path();
  options.fakeTime = false;
  testing::BinaryRun run;
  run.start(options);
  const int status = run.finish(20s);
  return {status, run.output(), run.errors()};
}

std::size_t entriesIn(const ScratchDir& dir) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++count;
  return count;
}

TEST(PruefenBinary, TheShippedExampleAndItsWeek) {
  ScratchDir dir(false);
  dir.write("WOCHLAUF.PRG",
            ScratchDir::readFile(std::string(WOCHLAUF_SOURCE_DIR) + "/examples/WOCHLAUF.PRG"));
  Outcome r = pruefen(dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("WOCHLAUF.PRG: 11 Zeilen, 7 Eintragszeilen;"), std::string::npos) << r.out;
  r = pruefen(dir, {"--woche"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Zeile Kommando                           Mo    Di"), std::string::npos)
      << r.out;
  EXPECT_EQ(entriesIn(dir), 1u) << "the checker created a file";
}

TEST(PruefenBinary, ErrorsAndUnreadableFiles) {
  ScratchDir dir(false);
  dir.write("WOCHLAUF.PRG", "Mo 1 echo a\nDi 1 echo b\n");
  Outcome r = pruefen(dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("WOCHLAUF.PRG:1: Fehler: "), std::string::npos) << r.out;
  r = pruefen(dir, {"FEHLT.PRG"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("FEHLT.PRG"), std::string::npos) << r.err;
  r = pruefen(dir, {"--gibtsnicht"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--gibtsnicht"), std::string::npos) << r.err;
  EXPECT_EQ(entriesIn(dir), 1u);
}

// The real binary's command line: a value after a blank, a German date, a
// day code in the wrong case, and with --json a document on standard output
// also when the file is missing or the command line wrong.
TEST(PruefenBinary, OptionsAsAUserTypesThem) {
  ScratchDir dir(false);
  dir.write("WOCHLAUF.PRG", "Fr 1 echo eins\r\n");
  const struct {
    std::vector<std::string> args;
    int status;
    const char* says;  // in the output, or in the error output for status 2
    bool json;         // the output is one JSON document
  } cases[] = {
      {{"--tag", "Mi"}, 2, "--tag Mi: meinten Sie --tag=Mi?", false},
      {{"--tag=25.12.2026"}, 0, "Lauf am Fr, 2026-12-25, in dieser Reihenfolge:\n", false},
      {{"--tag=fr"}, 2, "--tag=fr: der Tag hei", false},
      {{"--woche=3"}, 2, "--woche=3: --woche nimmt keinen Wert an", false},
      {{"--json", "FEHLT.PRG"}, 2, "\"abbruch_datei\": \"FEHLT.PRG\"", true},
      {{"--json", "--tag=Mo", "--tag=Di"}, 2, "\"abbruch_datei\": null", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const Outcome r = pruefen(dir, c.args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE((c.status == 2 && !c.json ? r.err : r.out).find(c.says), std::string::npos)
        << r.out << r.err;
    EXPECT_EQ(nlohmann::json::accept(r.out), c.json) << r.out;
    if (c.status == 2) {
      EXPECT_NE(r.err, "");
    }
  }
  EXPECT_EQ(entriesIn(dir), 1u);
}

// An LF alone: the editor's line opens each finding, the run's follows it.
TEST(PruefenBinary, FindingsLeadWithTheEditorsLine) {
  ScratchDir dir(false);
  dir.write("WOCHLAUF.PRG", "Mo 1 echo a\nb\r\nMo-Fr 1 echo c\r\n");
  const Outcome r = pruefen(dir, {"--ohne-system"});
  EXPECT_EQ(r.status, 1) << r.err;
  std::istringstream lines(r.out);
  std::vector<std::string> said;
  for (std::string line; std::getline(lines, line);) said.push_back(line);
  ASSERT_EQ(said.size(), 3u) << r.out;
  EXPECT_EQ(said[0].rfind("WOCHLAUF.PRG:1: Fehler: Zeilenvorschub (LF)", 0), 0u) << r.out;
  EXPECT_EQ(said[1].rfind("WOCHLAUF.PRG:3: Warnung: Tagesfeld \"Mo-Fr\"", 0), 0u) << r.out;
  const std::string runs = " den Lauf Zeile 2)";
  EXPECT_EQ(said[1].substr(said[1].size() - runs.size()), runs) << r.out;
  EXPECT_EQ(said[2].rfind("WOCHLAUF.PRG: 2 Zeilen, 2 Eintragszeilen; 1 Fehler, 1 Warnung", 0), 0u)
      << r.out;
}

// A real run appended to a log that an old tool ended with a ^Z and text,
// or that a killed run left inside a line: the checker lists every run.
TEST(PruefenBinary, TheLogIsReadPastAMarkAndATornLine) {
  const struct {
    const char* name;
    std::string log;
    const char* runs;  // the rows of the runs' table, as the checker shows them
  } cases[] = {
      {"text after an old mark", "old\r\n\x1aTRAILER\r\n", "ENDE\n"},
      {"a run killed inside a line",
       "12-24-2026 17:20:00 START 1.05\r\n12-24-2026 17:20:00 C:\r\n"
       "12-24-2026 17:20:00 C:\\B\r\n12-24-2026 17:20:00 Do 2026-12-24\r\n12-24-2026 17:2",
       "vorzeitig beendet, beschädigt\nENDE\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir(false);
    dir.write("WOCHLAUF.PRG", "MoDiMiDoFrSaSo 1 echo eins\r\n");
    dir.write("WOCHLAUF.LOG", c.log);
    testing::StartOptions options;
    options.directory = dir.path();
    testing::BinaryRun run;
    run.start(options);
    ASSERT_EQ(run.finish(20s), 0) << run.output() << run.errors();
    const Outcome r = pruefen(dir, {"--protokoll"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The rows of the runs' table, each after its stamp, day and count.
    const std::string head = "  Beginn               Tag   Einträge  Ende\n";
    const std::size_t from = r.out.find(head);
    ASSERT_NE(from, std::string::npos) << r.out;
    std::istringstream table(r.out.substr(from + head.size()));
    std::string ends;
    for (std::string row; std::getline(table, row) && row.rfind("Letzter Lauf", 0) != 0;)
      if (row.rfind("  ", 0) == 0) ends += row.substr(39) + "\n";
    EXPECT_EQ(ends, c.runs) << r.out;
  }
}

// A log of several megabytes goes through the host's read-ahead in many
// blocks: every run comes out once, in the log's order, and the one that
// ended early where it stands.
TEST(PruefenBinary, ALogOfManyBlocksIsReadWholeAndInOrder) {
  constexpr int kRuns = 12000;  // about 2.8 MB
  constexpr int kEarly = 9001;  // a run killed before its ENDE line
  const char* const days[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
  std::string log;
  std::vector<std::string> stamps;
  for (int i = 0; i < kRuns; ++i) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d-%02d-2026 %02d:%02d:%02d", 1 + i / (24 * 60 * 28),
                  1 + i / (24 * 60) % 28, i / 60 % 24, i % 60, i % 50);
    stamps.emplace_back(stamp);
    const std::string at = std::string(stamp) + " ";
    log += at + "START 1.05\r\n" + at + "C:\r\n" + at + "C:\\ARBEIT\r\n" + at + days[i % 7] +
           " 2026-02-01\r\n" + at + "  1 $echo eins$\r\n";
    if (i != kEarly) log += at + "ENDE\r\n\r\n";
  }
  ScratchDir dir(false);
  dir.write("WOCHLAUF.PRG", "MoDiMiDoFrSaSo 1 echo eins\r\n");
  dir.write("WOCHLAUF.LOG", log);
  const Outcome r = pruefen(dir, {"--protokoll"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string head = "  Beginn               Tag   Eintr\xc3\xa4ge  Ende\n";
  const std::size_t from = r.out.find(head);
  ASSERT_NE(from, std::string::npos) << r.err;
  std::istringstream table(r.out.substr(from + head.size()));
  std::vector<std::string> seen;
  std::vector<std::size_t> early;
  for (std::string row; std::getline(table, row) && row.rfind("  ", 0) == 0;) {
    if (row.find("vorzeitig beendet") != std::string::npos) early.push_back(seen.size());
    seen.push_back(row.substr(2, 19));
  }
  EXPECT_TRUE(seen == stamps) << seen.size() << " rows of " << stamps.size();
  EXPECT_EQ(early, std::vector<std::size_t>{kEarly});
  EXPECT_NE(r.out.find("Summe: 12000 L\xc3\xa4ufe, 1 vorzeitig beendet, "
                       "0 besch\xc3\xa4" "digte Zeilen."),
            std::string::npos);
}

// The checker follows Monday's run on this very machine: a directory and a
// drive that are not there, a relative directory after an earlier entry
// moved elsewhere, a mapped drive, a program found nowhere and one found in
// the directory an earlier entry entered. Then the real run shows that the
// preview's "started" is what starts.
TEST(PruefenBinary, TheMachinesDirectoriesDrivesAndProgramsAsTheRunMeetsThem) {
  WOCHLAUF_NEED_FAKETIME();
  ScratchDir dir(false);
  const std::string mark = "#!/bin/sh\ntouch \"$1.txt\"\n";
  dir.mkdir("da");
  dir.write("da/mark.sh", mark, true);
  dir.mkdir("laufwerk");
  dir.mkdir("laufwerk/sub");
  dir.write("laufwerk/sub/mark.sh", mark, true);
  const std::vector<std::string> environment = {"WOCHLAUF_DRIVE_D=" + dir / "laufwerk"};
  auto quoted = [](const std::string& text) { return "\"" + text + "\""; };
  const std::vector<std::string> lines = {
      "Mo 0.1 +" + quoted(dir.driveForm("fehlt\\mark.sh")) + " eins",
      "Mo 0.1 +E:\\mark.sh zwei",
      "Mo 0.1 +" + quoted(dir.driveForm("da\\mark.sh")) + " drei",
      "Mo 0.1 +sub\\mark.sh vier",
      "Mo 0.1 +D:\\sub\\mark.sh fuenf",
      "Mo 0.1 keinprogramm_xyz sechs",
      "Mo 0.1 mark.sh sieben",
  };
  std::string schedule;
  for (const std::string& line : lines) schedule += line + "\r\n";
  dir.write("WOCHLAUF.PRG", schedule);

  Outcome r = pruefen(dir, {}, environment);
  EXPECT_EQ(r.status, 1) << r.err;
  for (const char* expected :
       {"WOCHLAUF.PRG:1: Fehler: Verzeichnis ", "WOCHLAUF.PRG:2: Fehler: Laufwerk \"E:\"",
        "WOCHLAUF.PRG:4: Fehler: Verzeichnis \"sub\"",
        "WOCHLAUF.PRG:6: Warnung: Programm \"keinprogramm_xyz\""})
    EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
  for (const char* clean : {"WOCHLAUF.PRG:3:", "WOCHLAUF.PRG:5:", "WOCHLAUF.PRG:7:"})
    EXPECT_EQ(r.out.find(clean), std::string::npos) << r.out;

  r = pruefen(dir, {"--json", "--tag=Mo"}, environment);
  const nlohmann::json monday = nlohmann::json::parse(r.out)["tage"]["Mo"];
  std::map<long, bool> started;
  for (const auto& step : monday["schritte"]) started[step["zeile"]] = step["gestartet"];
  const std::map<long, bool> expected = {{1, false}, {2, false}, {3, true}, {4, false},
                                         {5, true},  {6, false}, {7, true}};
  EXPECT_EQ(started, expected) << r.out;
  EXPECT_EQ(monday["starts"], 3);
  EXPECT_EQ(monday["schritte"][1]["fehlt"]["art"], "laufwerk");

  // Planned for another machine: nothing is looked for.
  r = pruefen(dir, {"--json", "--tag=Mo", "--ohne-system"}, environment);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(nlohmann::json::parse(r.out)["tage"]["Mo"]["starts"], 7);

  testing::StartOptions options;
  options.directory = dir.path();
  options.environment = environment;
  testing::BinaryRun run;
  run.start(options);
  EXPECT_EQ(run.finish(20s), 0) << run.output();
  EXPECT_TRUE(dir.exists("da/drei.txt"));
  EXPECT_TRUE(dir.exists("laufwerk/sub/fuenf.txt"));
  EXPECT_TRUE(dir.exists("laufwerk/sub/sieben.txt"));
  for (const char* never : {"eins.txt", "zwei.txt", "vier.txt", "da/vier.txt", "laufwerk/vier.txt",
                            "laufwerk/sub/vier.txt", "laufwerk/sub/sechs.txt"})
    EXPECT_FALSE(dir.exists(never)) << never;
}

// A schedule copied from DOS (code page 850 "ü" = 0x81) under a UTF-8
// locale: the finding names the bytes and iconv; under the C locale the
// shell takes bytes as bytes and nothing is said. The JSON gives every byte
// back as a character of its own, "ü" as code page 437 reads 0x81.
TEST(PruefenBinary, BytesThatAreNoUtf8AndJsonThatLosesNone) {
  ScratchDir dir(false);
  std::string schedule = "Mo 1 cd /tmp/B\x81ro\r\n";
  for (int b = 0x01; b <= 0xFF; ++b)
    if (b != 0x0D && b != 0x1A) schedule += "Di 1 x" + std::string(1, static_cast<char>(b)) + "y\r\n";
  dir.write("WOCHLAUF.PRG", schedule);
  Outcome r = pruefen(dir);
  EXPECT_EQ(r.status, 1) << r.err;  // the LF among the bytes is an error of its own
  EXPECT_NE(r.out.find("WOCHLAUF.PRG:1: Warnung: Kommando mit Bytes, die kein UTF-8 sind: "
                       "\"cd /tmp/B<81>ro\""),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("iconv -f CP850 -t UTF-8 WOCHLAUF.PRG"), std::string::npos);
  EXPECT_EQ(pruefen(dir, {}, {"LC_ALL=C"}).out.find("kein UTF-8"), std::string::npos);

  r = pruefen(dir, {"--json"});
  EXPECT_EQ(r.status, 1) << r.err;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["tage"]["Mo"]["schritte"][0]["text"], "Mo 1 cd /tmp/B\u00FCro");
  const auto& steps = j["tage"]["Di"]["schritte"];
  ASSERT_EQ(steps.size(), 253u);
  std::size_t at = 0;
  for (int b = 0x01; b <= 0xFF; ++b) {
    if (b == 0x0D || b == 0x1A) continue;
    const std::string text = steps[at++]["text"];
    EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos) << b;
    if (b < 0x80) {
      EXPECT_EQ(text, "Di 1 x" + std::string(1, static_cast<char>(b)) + "y") << b;
    }
  }
  EXPECT_EQ(steps[0x81 - 3]["text"], "Di 1 x\u00FCy");
  EXPECT_EQ(steps[0xE1 - 3]["text"], "Di 1 x\u00DFy");
}

}  // namespace
}  // namespace wochlauf::posix
