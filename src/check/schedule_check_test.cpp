#include "check/schedule_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/console_text.h"
#include "support/no_files.h"

namespace wochlauf::check {
namespace {

// The day runs of these tests look at no file.
testing::NoFiles noFiles;

std::vector<Finding> findingsOf(const std::string& bytes, std::size_t piece = 0,
                                ScheduleEncoding encoding = platformScheduleEncoding()) {
  std::vector<Finding> found;
  ScheduleCheck check("C:\\WORK", noFiles, [&](const Finding& f) { found.push_back(f); });
  check.readAs(encoding);
  if (piece == 0) {
    check.feed(bytes);
  } else {
    for (std::size_t at = 0; at < bytes.size(); at += piece) check.feed(bytes.substr(at, piece));
  }
  check.finish();
  // As a reader sees them, without the marks around schedule bytes.
  for (Finding& f : found) f.text = withoutMarks(f.text);
  return found;
}

std::string describe(const std::vector<Finding>& found) {
  std::string out;
  for (const Finding& f : found)
    out += std::to_string(f.line) + " " + levelKey(f.level) + " " + f.kind + ": " + f.text + "\n";
  return out;
}

const std::string kGood =
    "; Wochenplan\r\n"
    "MoDiMiDoFr  5  c:\\batch\\backup.bat\r\n"
    "\r\n"
    "Mo,Fr      30  +\"C:\\Programme\\Viren Scan\\scan.exe\" /alle\r\n"
    "So        120  defrag c: -f\r\n";

TEST(Findings, ACorrectFileGivesNone) {
  EXPECT_EQ(describe(findingsOf(kGood)), "");
}

TEST(Findings, OneSmallFilePerKind) {
  const std::string big(123, 'x');
  const struct {
    const char* kind;
    Level level;
    long line;
    std::string bytes;
  } cases[] = {
      {"nur-lf", Level::Error, 2, "; plan\r\nMo 1 echo a\nDi 1 echo b\n"},
      {"stopp", Level::Error, 2, "Mo 1 a\r\nMo,Fr 3601 b\r\nMo 1 c\r\n"},
      {"tab", Level::Error, 1, "Di 1\techo rm -rf opfer\r\n"},
      {"tab", Level::Error, 2, "Mo 1 a\r\nMo\t1 b\r\n"},
      {"zu-lang", Level::Error, 1, "Mo 1 " + big + "\r\n"},
      {"zu-lang", Level::Error, 1, "Mo 1 +C:\\" + big + "\\x.exe\r\n"},
      {"kein-tag", Level::Warning, 1, "alle 1 a\r\n"},
      {"kein-tag", Level::Warning, 1, "* 1 a\r\n"},
      {"kein-tag", Level::Warning, 1, "mo 1 a\r\n"},
      {"kein-tag", Level::Warning, 1, "MO 1 a\r\n"},
      {"kein-tag", Level::Warning, 1, "Tu 1 a\r\n"},
      {"bereich", Level::Warning, 1, "Mo-Fr 1 a\r\n"},
      {"wort", Level::Note, 1, "Montag 1 a\r\n"},
      {"wort", Level::Note, 1, "Sonnabend 1 a\r\n"},
      {"wort", Level::Note, 1, "MoDi,Sonntag 1 a\r\n"},
      {"aus", Level::Note, 1, "Mo 0 a\r\n"},
      {"aus", Level::Note, 1, "Mo -5 a\r\n"},
      {"aus", Level::Note, 1, "Mo abc a\r\n"},
      {"bat-gross", Level::Warning, 1, "Mo 1 C:\\BAT\\NIGHT.BAT\r\n"},
      {"bat-gross", Level::Warning, 1, "Mo 1 +C:\\BAT\\NIGHT.Bat\r\n"},
      {"plus-ohne-pfad", Level::Warning, 1, "Mo 1 +SCAN.EXE /A\r\n"},
      {"leer", Level::Warning, 2, "; x\r\nSa 5    \r\n"},
      {"ende-zeichen", Level::Note, 2, "Mo 1 a\r\n\x1aMo 1 b\r\n"},
      {"nul", Level::Note, 1, std::string("Mo 1 a\0b\r\n", 10)},
      {"kein-feld", Level::Note, 1, "Mo\r\n"},
      {"kein-feld", Level::Note, 1, "Mo 10\r\n"},
      {"zahl", Level::Note, 1, "Mo 1,5 a\r\n"},
      {"zahl", Level::Note, 1, "Mo 10s a\r\n"},
      {"nie-erreicht", Level::Note, 2, "Mo 4000 a\r\nMo 1 b\r\n"},
      {"keine-eintraege", Level::Warning, 0, "; nur Kommentar\r\n"},
      {"datei-leer", Level::Error, 0, ""},
      {"bom", Level::Warning, 1, "\xEF\xBB\xBF; Kommentar\r\nMo 1 a\r\n"},
  };
  for (const auto& c : cases) {
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}}) {
      const std::vector<Finding> found = findingsOf(c.bytes, piece);
      bool seen = false;
      for (const Finding& f : found)
        seen = seen || (f.kind == c.kind && f.level == c.level && f.line == c.line);
      EXPECT_TRUE(seen) << c.kind << " in \"" << c.bytes << "\" (pieces of " << piece
                        << "):\n"
                        << describe(found);
    }
  }
}

