// The lane for plain lines against the splitter it shortcuts: the lines it
// takes, where it stops, and whole checks with and without it.
#include "check/plain_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "check/report.h"
#include "check/schedule_check.h"
#include "schedule/crlf_line_reader.h"
#include "support/no_files.h"
#include "support/scripted_machine.h"

namespace wochlauf::check {
namespace {

using namespace std::string_literals;

// The day runs of these tests look at no file.
testing::NoFiles noFiles;

std::vector<PlainLook> looks() {
  std::vector<PlainLook> all{PlainLook::kNarrow};
  if (hasWidePlainLook()) all.push_back(PlainLook::kWide);
  return all;
}

// Each line taken as "text|others|paired", then how many bytes were taken.
std::string taken(std::string_view bytes, PlainLook look) {
  std::string out;
  const std::size_t count = takePlainLines(
      bytes,
      [&](std::string_view line, bool others, bool paired) {
        out += std::string(line) + "|" + (others ? "o" : "-") + (paired ? "p" : "-") + " ";
      },
      look);
  return out + std::to_string(count);
}

TEST(PlainLines, TakesWholeLinesAndLeavesTheRestToTheSplitter) {
  const std::string g63(63, 'a');  // a CR at byte 63: its LF opens the next group
  const std::string g70(70, 'b');  // a line over two groups
  // After g63's line, a CR at byte 191: its LF opens the third look ahead.
  const std::string b126(126, 'b');
  // Lines of 64 bytes with their ends, then a CR at byte 127 whose LF
  // opens the second group of the second look ahead.
  const std::string g62(62, 'a'), c63(63, 'c');
  const std::string x300(300, 'x');  // a line over several looks ahead
  const struct {
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"Di 5 echo 0\r\nMi 5 echo 1\r\n", "Di 5 echo 0|-p Mi 5 echo 1|-p 26"},
      {"a\rb\r\r\nc\r", "a|-- b|-- |-p 6"},          // CR alone; the last CR waits for its LF
      {"a\r\n", "a|-p 3"},
      {"a\r", "0"},                                  // its LF may come with the next piece
      {"a\r\nb", "a|-p 3"},                          // b is not complete
      {"a\r\nb\nc\r\nd\r\n", "a|-p 3"},              // an LF inside a line
      {"a\r\n\nb\r\n", "a|-p 3"},                    // an LF after a line end's LF
      {"a\r\nb\0c\r\nd\r\n"s, "a|-p 3"},
      {"a\r\nb\x1a\r\n", "a|-p 3"},
      {"x.bat\r\ny\tz\r\n-\r\n\x84\r\nok\r\n", "x.bat|op y\tz|op -|op \x84|op ok|-p 22"},
      {g63 + "\r\nz\r\n", g63 + "|-p z|-p 68"},
      {g63 + "\r\n\nz\r\n", g63 + "|-p 65"},
      {g70 + ".\r\n" + g70 + "\r\n", g70 + ".|op " + g70 + "|-p 145"},
      {g70 + "\n\r\n", "0"},                          // the LF in the second group stops it
      {"\r\n\r\n", "|-p |-p 4"},
      {g62 + "\r\n" + c63 + "\r\nz\r\n", g62 + "|-p " + c63 + "|-p z|-p 132"},
      {g62 + "\r\n" + c63 + "\r\n" + x300 + "\r\n", g62 + "|-p " + c63 + "|-p " + x300 + "|-p 431"},
      {g63 + "\r\n" + b126 + "\r\nz\r\n", g63 + "|-p " + b126 + "|-p z|-p 196"},
      {g63 + "\r\n" + b126 + "\r\n\nz\r\n", g63 + "|-p " + b126 + "|-p 193"},
      {g63 + "\r\n" + b126 + "\r", g63 + "|-p 65"},  // the piece ends with the third look
      {"-" + x300 + "\r\n" + x300 + "\r\n", "-" + x300 + "|op " + x300 + "|-p 605"},
      {x300 + "\x84" + x300 + "\r\n", x300 + "\x84" + x300 + "|op 603"},
      {x300 + "\r\n" + x300 + "\0\r\n"s, x300 + "|-p 302"},
  };
  for (const PlainLook look : looks())
    for (const auto& c : cases)
      EXPECT_EQ(taken(c.bytes, look), c.expected) << ::testing::PrintToString(c.bytes);
}

// Where the lane stopped: the line there is not plain, or not complete.
bool notPlainFrom(const std::string& rest) {
  const std::size_t cr = rest.find('\r');
  return cr == std::string::npos || cr + 1 == rest.size() ||
         rest.substr(0, cr).find_first_of("\n\0\x1a"s) != std::string::npos;
}

// What the lane takes is what the splitter cuts from the same bytes, line for
// line, and every byte taken is the lines' and their ends'.
TEST(PlainLines, AgreeWithTheSplitterOnRandomBytes) {
  const std::string alphabet = "\r\r\r\n\n\0\x1a\t.-\x84 aDi"s;
  std::mt19937 random(17);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes(random() % 300, ' ');
    for (char& c : bytes) c = alphabet[random() % alphabet.size()];
    for (const PlainLook look : looks()) {
      std::vector<std::string> lane;
      const std::size_t count = takePlainLines(
          bytes, [&](std::string_view line, bool, bool) { lane.emplace_back(line); }, look);
      std::vector<std::string> split = splitScheduleLines(bytes.substr(0, count));
      // The splitter ends a last line without a CR; the lane never has one.
      ASSERT_EQ(lane, split) << ::testing::PrintToString(bytes);
      if (count < bytes.size()) {
        ASSERT_TRUE(notPlainFrom(bytes.substr(count))) << ::testing::PrintToString(bytes);
      }
    }
  }
}

