/*
 * Drives the whole command through pruefen(), with a scripted host in place of the real files,
 * clock and console, and compares exit status, output and error output. A test fills the host's
 * file map, sets the clock where a date matters, and calls run() as often as it likes on that same
 * host. Expected German text is in code page 437 bytes, as a console gets it, while JSON is UTF-8.
 * String literals are split after some hex escapes because the escape would otherwise swallow a
 * following letter such as 'd' or 'f'. PruefenLog adds a fixed date and a log with three complete
 * runs for the tests about missed weekdays and next runs.
 */
#include "check/pruefen.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "check/log_summary.h"
#include "host/code_page.h"
#include "host/platform_host.h"
#include "support/scripted_host.h"

namespace wochlauf::check {
namespace {

using testing::ScriptedHost;

struct Result {
  int status;
  std::string out;
  std::string err;
};

// A command line and what it must give: its status, and a text in the
// output or, for status 2, in the error output.
struct Says {
  std::vector<std::string> args;
  int status;
  const char* says;
};

// Turns a command line into one text for the failure message, so a failing row of a table can be
// told from the others.
std::string joined(const std::vector<std::string>& args) {
  std::string shown;
  for (const auto& a : args) shown += a + " ";
  return shown;
}

class Pruefen : public ::testing::Test {
 protected:
  Pruefen() { host.directory = "C:\\BATCH"; }
  // Passes no machine, so the results cannot depend on the drives and programs of the computer
  // that runs the tests. The streams are new for each call, but the host keeps its files and clock
  // between calls.
  Result run(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = pruefen(args, host, out, err);
    return {status, out.str(), err.str()};
  }
  // With `quietOnError`, status 2 also leaves the output empty.
  void expectEach(const std::vector<Says>& cases, bool quietOnError) {
    for (const Says& c : cases) {
      SCOPED_TRACE(joined(c.args));
      const Result r = run(c.args);
      EXPECT_EQ(r.status, c.status) << r.out << r.err;
      // Errors that stop the check go to the error output; findings, even those behind status 1,
      // are part of the normal output.
      EXPECT_NE((c.status == 2 ? r.err : r.out).find(c.says), std::string::npos) << r.out << r.err;
      // Not for tables with a --json case: a refused command line then still writes a document to
      // the output.
      if (quietOnError && c.status == 2) {
        EXPECT_EQ(r.out, "");
      }
    }
  }
  ScriptedHost host;
};

// Gives no findings. It has 3 lines but 2 entry lines, since the first is a comment.
const std::string kGood = "; gut\r\nMoDiMiDoFr 5 c:\\batch\\backup.bat\r\nSo 120 defrag c: -f\r\n";
// Eleven lines: a complete Monday run with one entry and a blank line after it, then a Tuesday run
// that stops after its header, with no entry and no ENDE.
const std::string kLog =
    "04-12-2004 08:15:02 START 1.05\r\n04-12-2004 08:15:02 C:\r\n"
    "04-12-2004 08:15:02 C:\\BATCH\r\n04-12-2004 08:15:02 Mo 2004-04-12\r\n"
    "04-12-2004 08:15:02   1 $c:\\batch\\backup.bat$\r\n04-12-2004 08:15:09 ENDE\r\n\r\n"
    "04-13-2004 08:15:02 START 1.05\r\n04-13-2004 08:15:02 C:\r\n"
    "04-13-2004 08:15:02 C:\\BATCH\r\n04-13-2004 08:15:02 Di 2004-04-13\r\n";

TEST_F(Pruefen, ExitStatuses) {
  host.files["WOCHLAUF.PRG"] = kGood;
  // 3601 seconds is one more than the hour a wait may last, which is an error; the wait of 0 in
  // the next file is merely a note and leaves the status at 0.
  host.files["FEHLER.PRG"] = "Mo 1 a\r\nMo 3601 b\r\n";
  host.files["HINWEIS.PRG"] = "Mo 1 a\r\nMo 0 b\r\n";
  host.files["WOCHLAUF.LOG"] = kLog;
  // Status 2 covers two kinds of failure here: a schedule or log that cannot be read, and options
  // that are wrong, including a second file name and a date that does not exist.
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{}, 0},
      {{"WOCHLAUF.PRG"}, 0},
      {{"HINWEIS.PRG"}, 0},
      {{"FEHLER.PRG"}, 1},
      {{"--woche", "FEHLER.PRG"}, 1},
      {{"--tag=Di", "--json"}, 0},
      {{"--protokoll"}, 0},
      {{"--protokoll=WOCHLAUF.LOG", "--woche", "--tag"}, 0},
      {{"--help"}, 0},
      {{"--version"}, 0},
      {{"FEHLT.PRG"}, 2},
      {{"--protokoll=FEHLT.LOG"}, 2},
      {{"--unbekannt"}, 2},
      {{"A.PRG", "B.PRG"}, 2},
      {{"--tag=Xx"}, 2},
      {{"--tag=2026-02-30"}, 2},
      {{"--tag", "Mo"}, 2},  // the value needs "=": a day after a blank is no file either
  };
  for (const auto& c : cases) {
    const Result r = run(c.args);
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    EXPECT_EQ(r.status, c.status) << shown << "\n" << r.out << r.err;
    // The error output is empty exactly when the status is not 2, so a schedule with errors
    // (status 1) says so on the normal output alone.
    EXPECT_EQ(r.err.empty(), c.status != 2) << shown << "\n" << r.err;
  }
}