TEST(Findings, TheirTextsSayWhatTheRunWillDo) {
  const struct {
    std::string bytes;
    const char* kind;
    std::vector<std::string> said;
  } cases[] = {
      {"Di 1\techo rm -rf opfer\r\n", "tab", {"\"1<TAB>echo\"", "(1 s)", "\"rm -rf opfer\""}},
      {"Mo 1 a\nDi 1 b\nMi 1 c\n", "nur-lf", {"Ende der Zeile 1:", "Zeilen 1 bis 3 als eine", "unix2dos"}},
      {"Mo 1 a\n", "nur-lf", {"Ende der Zeile 1:", "das LF als Zeichen der Zeile"}},
      {"Mo 1 a\r\nMo,Fr 3601 b\r\nMo 1 c\r\n", "stopp", {"an Mo, Fr", "alle Zeilen danach", "an diesen Tagen"}},
      {"Mo 1 " + std::string(123, 'x') + "\r\n", "zu-lang", {"122 Zeichen", "Das Kommando"}},
      {"mo 1 a\r\n", "kein-tag", {"\"Mo\""}},
      {"DI 1 a\r\n", "kein-tag", {"\"Di\""}},
      {"Tu 1 a\r\n", "kein-tag", {"\"Di\""}},
      {"alle 1 a\r\n", "kein-tag", {"MoDiMiDoFrSaSo"}},
      {"Mo-Fr 1 a\r\n", "bereich", {"nur an Mo, Fr", "MoDiMiDoFr"}},
      {"Sonnabend 1 a\r\n", "wort", {"an So"}},
      {"Mo 1 a\r\n\x1a" "12345", "ende-zeichen", {"5 Byte"}},
      {std::string("Mo 1 a\0\0b\r\n", 11), "nul", {"2 NUL-Bytes"}},
      {"Mo 1,5 a\r\n", "zahl", {"\"1,5\"", ": 1 s"}},
      // The command quoted is the line's own, not the day's entry before it.
      {"Mo 1 echo " + std::string(40, 'a') + "\r\nMoDi 1 C:\\BAT\\NIGHT.BAT /x\r\n", "bat-gross",
       {"in \"C:\\BAT\\NIGHT.BAT /x\" nicht"}},
  };
  for (const auto& c : cases) {
    std::string text;
    for (const Finding& f : findingsOf(c.bytes))
      if (f.kind == c.kind) text = f.text;
    ASSERT_FALSE(text.empty()) << c.kind;
    for (const std::string& part : c.said) EXPECT_NE(text.find(part), std::string::npos) << text;
  }
}