// Long runs of mostly plain lines, cut off anywhere: the lane goes through
// many groups and looks ahead before a stop or the end of the piece, and
// says of every line what the splitter's cut shows of it.
TEST(PlainLines, AgreeWithTheSplitterOverLongRuns) {
  const std::string plain = "Di 5 echo xyz";
  const std::string rare = "\t.-\x84\n\0\x1a"s;
  std::mt19937 random(64);
  for (int round = 0; round < 1500; ++round) {
    std::string bytes;
    const std::size_t size = random() % 2500;
    while (bytes.size() < size) {
      for (std::size_t length = random() % 100; length > 0; --length)
        bytes += random() % 300 == 0 ? rare[random() % rare.size()]
                                     : plain[random() % plain.size()];
      bytes += random() % 16 == 0 ? "\r" : "\r\n";
    }
    bytes.resize(size);
    for (const PlainLook look : looks()) {
      std::vector<std::string> lane;
      const std::size_t count = takePlainLines(
          bytes,
          [&](std::string_view line, bool others, bool paired) {
            lane.push_back(std::string(line) + (others ? "|o" : "|-") + (paired ? "p" : "-"));
          },
          look);
      std::vector<std::string> expected;
      std::size_t at = 0;
      for (const std::string& line : splitScheduleLines(bytes.substr(0, count))) {
        const bool others = line.find_first_of("\t.-\x84") != std::string::npos;
        at += line.size() + 1;
        const bool paired = bytes[at] == '\n';
        at += paired ? 1 : 0;
        expected.push_back(line + (others ? "|o" : "|-") + (paired ? "p" : "-"));
      }
      ASSERT_EQ(lane, expected) << ::testing::PrintToString(bytes);
      ASSERT_EQ(at, count) << ::testing::PrintToString(bytes);
      if (count < bytes.size()) {
        ASSERT_TRUE(notPlainFrom(bytes.substr(count))) << ::testing::PrintToString(bytes);
      }
    }
  }
}

// A whole check, as text: every finding, every line's outcome for every day,
// the day runs' sums, and the week table, a day's preview and JSON.
struct CheckWith {
  bool lane;
  bool lines;  // a line sink: the day runs keep their texts
};

void feedInPieces(ScheduleCheck& check, const std::string& bytes, std::size_t piece) {
  for (std::size_t at = 0; at < bytes.size(); at += piece) check.feed(bytes.substr(at, piece));
  check.finish();
}