// Every form of help and version that wochlauf knows, also beside a file;
// neither reads the file.
TEST_F(Pruefen, HelpAndVersionInEveryFormWochlaufKnows) {
  // FEHLT.PRG is not among the host's files, so its row would end with status 2 if the request for
  // help did not come before reading.
  const struct {
    std::vector<std::string> args;
    const char* starts;
  } cases[] = {
      {{"/?"}, "Aufruf: wochlauf-pruefen"},       {{"-?"}, "Aufruf: wochlauf-pruefen"},
      {{"/h"}, "Aufruf: wochlauf-pruefen"},       {{"/H"}, "Aufruf: wochlauf-pruefen"},
      {{"-h"}, "Aufruf: wochlauf-pruefen"},       {{"--help"}, "Aufruf: wochlauf-pruefen"},
      {{"FEHLT.PRG", "/?"}, "Aufruf: wochlauf-pruefen"},
      {{"--version"}, "wochlauf-pruefen "},       {{"-V"}, "wochlauf-pruefen "},
      {{"--woche", "-V"}, "wochlauf-pruefen "},
  };
  for (const auto& c : cases) {
    const Result r = run(c.args);
    EXPECT_EQ(r.status, 0) << c.args.front() << "\n" << r.err;
    // rfind with position 0 can match only at the start, so this asks whether the output begins
    // with the text.
    EXPECT_EQ(r.out.rfind(c.starts, 0), 0u) << c.args.front() << "\n" << r.out;
    EXPECT_EQ(r.err, "") << c.args.front();
  }
  // The short forms are a fixed set: another letter after a dash is an unknown option, not help.
  EXPECT_EQ(run({"-x"}).status, 2);
}

// Every byte but NUL, the end mark (^Z) and CR (which ends a line for the
// run), in a command of a line of its own, comes back from --json as a character of its own: no U+FFFD, no two
// bytes alike. Where UTF-8 is read, a byte that is no UTF-8 is the code page
// 437 character; the finding says the file needs converting.
TEST_F(Pruefen, JsonLosesNoByte) {
  std::string schedule;
  std::vector<int> bytes;
  // An int, as a char could not count past 0xFF and end the loop.
  for (int b = 0x01; b <= 0xFF; ++b) {
    if (b == 0x1A || b == 0x0D) continue;
    // Kept in the order of the schedule's lines, so that step i below belongs to bytes[i]; the two
    // skipped values would shift a plain count.
    bytes.push_back(b);
    // 0x0A is among the bytes: a lone line feed does not end a line, so it must come back inside
    // the command's text.
    schedule += "Mo 1 x" + std::string(1, static_cast<char>(b)) + "y\r\n";
  }
  host.files["WOCHLAUF.PRG"] = schedule;
  const Result r = run({"--json", "--tag=Mo"});
  const nlohmann::json j = nlohmann::json::parse(r.out);  // throws on bytes that are no UTF-8
  const auto& steps = j["tage"]["Mo"]["schritte"];
  // ASSERT, because the loop below indexes the steps by the number of bytes; one line lost or
  // split would pair the wrong ones.
  ASSERT_EQ(steps.size(), bytes.size()) << r.out;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::string byte(1, static_cast<char>(bytes[i]));
    const std::string text = steps[i]["text"];
    // The three bytes are U+FFFD in UTF-8.
    EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos) << bytes[i];
    EXPECT_TRUE(seen.insert(text).second) << "byte " << bytes[i] << " reads as another: " << text;
    // ASCII must come back unchanged on any platform. Above it the expected character is known
    // only where the schedule is not read in the machine's own code page; there, only the checks
    // for U+FFFD and for duplicates apply.
    if (bytes[i] < 0x80) {
      EXPECT_EQ(text, "Mo 1 x" + byte + "y") << bytes[i];
    } else if (platformScheduleEncoding() != ScheduleEncoding::OemCodePage) {
      EXPECT_EQ(text, "Mo 1 x" + cp437ToUtf8(byte) + "y") << bytes[i];
    }
  }
}

TEST_F(Pruefen, FindingsInTheFormEditorsJumpTo) {
  host.files["WOCHLAUF.PRG"] = "Mo 1 a\r\nMo-Fr 1 b\r\nMo 3601 c\r\n";
  const Result r = run({});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("WOCHLAUF.PRG:2: Warnung: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("WOCHLAUF.PRG:3: Fehler: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("WOCHLAUF.PRG: 3 Zeilen, 3 Eintragszeilen; 1 Fehler, 1 Warnung, 0 Hinweise."),
            std::string::npos)
      << r.out;
}