// "Büro" as each editor writes it, read as each platform's interpreter reads
// it: only what it misreads is reported, and the text says what it gets.
TEST(Findings, BytesTheInterpreterMisreads) {
  using E = ScheduleEncoding;
  const std::string oem = "Mo 1 +C:\\B\x81RO\\run.bat\r\n";         // code page 850 / 437
  const std::string ansi = "Mo 1 +C:\\B\xFCRO\\run.bat\r\n";        // code page 1252
  const std::string utf8 = "Mo 1 +C:\\B\xC3\xBCRO\\run.bat\r\n";   // UTF-8
  const std::string bom = "\xEF\xBB\xBF" + utf8;
  const struct {
    E encoding;
    const std::string& bytes;
    std::vector<std::string> said;  // empty: no finding
  } cases[] = {
      {E::OemCodePage, oem, {}},
      {E::OemCodePage, ansi, {"ANSI-Codepage 1252", "Bytes FC", "\"C:\\B\xFCRO", "MS-DOS", "chcp 1252"}},
      {E::OemCodePage, utf8, {"UTF-8-Zeichen (Bytes C3)", "OEM-Codepage", "MS-DOS", "chcp 65001"}},
      {E::OemCodePage, bom, {"UTF-8-Zeichen"}},
      {E::Utf8, utf8, {}},
      {E::Utf8, bom, {}},
      {E::Utf8, oem, {"kein UTF-8", "\"C:\\B<81>RO\\run.bat\"", "iconv -f CP850 -t UTF-8 WOCHLAUF.PRG"}},
      {E::Utf8, ansi, {"<FC>"}},
      {E::Bytes, oem, {}},
      {E::Bytes, utf8, {}},
  };
  for (const auto& c : cases) {
    std::vector<Finding> misread;
    for (const Finding& f : findingsOf(c.bytes, 0, c.encoding))
      if (f.kind == "kodierung") misread.push_back(f);
    if (c.said.empty()) {
      EXPECT_EQ(describe(misread), "") << c.bytes;
      continue;
    }
    ASSERT_EQ(misread.size(), 1u) << c.bytes;
    EXPECT_EQ(misread[0].level, Level::Warning);
    EXPECT_EQ(misread[0].line, 1);
    for (const std::string& part : c.said)
      EXPECT_NE(misread[0].text.find(part), std::string::npos) << misread[0].text;
  }
}

// A byte order mark: the advice names the encoding the interpreter reads,
// never "ANSI", which on a German Windows is code page 1252.
TEST(Findings, TheByteOrderMarkAdviceNamesWhatTheInterpreterReads) {
  const std::string bytes = "\xEF\xBB\xBFMo 1 a\r\n";
  const struct {
    ScheduleEncoding encoding;
    const char* advice;
  } cases[] = {{ScheduleEncoding::OemCodePage, "\"MS-DOS\" (OEM 850)"},
               {ScheduleEncoding::Utf8, "UTF-8 ohne Kennung"}};
  for (const auto& c : cases) {
    std::string text;
    for (const Finding& f : findingsOf(bytes, 0, c.encoding))
      if (f.kind == "bom") text = f.text;
    EXPECT_NE(text.find(c.advice), std::string::npos) << text;
    EXPECT_EQ(text.find("ANSI bzw."), std::string::npos) << text;
  }
}

TEST(Findings, LinesThatAreRightGiveNothing) {
  // Each of these is fine for the run and must not be reported.
  for (const std::string& line : std::vector<std::string>{"Mo,Fr 5 a", "MoDiMiDoFr 5 a", "Mo/Fr 5 a", "Mo 3600 a", "Mo 2.5 c:\\x\\night.bat",
        "Mo 1 +C:\\TOOLS\\SCAN.EXE /A", "Mo 1 echo\ttab im Kommando", "Mo \t5\t a", "\tMo\t 5 a", "Mo 1e3 a", "Mo .5 a",
        "Mo &H3C a", "Mo +2.5E+1 a", "  ; eingerueckt\r\nMo 1 a",
        "Mo 1 " + std::string(122, 'x'), "Mo 1 " + std::string(113, 'x') + ".bat"}) {
    EXPECT_EQ(describe(findingsOf(line + "\r\n")), "") << line;
  }
}

// The files of a directory where others may change the schedule.
class OpenToOthers final : public FileView {
 public:
  FileStatus fileStatus(const std::string&) override { return {}; }
  FileId openForReading(const std::string&) override { return 1; }
  std::size_t readBytes(FileId, char*, std::size_t) override { return 0; }
  void closeFile(FileId) override {}
  FileTrust trustworthy(const std::string& name) override {
    asked.push_back(name);
    FileTrust trust;
    trust.gap = TrustGap::DirectoryWritable;
    trust.where = "/srv/plan";
    trust.owner = "root";
    trust.rights = "drwxrwxrwx";
    return trust;
  }
  std::vector<std::string> asked;
};