std::string outcomeText(const LineOutcome& o) {
  std::string out = std::to_string(static_cast<int>(o.fate));
  if (o.fate != LineFate::Step) return out;
  const Step& s = o.step;
  out += " " + std::to_string(s.line) + "/" + std::to_string(s.number) + " w" +
         std::to_string(s.wait) + (s.directoryMode ? " +" : "") + (s.emptyHandedOver ? " e" : "") +
         (s.programRefused ? " r" : "") + " m" +
         std::to_string(static_cast<int>(s.missing.missing)) +
         s.missing.name + " [" + s.commandText + "]";
  for (const std::string& c : s.commands) out += " <" + c + ">";
  for (const std::string& r : s.refusals) out += " !" + r;
  return out;
}

std::string wholeCheck(const std::string& bytes, std::size_t piece, CheckWith with,
                       HostMachine& machine) {
  std::ostringstream out;
  ScheduleCheck::LineSink sink;
  if (with.lines)
    sink = [&](long number, std::string_view text, bool entryLine, const Outcomes& outcomes) {
      out << "L" << number << (entryLine ? "e " : "  ")
          << ::testing::PrintToString(std::string(text));
      for (const LineOutcome& o : outcomes) out << " | " << outcomeText(o);
      out << "\n";
    };
  ScheduleCheck check(
      "C:\\WORK", noFiles,
      [&](const Finding& f) {
        out << "F" << f.line << "/" << f.editorLine << " " << static_cast<int>(f.level) << " "
            << f.kind << ": " << f.text << "\n";
      },
      sink, "WOCHLAUF.PRG", &machine);
  if (!with.lane) check.fullPathOnly();
  feedInPieces(check, bytes, piece);
  out << "lines " << check.lineCount() << " entries " << check.entryLineCount() << " levels";
  for (const Level level : {Level::Note, Level::Warning, Level::Error})
    out << " " << check.count(level);
  for (int i = 0; i < kDays; ++i) {
    const DayRun& day = check.day(i);
    out << "\nday " << i << " " << day.entries() << " " << day.starts() << " " << day.waitSum()
        << " stop " << day.stopLine();
    for (const std::string& c : check.returnCommands(i)) out << " <" << c << ">";
  }
  return out.str();
}

// The reports a reader and a script see, fed from a check as gather() feeds
// them; a day's preview comes from a pass of its own, with or without the
// lane as the first.
std::string reports(const std::string& bytes, std::size_t piece, bool lane,
                    HostMachine& machine) {
  std::string all;
  Request week;
  week.file = "WOCHLAUF.PRG";
  week.week = true;
  week.machine = &machine;
  Request tuesday = week;
  tuesday.week = false;
  tuesday.day = Day{1, "Di"};
  for (const Request* request : {&week, &tuesday}) {
    for (const bool json : {false, true}) {
      std::ostringstream out;
      const std::unique_ptr<Report> report =
          json ? jsonReport(*request, out) : textReport(*request, out);
      report->passesWith([&](int day, const ScheduleCheck::LineSink& lines) {
        ScheduleCheck pass("C:\\WORK", noFiles, {}, lines, request->file,
                           request->machine);
        if (!lane) pass.fullPathOnly();
        pass.followOnly(day, 0);
        feedInPieces(pass, bytes, piece);
      });
      report->begin();
      ScheduleCheck check(
          "C:\\WORK", noFiles, [&](const Finding& f) { report->finding(f); },
          report->wantsLines()
              ? ScheduleCheck::LineSink([&](long number, std::string_view text, bool entryLine,
                                            const Outcomes& outcomes) {
                  report->line(number, text, entryLine, outcomes);
                })
              : ScheduleCheck::LineSink(),
          request->file, request->machine);
      if (!lane) check.fullPathOnly();
      feedInPieces(check, bytes, piece);
      report->scheduleEnd(check);
      report->end(check);
      all += out.str() + "\n----\n";
    }
  }
  return all;
}