TEST_F(Pruefen, ACorrectFileSaysSoAndNothingIsStartedOrWritten) {
  host.files["WOCHLAUF.PRG"] = kGood;
  host.files["WOCHLAUF.LOG"] = kLog;
  // A copy of the whole file map, so the comparison at the end notices a changed, added or deleted
  // file alike.
  const auto before = host.files;
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"--woche"}, {"--tag=Mo"}, {"--protokoll"}, {"--json", "--protokoll"}}) {
    const Result r = run(args);
    EXPECT_EQ(r.status, 0) << r.out;
    // Compared in full only for the plain check, where the summary is the entire output; without
    // findings it says so instead of listing three zeros.
    if (args.empty()) {
      EXPECT_EQ(r.out, "WOCHLAUF.PRG: 3 Zeilen, 2 Eintragszeilen; keine Befunde.\n");
    }
  }
  EXPECT_TRUE(host.commands.empty());
  EXPECT_EQ(host.files, before);
  // Files that were opened for reading have to be closed again in each of these runs.
  EXPECT_EQ(host.openFileCount(), 0u);
}

TEST_F(Pruefen, TheDayOfAPreviewByCodeDateOrToday) {
  // Fixed because --tag alone takes the day from the host's clock.
  host.setClock(2004, 4, 14);  // a Wednesday
  host.files["WOCHLAUF.PRG"] = testing::kWorkedExampleSchedule;
  // A code is shown as it was given, a date with its weekday in front and always in the form
  // JJJJ-MM-TT, however it was typed. Only the day taken from the clock carries "(heute)".
  const struct {
    const char* tag;
    const char* head;
  } cases[] = {
      {"--tag=Fr", "Lauf am Fr, in dieser Reihenfolge:\n"},
      {"--tag=2004-04-12", "Lauf am Mo, 2004-04-12, in dieser Reihenfolge:\n"},
      {"--tag=12.04.2004", "Lauf am Mo, 2004-04-12, in dieser Reihenfolge:\n"},
      {"--tag=2000-02-29", "Lauf am Di, 2000-02-29, in dieser Reihenfolge:\n"},
      {"--tag", "Lauf am Mi, 2004-04-14 (heute), in dieser Reihenfolge:\n"},
  };
  for (const auto& c : cases) {
    const Result r = run({c.tag});
    EXPECT_EQ(r.status, 0) << c.tag << r.err;
    EXPECT_EQ(r.out.rfind(c.head, 0), 0u) << c.tag << "\n" << r.out;
  }
  const Result r = run({"--tag=2004-04-12"});
  // The preview ends with the count of findings and a pointer to the plain check, so that the two
  // notes on this schedule are not overlooked.
  EXPECT_NE(r.out.find("\n\nWOCHLAUF.PRG: 7 Zeilen, 5 Eintragszeilen; 0 Fehler, 0 Warnungen, "
                       "2 Hinweise.\nDie Befunde zeigt wochlauf-pruefen ohne Option.\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("        > cd C:\\BATCH\n"), std::string::npos) << r.out;
  // Both ways of writing a date must give the same output down to the last byte.
  EXPECT_EQ(run({"--tag=12.04.2004"}).out, r.out);
}

// A leap day exists by the Gregorian rule alone, in either way of writing a
// date; one that does not exist, or a date without its leading zeros, is
// refused as a wrong option and never becomes a day of the week.
TEST_F(Pruefen, ATagDateIsALeapDayOnlyInALeapYear) {
  host.files["WOCHLAUF.PRG"] = kGood;
  // 1900 and 2100 divide by 100 but not by 400, so they have no 29 February; 2000 divides by 400
  // and has one. The last rows fail on their form: missing zeros, a two-digit year, or separators
  // that belong to the other order.
  const struct {
    const char* tag;
    int status;
    const char* head;  // of the preview, for a date that exists
  } cases[] = {
      {"--tag=1900-02-29", 2, nullptr},
      {"--tag=2100-02-29", 2, nullptr},
      {"--tag=2000-02-29", 0, "Lauf am Di, 2000-02-29, in dieser Reihenfolge:\n"},
      {"--tag=2024-02-29", 0, "Lauf am Do, 2024-02-29, in dieser Reihenfolge:\n"},
      {"--tag=29.02.1900", 2, nullptr},
      {"--tag=29.02.2023", 2, nullptr},
      {"--tag=29.02.2000", 0, "Lauf am Di, 2000-02-29, in dieser Reihenfolge:\n"},
      {"--tag=25.12.2026", 0, "Lauf am Fr, 2026-12-25, in dieser Reihenfolge:\n"},
      {"--tag=31.04.2026", 2, nullptr},
      {"--tag=1.2.2026", 2, nullptr},
      {"--tag=01.02.26", 2, nullptr},
      {"--tag=25-12-2026", 2, nullptr},
      {"--tag=2026.12.25", 2, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    const Result r = run({c.tag});
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    if (c.head == nullptr) {
      // The day is settled before the report is created, so a refused date leaves nothing on the
      // output.
      EXPECT_EQ(r.out, "");
      EXPECT_NE(r.err.find(std::string(c.tag) +
                           ": Mo bis So oder ein Datum JJJJ-MM-TT oder TT.MM.JJJJ erwartet"),
                std::string::npos)
          << r.err;
    } else {
      EXPECT_EQ(r.out.rfind(c.head, 0), 0u) << r.out;
      EXPECT_EQ(r.err, "");
    }
  }
}

TEST_F(Pruefen, JsonKeepsItsFieldNames) {
  host.files["WOCHLAUF.PRG"] =
      "MoDiMiDoFr 5 c:\\batch\\backup.bat\r\nMo 1 " + std::string(123, 'x') + "\r\nDi 4000 s\r\n";
  host.files["WOCHLAUF.LOG"] = kLog;
  const Result all = run({"--json", "--protokoll"});
  const nlohmann::json j = nlohmann::json::parse(all.out);
  EXPECT_EQ(j["datei"], "WOCHLAUF.PRG");
  ASSERT_FALSE(j["befunde"].empty());
  const auto& finding = j["befunde"][0];
  EXPECT_EQ(finding["zeile"], 2);
  EXPECT_EQ(finding["stufe"], "fehler");
  EXPECT_EQ(finding["art"], "zu-lang");
  EXPECT_TRUE(finding["text"].is_string());
  ASSERT_EQ(j["tage"].size(), 7u);
  const auto& monday = j["tage"]["Mo"];
  EXPECT_EQ(monday["schritte"][0]["zeile"], 1);
  EXPECT_EQ(monday["schritte"][0]["nummer"], 1);
  EXPECT_EQ(monday["schritte"][0]["kommandos"],
            nlohmann::json::array({"call c:\\batch\\backup.bat"}));
  EXPECT_EQ(monday["schritte"][0]["warte"], 5.0);
  EXPECT_FALSE(monday["schritte"][0].contains("verweigert"));
  // A refused step stays in the list, with no commands and with the reason in "verweigert"; a step
  // that runs lacks that field altogether.
  EXPECT_TRUE(monday["schritte"][1]["kommandos"].empty());
  EXPECT_TRUE(monday["schritte"][1]["verweigert"].is_string());
  EXPECT_TRUE(monday["stopp"].is_null());
  // Only the first of Monday's two steps starts something, but the refused one still waits its
  // second: 5 + 1 = 6.
  EXPECT_EQ(monday["starts"], 1);
  EXPECT_EQ(monday["wartezeit"], 6.0);
  EXPECT_EQ(monday["rueckkehr"], true);
  EXPECT_EQ(j["tage"]["Di"]["stopp"], 3);
  EXPECT_EQ(j["tage"]["Di"]["rueckkehr"], false);
  const auto& runs = j["protokoll"]["laeufe"];
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0]["beginn"], "04-12-2004 08:15:02");
  EXPECT_EQ(runs[0]["tag"], "Mo");
  EXPECT_EQ(runs[0]["eintraege"], 1);
  EXPECT_EQ(runs[0]["ende"], true);
  EXPECT_EQ(runs[1]["ende"], false);

  // With one day chosen, "tage" holds that day alone, and without --protokoll the key for the log
  // is absent rather than null.
  const Result one = run({"--json", "--tag=Fr"});
  const nlohmann::json k = nlohmann::json::parse(one.out);
  EXPECT_EQ(k["tage"].size(), 1u);
  EXPECT_TRUE(k["tage"].contains("Fr"));
  EXPECT_FALSE(k.contains("protokoll"));
}

TEST_F(Pruefen, LogSummaryBesideTheScheduleAndAMissingOrEmptyLog) {
  host.files["plan/WOCHLAUF.PRG"] = kGood;
  // The added line is the log's twelfth, the number its warning must give.
  host.files["plan/WOCHLAUF.LOG"] = kLog + "Muell\r\n";
  Result r = run({"--protokoll", "plan/WOCHLAUF.PRG"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  04-12-2004 08:15:02  Mo           1  ENDE\n"), std::string::npos) << r.out;
  // The path shows that the log was looked for in the schedule's directory, with its separator
  // kept as the user wrote it.
  EXPECT_NE(r.out.find("plan/WOCHLAUF.LOG:12: Warnung: besch\x84" "digte oder fremde Zeile"),
            std::string::npos)
      << r.out;
  // The header of the Tuesday run is complete but no entry follows, so it is listed with 0 entries
  // among the runs that ended early.
  EXPECT_NE(r.out.find("  Di  04-13-2004 08:15:02  0 Eintr\x84ge, vorzeitig beendet\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Summe: 2 L\x84ufe, 1 vorzeitig beendet, 1 besch\x84" "digte Zeile.\n"),
            std::string::npos)
      << r.out;

  // An empty log is a valid one without runs (status 0); a log that is missing, tested below, is a
  // failure (status 2).
  host.files["plan/WOCHLAUF.LOG"] = "";
  r = run({"--protokoll", "plan/WOCHLAUF.PRG"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("  (keine L\x84ufe)\n"), std::string::npos) << r.out;

  host.files.erase("plan/WOCHLAUF.LOG");
  r = run({"--protokoll", "plan/WOCHLAUF.PRG"});
  EXPECT_EQ(r.status, 2);
  // Not even the findings on the schedule, which could be read, are printed when the log is
  // missing.
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("plan/WOCHLAUF.LOG"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace wochlauf::check

namespace wochlauf::check {
namespace {

// Reads in binary so that no byte is changed on the way. A file that cannot be opened gives an
// empty text; for the README the search below then fails.
std::string sourceFile(const std::string& name) {
  std::ifstream in(std::string(WOCHLAUF_SOURCE_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(Pruefen, TheReadmeShowsTheExamplesWeekAsItPrints) {
  host.files["WOCHLAUF.PRG"] = sourceFile("examples/WOCHLAUF.PRG");
  host.setClock(2026, 12, 25);  // the Friday the README names
  host.utf8Console = true;  // as on the terminal the README was written on
  const Result r = run({"--woche"});
  ASSERT_EQ(r.status, 0);
  // Markdown shows text indented by four blanks as it stands. Empty lines stay empty, so the
  // README needs no trailing blanks to match.
  std::string indented;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);)
    indented += line.empty() ? "\n" : "    " + line + "\n";
  std::string readme = sourceFile("README.md");
  // A checkout may give the README CR LF line ends, while the expected text has plain line feeds.
  readme.erase(std::remove(readme.begin(), readme.end(), '\r'), readme.end());
  EXPECT_NE(readme.find(indented), std::string::npos) << indented;
}

// An option standing alone has no value: today, or the log beside the
// schedule. An empty value is no way of saying so (a script whose variable
// came out empty would be answered about another day), nor is a text that
// names no day or file.
TEST_F(Pruefen, AnOptionWithoutAValueAndNoTextStandingInForIt) {
  host.files["WOCHLAUF.PRG"] = kGood;
  // The log is there, so the refusals of --protokoll below come from the value and not from a
  // missing file.
  host.files["WOCHLAUF.LOG"] = kLog;
  const Result today = run({"--tag"});
  EXPECT_EQ(today.status, 0) << today.err;
  EXPECT_NE(today.out.find("(heute)"), std::string::npos) << today.out;
  const Result beside = run({"--protokoll"});
  EXPECT_EQ(beside.status, 0) << beside.err;
  EXPECT_NE(beside.out.find("Summe: 2 L\x84ufe"), std::string::npos) << beside.out;
  // An unprintable byte in a day is shown as '?'. As the name of a log it goes to the host, and
  // the failure that comes back names it with the byte itself.
  const struct {
    const char* given;
    const char* says;
  } refused[] = {
      {"--tag=", "--tag=: der Wert fehlt; ohne Wert steht --tag allein"},
      {"--protokoll=", "--protokoll=: der Wert fehlt; ohne Wert steht --protokoll allein"},
      {"--tag=\x01", "--tag=?: Mo bis So"},
      {"--protokoll=\x01", "\x01"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.given);
    const Result r = run({c.given});
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

// A word that could be read two ways is refused with the way it was surely
// meant, before anything is read: a flag given a value, an empty value, an
// option given twice (which of them would count?).
TEST_F(Pruefen, OptionsThatWouldBeQuietlyMisreadAreRefused) {
  // Both files exist and are sound, so status 2 can come only from the options.
  host.files["WOCHLAUF.PRG"] = kGood;
  host.files["WOCHLAUF.LOG"] = kLog;
  // Repeats are refused in each mixture: alone and with a value, with "=" and after a blank, with
  // other options in between, and even when both values are the same, as in the last row.
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--json=0"}, "--json=0: --json nimmt keinen Wert an"},
      {{"--json=1", "--tag=Mo"}, "--json=1: --json nimmt keinen Wert an"},
      {{"--woche=3"}, "--woche=3: --woche nimmt keinen Wert an"},
      {{"--ohne-system=ja"}, "--ohne-system=ja: --ohne-system nimmt keinen Wert an"},
      {{"--seit=", "--protokoll"}, "--seit=: der Wert fehlt\n"},
      {{"--format="}, "--format=: der Wert fehlt\n"},
      {{"--tag=Mo", "--tag=Di"}, "--tag steht mehr als einmal auf der Befehlszeile"},
      {{"--tag", "--tag=Di"}, "--tag steht mehr als einmal"},
      {{"--woche", "--woche"}, "--woche steht mehr als einmal"},
      {{"--ohne-system", "--tag=Mo", "--ohne-system"}, "--ohne-system steht mehr als einmal"},
      {{"--protokoll", "--protokoll=WOCHLAUF.LOG"}, "--protokoll steht mehr als einmal"},
      {{"--protokoll", "--seit=2004-04-01", "--seit", "2004-04-02"}, "--seit steht mehr als einmal"},
      {{"--format=text", "--format", "text"}, "--format steht mehr als einmal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.args));
    const Result r = run(c.args);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_EQ(r.out, "");
    // The program's name is part of the search, so the message has to begin with the offending
    // option rather than mention it somewhere.
    EXPECT_NE(r.err.find(std::string("wochlauf-pruefen: ") + c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--help zeigt die Optionen."), std::string::npos) << r.err;
  }
}

// The schedule's day field is case-exact ("mo 1 x" is no entry), and so is
// --tag: the hint names the spelling the schedule needs.
TEST_F(Pruefen, ADayCodeIsSpelledAsTheScheduleSpellsIt) {
  host.files["WOCHLAUF.PRG"] = kGood;
  // "mo", "MO" and "sO" become a day once case is ignored, so the answer can name the right
  // spelling. "Mon" is no day in any case and gets the general message.
  const struct {
    const char* tag;
    int status;
    const char* says;  // the preview's head, or the error
  } cases[] = {
      {"--tag=Mo", 0, "Lauf am Mo, in dieser Reihenfolge:\n"},
      {"--tag=So", 0, "Lauf am So, in dieser Reihenfolge:\n"},
      {"--tag=mo", 2, "--tag=mo: der Tag hei\xE1t Mo, so wie im Wochenplan"},
      {"--tag=MO", 2, "--tag=MO: der Tag hei\xE1t Mo, so wie im Wochenplan"},
      {"--tag=sO", 2, "--tag=sO: der Tag hei\xE1t So,"},
      {"--tag=Mon", 2, "--tag=Mon: Mo bis So oder ein Datum"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    const Result r = run({c.tag});
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    if (c.status == 0) {
      EXPECT_EQ(r.out.rfind(c.says, 0), 0u) << r.out;
    } else {
      EXPECT_EQ(r.out, "");
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
  }
  host.files["KLEIN.PRG"] = "mo 1 x\r\n";
  // The same rule seen from the schedule: Monday has no steps because "mo 1 x" is no entry, and
  // the finding names the spelling that was probably meant.
  const nlohmann::json j = nlohmann::json::parse(run({"--json", "--tag=Mo", "KLEIN.PRG"}).out);
  EXPECT_TRUE(j["tage"]["Mo"]["schritte"].empty()) << j;
  EXPECT_NE(j["befunde"][0]["text"].get<std::string>().find("Gemeint ist wohl \"Mo\""),
            std::string::npos)
      << j;
}

}  // namespace
}  // namespace wochlauf::check

namespace wochlauf::check {
namespace {

// Today is Friday the 25th. Friday has run today, Monday last ran 11 days ago, and Saturday has an
// entry but no run at all, so the three weekdays with entries stand for three different outcomes.
class PruefenLog : public Pruefen {
 protected:
  PruefenLog() {
    host.setClock(2026, 12, 25);  // a Friday
    host.files["WOCHLAUF.PRG"] = "MoFr 5 sicherung\r\nSa 1 spiel\r\n";
    host.files["WOCHLAUF.LOG"] = runOn("12-14-2026", "Mo 2026-12-14") +
                                 runOn("12-18-2026", "Fr 2026-12-18") +
                                 runOn("12-25-2026", "Fr 2026-12-25");
  }
  // A complete run with one entry, from START to ENDE. `day` must name the weekday and the ISO
  // date that belong to `date`; nothing here derives one from the other.
  static std::string runOn(const std::string& date, const std::string& day) {
    const std::string stamp = date + " 08:00:00";
    return stamp + " START 1.05\r\n" + stamp + " C:\r\n" + stamp + " C:\\BATCH\r\n" + stamp +
           " " + day + "\r\n" + stamp + "   1 $sicherung$\r\n" + stamp + " ENDE\r\n\r\n";
  }
};

TEST_F(PruefenLog, TheSpanTheFormatAndWhatGoesTogether) {
  // The output is not checked for being empty, because the row with --json and --format=prometheus
  // is refused and yet writes a JSON document.
  expectEach({
      {{"--protokoll", "--seit=2026-12-20"}, 0, "(Zeitraum ab 2026-12-20)"},
      {{"--protokoll", "--seit=2026-02-30"}, 2, "--seit=2026-02-30: ein Datum JJJJ-MM-TT"},
      {{"--protokoll", "--seit=20.12.2026"}, 0, "(Zeitraum ab 2026-12-20)"},
      {{"--protokoll", "--seit=2.12.2026"}, 2, "--seit=2.12.2026: ein Datum JJJJ-MM-TT oder TT.MM.JJJJ"},
      {{"--seit=2026-12-20"}, 2, "--seit gilt nur zusammen mit --protokoll"},
      {{"--protokoll", "--format=prometheus"}, 0, "\nwochlauf_runs_total 3\n"},
      {{"--protokoll", "--format=text"}, 0, "Summe: 3 L\x84ufe"},
      {{"--protokoll", "--format=json"}, 0, "\"laeufe\": ["},
      {{"--format=prometheus"}, 2, "--format=prometheus verlangt --protokoll"},
      {{"--protokoll", "--format=prometheus", "--json"}, 2, "schlie\xE1" "en einander aus"},
      {{"--protokoll", "--format=prometheus", "--woche"}, 2, "ohne --tag und --woche"},
      {{"--protokoll", "--format=prometheus", "--tag=Mo"}, 2, "ohne --tag und --woche"},
      {{"--format=xml"}, 2, "--format=xml: text, json oder prometheus erwartet"},
  }, false);
}

TEST_F(PruefenLog, AMissedWeekdayIsWarnedOfWithItsLastRunToTheEnd) {
  const Result r = run({"--protokoll"});
  // Missed weekdays are warnings about the log and leave the status at 0.
  ASSERT_EQ(r.status, 0) << r.err;
  // The span starts with the first logged run, the 14th, and is 11 days long. More than 7 days
  // without a complete run count as missed, so Monday does, and so does Saturday, which has none
  // in the span.
  EXPECT_NE(r.out.find("Letzter Lauf bis zum ENDE je Wochentag mit Eintr\x84gen (Zeitraum ab "
                       "2026-12-14):\n"
                       "  Mo  2026-12-14, vor 11 Tagen  VERS\x8EUMT\n"
                       "  Fr  2026-12-25, heute\n"
                       "  Sa  keiner im Zeitraum von 11 Tagen  VERS\x8EUMT\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("WOCHLAUF.LOG: Warnung: Mo hat Eintr\x84ge, aber seit 11 Tagen keinen Lauf "
                       "bis zum ENDE (zuletzt am 2026-12-14)"),
            std::string::npos)
      << r.out;
  // A span from the 20th leaves five days, which miss nothing.
  EXPECT_EQ(run({"--protokoll", "--seit=2026-12-20"}).out.find("Warnung"), std::string::npos);
}

TEST_F(PruefenLog, TheDayAndTheWeekSayWhenEachEntryRunsNext) {
  Result r = run({"--tag=Mo"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Monday's preview names Friday: the next run is counted from today for the entry as a whole
  // (MoFr), not for the day being shown. Today counts too, although the log already has a run for
  // it.
  EXPECT_NE(r.out.find("        warten 5 s\n        n\x84" "chster Lauf: Fr 2026-12-25\n"),
            std::string::npos)
      << r.out;
  r = run({"--woche"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The wait of 5 stands in the first and fifth day column, Mo and Fr; a dot marks a day on which
  // the entry does not run.
  EXPECT_NE(r.out.find(" 1 sicherung                           5     .     .     .     5     .     .\n"
                       "      n\x84" "chster Lauf: Fr 2026-12-25\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("      n\x84" "chster Lauf: Sa 2026-12-26\n"), std::string::npos) << r.out;
}

TEST_F(PruefenLog, JsonGivesTheNewFields) {
  // Adds a run whose START is followed by 200 characters of rubbish and no line end. It makes a
  // fourth run and one damaged line, but never reaches its ENDE.
  host.files["WOCHLAUF.LOG"] += "12-28-2026 08:00:00 START 1.05\r\n" + std::string(200, 'x');
  const Result r = run({"--json", "--protokoll", "--tag=Mo"});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["tage"]["Mo"]["schritte"][0]["naechster_lauf"], "2026-12-25");
  const auto& log = j["protokoll"];
  EXPECT_EQ(log["heute"], "2026-12-25");
  EXPECT_EQ(log["zeitraum_ab"], "2026-12-14");
  // Still the 14th: the torn run on Monday the 28th is no run to the end and does not move the
  // date.
  EXPECT_EQ(log["wochentage"]["Mo"],
            nlohmann::json({{"eintraege", true},
                            {"letzter_mit_ende", "2026-12-14"},
                            {"tage_ohne_lauf", 11},
                            {"versaeumt", true}}));
  // Tuesday has neither entries nor runs. It is listed with null, yet is absent from "versaeumt"
  // below, since a day without entries cannot be missed.
  EXPECT_EQ(log["wochentage"]["Di"]["eintraege"], false);
  EXPECT_EQ(log["wochentage"]["Di"]["letzter_mit_ende"], nullptr);
  ASSERT_EQ(log["versaeumt"].size(), 2u);
  EXPECT_EQ(log["versaeumt"][0]["tag"], "Mo");
  EXPECT_EQ(log["versaeumt"][0]["art"], "tag-versaeumt");
  EXPECT_EQ(log["versaeumt"][0]["stufe"], "warnung");
  EXPECT_EQ(log["versaeumt"][1]["tag"], "Sa");
  ASSERT_EQ(log["laeufe"].size(), 4u);
  EXPECT_EQ(log["laeufe"][0]["beschaedigt"], false);
  EXPECT_EQ(log["laeufe"][3]["beschaedigt"], true);  // its header torn off
  ASSERT_EQ(log["beschaedigt"].size(), 1u);
  // The length is that of the whole line, while "anfang" quotes only its first kQuoted characters
  // and marks the cut with dots.
  EXPECT_EQ(log["beschaedigt"][0]["laenge"], 200);
  EXPECT_EQ(log["beschaedigt"][0]["anfang"], std::string(DamagedLine::kQuoted, 'x') + "...");
}

TEST_F(PruefenLog, AReadFailureInTheMiddleStillLeavesAWholeJsonDocument) {
  host.unreadable.insert("WOCHLAUF.LOG");
  const Result r = run({"--json", "--protokoll"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("WOCHLAUF.LOG"), std::string::npos) << r.err;
  // parse() throws on a document that was cut short, so the failure has to close what was already
  // written. The findings on the schedule stay in it, and "abbruch" joins them.
  const nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_TRUE(j.contains("befunde"));
  EXPECT_NE(j["abbruch"].get<std::string>().find("WOCHLAUF.LOG"), std::string::npos) << r.out;
  EXPECT_EQ(j["abbruch_datei"], "WOCHLAUF.LOG");
}

// A value after a blank is the file, as for any word after an option that
// may stand alone; where the word is surely a day, a date or a log, the
// checker says what was meant rather than that no such file exists. A value
// that must follow its option may stand after a blank.
TEST_F(PruefenLog, AValueAfterABlankIsTheFileUnlessItIsSurelyMeantAsTheValue) {
  // No row asks for JSON, so each refusal must leave the output empty. "2026-02-30" is taken for a
  // date by its form, though no such day exists. After "--" a word is surely a file, so "Mi" there
  // fails as a file that cannot be read. --seit and --format always need a value and therefore
  // take the next word.
  expectEach({
      {{"--tag", "Mi"}, 2, "--tag Mi: meinten Sie --tag=Mi? Ein Wert steht mit = an der Option"},
      {{"--tag", "mi"}, 2, "--tag mi: meinten Sie --tag=Mi?"},
      {{"--tag", "MI"}, 2, "--tag MI: meinten Sie --tag=Mi?"},
      {{"--tag", "2026-12-24"}, 2, "--tag 2026-12-24: meinten Sie --tag=2026-12-24?"},
      {{"--tag", "24.12.2026"}, 2, "--tag 24.12.2026: meinten Sie --tag=24.12.2026?"},
      {{"--tag", "2026-02-30"}, 2, "meinten Sie --tag=2026-02-30?"},
      {{"--woche", "--tag", "Mi"}, 2, "meinten Sie --tag=Mi?"},
      {{"--protokoll", "WOCHLAUF.LOG"}, 2, "--protokoll WOCHLAUF.LOG: meinten Sie --protokoll=WOCHLAUF.LOG?"},
      {{"--protokoll", "alt.log"}, 2, "meinten Sie --protokoll=alt.log?"},
      {{"--tag", "WOCHLAUF.PRG"}, 0, "Lauf am Fr, 2026-12-25 (heute), in dieser Reihenfolge:\n"},
      {{"--tag", "--", "Mi"}, 2, "Datei Mi kann nicht"},
      {{"--protokoll", "WOCHLAUF.PRG"}, 0, "Summe: 3 L\x84ufe"},
      {{"--protokoll", "--seit", "20.12.2026"}, 0, "(Zeitraum ab 2026-12-20)"},
      {{"--protokoll", "--format", "prometheus"}, 0, "\nwochlauf_runs_total 3\n"},
  }, true);
}

// A script that asked for JSON reads one document also when the check could
// not be made: "abbruch" says why, "abbruch_datei" names the file, or is
// null when the command line was wrong. A flag given a value asks for
// nothing, so nothing but the message comes.
TEST_F(PruefenLog, WithJsonAFailureStillGivesADocumentSayingWhy) {
  // Present but impossible to open, as opposed to FEHLT.PRG, which the host does not have; both
  // must be reported in the same way.
  host.files["GESPERRT.PRG"] = "Mo 1 a\r\n";
  host.unopenable.insert("GESPERRT.PRG");
  const struct {
    std::vector<std::string> args;
    const char* says;  // in "abbruch"
    const char* file;  // "abbruch_datei"; nullptr for null
  } cases[] = {
      {{"--json", "FEHLT.PRG"}, "FEHLT.PRG", "FEHLT.PRG"},
      {{"--json", "GESPERRT.PRG", "--tag=Mo"}, "GESPERRT.PRG", "GESPERRT.PRG"},
      {{"--format=json", "--protokoll=FEHLT.LOG"}, "FEHLT.LOG", "FEHLT.LOG"},
      {{"--protokoll", "--format", "json", "plan/WOCHLAUF.PRG"}, "plan/WOCHLAUF.PRG", "plan/WOCHLAUF.PRG"},
      {{"--json", "--tag=mo"}, "--tag=mo: der Tag hei\u00DFt Mo", nullptr},
      {{"--json", "--tag", "Mi"}, "meinten Sie --tag=Mi?", nullptr},
      {{"--json", "--unbekannt"}, "--unbekannt", nullptr},
      {{"--json", "--format=prometheus", "--protokoll"}, "schlie\u00DFen einander aus", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.args));
    const Result r = run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err, "");
    // Checked before parsing, as parse() would throw and end the test instead of showing the
    // output.
    ASSERT_TRUE(nlohmann::json::accept(r.out)) << r.out;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_NE(j["abbruch"].get<std::string>().find(c.says), std::string::npos) << r.out;
    // The null pointer is turned into a JSON null explicitly; it must not be handed over as a C
    // string.
    EXPECT_EQ(j["abbruch_datei"], c.file ? nlohmann::json(c.file) : nlohmann::json(nullptr));
    // The list of findings is there even when nothing was checked, so a script can walk through it
    // without asking first; "tage" is left out.
    EXPECT_EQ(j["befunde"], nlohmann::json::array()) << r.out;
    EXPECT_FALSE(j.contains("tage")) << r.out;
  }
  const Result flagWithValue = run({"--json=1"});
  EXPECT_EQ(flagWithValue.status, 2);
  EXPECT_EQ(flagWithValue.out, "");
}

}  // namespace
}  // namespace wochlauf::check