// The run would refuse the file as a whole: one error for it, whatever its
// lines say, in the run's words with real umlauts, the names the system gave
// set off to pass as they are, and with the remedy.
TEST(Findings, AScheduleOthersCanChangeIsAnError) {
  OpenToOthers files;
  std::vector<Finding> found;
  ScheduleCheck check("C:\\WORK", files, [&](const Finding& f) { found.push_back(f); }, {},
                      "/srv/plan/WOCHLAUF.PRG");
  check.feed(kGood);
  check.finish();
  EXPECT_EQ(files.asked, std::vector<std::string>{"/srv/plan/WOCHLAUF.PRG"});
  EXPECT_EQ(describe(found),
            "0 fehler rechte: Die Datei \x01/srv/plan/WOCHLAUF.PRG\x02 wird nicht ausgef\x81hrt: "
            "andere Benutzer k\x94nnen sie im Verzeichnis \x01/srv/plan\x02 ersetzen "
            "(Eigent\x81mer \x01root\x02, Rechte \x01" "drwxrwxrwx\x02). Abhilfe: "
            "chmod go-w \x01/srv/plan\x02 (oder chmod +t \x01/srv/plan\x02)\n");
  EXPECT_EQ(check.count(Level::Error), 1);
}

// "run line/editor line kind", a finding per line of text.
std::string placesOf(const std::vector<Finding>& found) {
  std::string out;
  for (const Finding& f : found)
    out += std::to_string(f.line) + "/" + std::to_string(f.editorLine) + " " + f.kind + "\n";
  return out;
}

// A small file and all its findings, as placesOf gives them.
struct PlacesCase {
  const char* name;
  std::string bytes;
  const char* places;
};

// The run counts a line per CR, an editor one per LF: they part after an LF
// alone (a character to the run) and after a CR alone.
TEST(Findings, NameTheEditorsLineBesideTheRuns) {
  const PlacesCase cases[] = {
      {"CR LF throughout", "Mo 1 a\r\nMo-Fr 1 b\r\n", "2/2 bereich\n"},
      {"an LF alone joins two lines", "; x\nMo 1 a\r\nMo-Fr 1 b\r\n", "1/1 nur-lf\n2/3 bereich\n"},
      {"a CR alone parts one editor line", "Mo 1 a\rMo-Fr 1 b\r\nMo-Fr 1 c\r\n",
       "2/1 bereich\n3/2 bereich\n"},
      {"LF CR are both characters", "; a\n\rMo-Fr 1 b\r\nMo-Fr 1 c\r\n", "1/1 nur-lf\n2/3 bereich\n"},
      {"a NUL is no line end", std::string("Mo 1 a\0\r\nMo-Fr 1 b\r\n", 20), "1/1 nul\n2/2 bereich\n"},
      {"the mark where it stands", "Mo 1 a\nMo 1 b\x1axyz", "1/1 nur-lf\n1/2 ende-zeichen\n"},
      {"the mark after an empty line", "Mo 1 a\r\n\r\n\x1az", "3/3 ende-zeichen\n"},
  };
  for (const auto& c : cases) {
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{2}})
      EXPECT_EQ(placesOf(findingsOf(c.bytes, piece)), c.places) << c.name << ", pieces of " << piece;
  }
}