// Lines of every shape the checker knows, most of them plain, so that the
// lane takes runs of them and hands over to the splitter and back often.
const std::string kLines[] = {
    "Di 5 echo 0\r\n", "Mi 5 echo 1\r\n", "So 7 echo 2\r\n", "Mo 1 C:\\TOOLS\\SCAN.EXE /a\r\n",
    "Fr 2 NOPROG.EXE x\r\n", "Sa 1 cd \\NODIR\r\n", "Di 1 +C:\\NODIR\\PROG.EXE L1\r\n",
    "Mo 1 +D:\\PROG.EXE L2\r\n", "Do 1 +SCAN.EXE /A\r\n", "Mi 3601 echo stop\r\n",
    "Di 0 aus\r\n", "Di 10s zahl\r\n", "Di 5    \r\n", "Di 5\r\n", "Di\r\n", "; Kommentar\r\n",
    "   Mo 1 eingerueckt\r\n", "\r\n", "MoDiMi 1 drei\r\n", "Mo-Fr 1 bereich\r\n",
    "Montag 1 wort\r\n", "mo 1 klein\r\n", "DI 1 gross\r\n", "Di\t1 tab\r\n",
    "Di 1 C:\\BAT\\NIGHT.BAT\r\n", "Di 1 nacht.bat\r\n", "Di 1 echo Gr\x81\xe1" "e\r\n",
    "Di 1 echo \xc3\xa4\r\n", "Di 1 nur lf\n", "Di 1 nur cr\r", "Di 1 n\0ul\r\n"s,
    "Di 1 echo a.b-c\r\n", "So 1 ",  "Sa 2 call x.bat\r\n", "Di 1 echo ^Z\x1a",
    "Do 2 echo xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\r\n",
    "Fr 1 +C:\\TOOLS\\SCAN.EXE\r\n", "\xEF\xBB\xBFMo 1 bom\r\n", "Sa 1 \r\n",
    // Usual steps whose look moves the view, fails or misses something, and
    // waits at and past their edges.
    "Di 5 cd TOOLS\r\n", "Di 5 SCAN x\r\n", "Di 2 cd ..\r\n", "Mi 5 cd \\TOOLS\r\n",
    "Mi 4 SCAN\r\n", "Sa 5 E:\r\n", "Sa 5 C:\r\n", "Do 3600 echo lang\r\n",
    "Do 3601 echo stopp\r\n", "Fr 9999999 echo\r\n", "Fr 99999999 echo\r\n",
    "So 0000005 NOPROG x\r\n", "So 5  echo zwei\r\n", "Di 7 echo x  \r\n",
};

std::string randomPlan(std::mt19937& random) {
  std::string plan;
  const std::size_t lines = random() % 60;
  const std::size_t shapes = sizeof kLines / sizeof kLines[0];
  for (std::size_t i = 0; i < lines; ++i) {
    // Three in four lines plain, as in most plans.
    const std::size_t pick = random() % 4 != 0 ? random() % 3 : random() % shapes;
    plan += kLines[pick];
  }
  return plan;
}

class LaneAgainstFullPath : public ::testing::Test {
 protected:
  LaneAgainstFullPath() {
    machine.drives = {'C'};
    machine.directories = {"C:\\WORK", "C:\\TOOLS"};
    machine.programs = {"C:\\TOOLS\\SCAN.EXE", "C:\\TOOLS\\SCAN"};
  }
  testing::ScriptedMachine machine;
};

TEST_F(LaneAgainstFullPath, GiveTheSameChecksOnRandomPlans) {
  std::mt19937 random(4711);
  const std::size_t pieces[] = {1, 2, 5, 13, 64, 100, 1u << 16};
  for (int round = 0; round < 400; ++round) {
    const std::string plan = randomPlan(random);
    const std::size_t piece = pieces[random() % (sizeof pieces / sizeof pieces[0])];
    for (const bool lines : {false, true}) {
      ASSERT_EQ(wholeCheck(plan, piece, {true, lines}, machine),
                wholeCheck(plan, piece, {false, lines}, machine))
          << ::testing::PrintToString(plan) << " in pieces of " << piece;
    }
    if (round % 8 == 0) {
      ASSERT_EQ(reports(plan, piece, true, machine), reports(plan, piece, false, machine))
          << ::testing::PrintToString(plan) << " in pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace wochlauf::check