// Most lines are plain and pass the checks at a glance; one change of any
// kind a check looks for must bring that check's finding back.
TEST(Findings, OneChangeFromAPlainLineIsSeen) {
  const std::string plain = "Di 5 echo 0";
  const PlacesCase cases[] = {
      {"the plain line", plain, ""},
      {"a tab inside the wait", "Di 5\t5 echo 0", "1/1 tab\n"},
      {"a dash between codes", "Di-So 5 echo 0", "1/1 bereich\n"},
      {"a dot before BAT", "Di 5 echo 0.BAT", "1/1 bat-gross\n"},
      {"a byte beyond ASCII", "Di 5 echo \x84", "1/1 kodierung\n"},
      {"no blank after the day", "Di5", "1/1 kein-feld\n0/0 keine-eintraege\n"},
      {"no blank after the wait", "Di 5", "1/1 kein-feld\n1/1 leer\n"},
      {"no code", "Tu 5 echo 0", "1/1 kein-tag\n0/0 keine-eintraege\n"},
      {"a code in a word", "Dienstag 5 echo 0", "1/1 wort\n"},
      {"switched off", "Di 0 echo 0", "1/1 aus\n0/0 keine-eintraege\n"},
      {"a wait read in part", "Di 5s echo 0", "1/1 zahl\n"},
      {"a stop", "Di 4000 echo 0", "1/1 stopp\n"},
      {"after a stop", "Di 4000 a\r\n" + plain, "1/1 stopp\n2/2 nie-erreicht\n"},
      {"a command too long", "Di 5 " + std::string(123, 'x'), "1/1 zu-lang\n"},
      {"a plus without a path", "Di 5 +echo 0", "1/1 plus-ohne-pfad\n"},
      {"an empty command", "Di 5    ", "1/1 leer\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(placesOf(findingsOf(c.bytes + "\r\n", 0, ScheduleEncoding::Utf8)), c.places) << c.name;
}

// Edges where a finding is easily given or lost by one comparison.
TEST(Findings, AtTheirEdgesGiveExactlyTheseFindings) {
  const PlacesCase cases[] = {
      {"only the first LF line is named", "Mo 1 a\r\n; b\nc\r\nMo 1 d\ne\r\n", "2/2 nur-lf\n"},
      {"Mo-Mo is no range and needs none", "Mo-Mo 1 a\r\n", ""},
      {"nothing after the mark", "Mo 1 a\r\n\x1a", ""},
      {"one byte after the mark", "Mo 1 a\r\n\x1a\n", "2/2 ende-zeichen\n"},
      {"an empty file is only empty", "", "0/0 datei-leer\n"},
      {"a file of a mark alone", "\x1a", "0/0 keine-eintraege\n"},
      // The stop has its error; the run does act on the line, and without
      // the stop the entry would start.
      {"the only entry stops the run", "Mo 4000 a\r\n", "1/1 stopp\n"},
      {"the only entry is switched off", "Mo 0 a\r\n", "1/1 aus\n0/0 keine-eintraege\n"},
      // A step is filled over the one before: what it handed over is its own.
      {"an empty command stays with its line", "Di 5    \r\nDi 5 echo 0\r\n", "1/1 leer\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(placesOf(findingsOf(c.bytes)), c.places) << c.name;
}

// Findings come as their lines do, so a file of any length needs no list of
// them; those about the whole file come last, the LF finding at its line.
TEST(Findings, ComeInTheOrderOfTheirLinesTheWholeFileLast) {
  OpenToOthers files;
  std::vector<Finding> found;
  ScheduleCheck check("C:\\WORK", files, [&](const Finding& f) { found.push_back(f); });
  check.feed("Mo-Fr 1 a\r\nMo 1 b\nMo-Fr 1 c\r\nMo 0 d\r\nMo 4000 e\r\nMo 1 f\r\n\x1ax");
  check.finish();
  EXPECT_EQ(placesOf(found),
            "1/1 bereich\n2/2 nur-lf\n3/4 aus\n4/5 stopp\n5/6 nie-erreicht\n6/7 ende-zeichen\n"
            "0/0 rechte\n");
}

TEST(Findings, CountsByLevelAndLines) {
  ScheduleCheck check("C:\\WORK", noFiles, {});
  check.feed("Mo 1 a\r\n; k\r\nMo-Fr 1 b\r\nMo 4000 c\r\nMo 0 d");
  check.finish();
  EXPECT_EQ(check.lineCount(), 5);
  EXPECT_EQ(check.entryLineCount(), 4);
  EXPECT_EQ(check.count(Level::Error), 1);    // the stop
  EXPECT_EQ(check.count(Level::Warning), 1);  // the range
  EXPECT_EQ(check.count(Level::Note), 1);     // the wait of 0 on the last line
}

}  // namespace
}  // namespace wochlauf::check
