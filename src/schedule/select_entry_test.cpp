#include "schedule/select_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "run/run_context.h"
#include "schedule/crlf_line_reader.h"
#include "support/pieced_texts.h"
#include "support/scripted_host.h"

namespace wochlauf {
namespace {

using testing::ScriptedHost;
using Kind = ScriptedHost::Kind;
using R = SelectionResult;

const char* const kAnnouncement = "Es werden gestartet:";

class SelectEntry : public ::testing::Test {
 protected:
  ScriptedHost host;
  RunContext ctx{host};

  void SetUp() override { ctx.todayCode = "Mo"; }

  // Every console output of the selection is a whole line.
  std::vector<std::string> consoleLines() const {
    std::vector<std::string> lines;
    for (const auto& event : host.console) {
      EXPECT_EQ(event.kind, Kind::Line) << "\"" << event.text << "\"";
      lines.push_back(event.text);
    }
    return lines;
  }
};

struct LineCase {
  const char* today;
  std::string line;
  SelectionResult result;
  float wait = 0;
  bool directoryMode = false;
  std::string command;
};

// One line each, on a fresh run: what a Skip, a Select and a StopRun leave on
// the console follows from the result alone.
const LineCase kLineCases[] = {
    // Day fields: codes anywhere in the field, compared byte for byte.
    {"Mo", "Mo 5 x", R::Select, 5, false, "x"},
    {"Fr", "MoDiMiDoFr 5 x", R::Select, 5, false, "x"},
    {"Fr", "Mo,Fr 5 x", R::Select, 5, false, "x"},
    {"Fr", "Mo/Fr 5 x", R::Select, 5, false, "x"},
    {"Mo", "Mo-Fr 5 x", R::Select, 5, false, "x"},
    {"Fr", "Mo-Fr 5 x", R::Select, 5, false, "x"},
    {"Mi", "Mo-Fr 5 x", R::Skip, 0, false, ""},
    {"Mo", "mo 5 x", R::Skip, 0, false, ""},
    {"Mo", "MO 5 x", R::Skip, 0, false, ""},
    {"Mo", "Montag 5 x", R::Select, 5, false, "x"},
    {"So", "Sonnabend 5 x", R::Select, 5, false, "x"},
    {"Sa", "Sonnabend 5 x", R::Skip, 0, false, ""},
    {"Mo", "* 5 x", R::Skip, 0, false, ""},
    {"Mo", "alle 5 x", R::Skip, 0, false, ""},
    {"Mo", "Di 5 Mo", R::Skip, 0, false, ""},
    // Empty lines and comments.
    {"Mo", "", R::Skip, 0, false, ""},
    {"Mo", "   ", R::Skip, 0, false, ""},
    {"Mo", "   ;Mo 5 x", R::Skip, 0, false, ""},
    {"Mo", ";Mo 5 x", R::Skip, 0, false, ""},
    {"Mo", ";", R::Skip, 0, false, ""},
    // A tab is no blank: it begins the day field, which is then no comment,
    // and it does not separate the fields.
    {"Mo", "\t;Mo 5 x", R::Select, 5, false, "x"},
    {"Mo", "\t;Di 5 x", R::Skip, 0, false, ""},
    {"Mo", "\tMo 5 x", R::Select, 5, false, "x"},
    {"Mo", "Mo\t5 x", R::Skip, 0, false, ""},  // wait field "x"
    {"Mo", "Mo 5\tx y", R::Select, 5, false, "y"},
    // Blanks between and around the fields.
    {"Mo", "   Mo    5     x", R::Select, 5, false, "x"},
    {"Mo", "Mo 5 a  b", R::Select, 5, false, "a  b"},
    {"Mo", "Mo 5 x   ", R::Select, 5, false, "x"},
    {"Mo", "Mo 5 x\t", R::Select, 5, false, "x\t"},
    {"Mo", "Mo 5 x\t  ", R::Select, 5, false, "x\t"},
    {"Mo", "Mo 5 \tx", R::Select, 5, false, "\tx"},
    // The wait and its limits.
    {"Mo", "Mo 3600 x", R::Select, 3600, false, "x"},
    {"Mo", "Mo 3600.0001 x", R::Select, 3600, false, "x"},
    {"Mo", "Mo 3600.5 x", R::StopRun, 0, false, ""},
    {"Mo", "Mo 3600.000122070312500001 x", R::StopRun, 0, false, ""},
    {"Mo", "Mo 3601 x", R::StopRun, 0, false, ""},
    {"Mo", "Mo 1e39 x", R::StopRun, 0, false, ""},
    {"Mo", "Mo &H3C x", R::Select, 60, false, "x"},
    {"Mo", "Mo 10s x", R::Select, 10, false, "x"},
    {"Mo", "Mo 2.5 x", R::Select, 2.5f, false, "x"},
    {"Mo", "Mo 1,5 x", R::Select, 1, false, "x"},
    {"Mo", "Mo 1e3 x", R::Select, 1000, false, "x"},
    {"Mo", "Mo .001 x", R::Select, 0.001f, false, "x"},
    {"Mo", "Mo 0 x", R::Skip, 0, false, ""},
    {"Mo", "Mo -5 x", R::Skip, 0, false, ""},
    {"Mo", "Mo abc x", R::Skip, 0, false, ""},
    {"Mo", "Mo x10 x", R::Skip, 0, false, ""},
    {"Mo", "Mo &HFFFF x", R::Skip, 0, false, ""},
    {"Mo", "Mo 1e-50 x", R::Skip, 0, false, ""},
    {"Mo", "Mo -1e39 x", R::Skip, 0, false, ""},
    // Errors on other days show only on their own day.
    {"Mo", "Di 9999 x", R::Skip, 0, false, ""},
    {"Mo", "Di", R::Skip, 0, false, ""},
    // Directory mode.
    {"Mo", "Mo 5 +   C:\\x\\y.exe", R::Select, 5, true, "C:\\x\\y.exe"},
    {"Mo", "Mo 5 ++x", R::Select, 5, true, "+x"},
    {"Mo", "Mo 5   +x  ", R::Select, 5, true, "x"},
    {"Mo", "Mo 5 + ", R::Select, 5, true, ""},
    {"Mo", "Mo 5 a+b", R::Select, 5, false, "a+b"},
    {"Mo", "Mo 5 \t+x", R::Select, 5, false, "\t+x"},
    // Lines that end early: without a blank after the day field the line is
    // passed over; without one after the wait the command is empty.
    {"Mo", "Mo", R::Skip, 0, false, ""},
    {"Mo", "   Mo", R::Skip, 0, false, ""},
    {"Mo", "MoDiMi", R::Skip, 0, false, ""},
    {"Mo", "Mo ", R::Skip, 0, false, ""},  // empty wait field reads 0
    {"Mo", "Mo 10", R::Select, 10, false, ""},
    {"Mo", "Mo 10 ", R::Select, 10, false, ""},
    {"Mo", "Mo    10    ", R::Select, 10, false, ""},
    {"Mo", "Mo 9999", R::StopRun, 0, false, ""},
    // A file of LF line ends is one line: its first day field decides, and
    // the rest of the file is the command.
    {"Mo", "Mo 5 a\nDi 5 b\n", R::Select, 5, false, "a\nDi 5 b\n"},
    {"Di", "Mo 5 a\nDi 5 b\n", R::Skip, 0, false, ""},
    // No weekday code (an invalid system date): no day field names it.
    {"", "MoDiMiDoFrSaSo 5 x", R::Skip, 0, false, ""},
    {"", "- 5 x", R::Skip, 0, false, ""},
    {"", "Mo 9999", R::Skip, 0, false, ""},
};

TEST_F(SelectEntry, HandlesEachKindOfLine) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(std::string(c.today) + " \"" + c.line + "\"");
    ScriptedHost lineHost;
    RunContext lineCtx(lineHost);
    lineCtx.todayCode = c.today;

    const Selection selection = selectEntry(c.line, lineCtx);
    // The quick day test may only pass over what selection passes over.
    if (passedOverByDay(c.line, c.today)) {
      EXPECT_EQ(c.result, R::Skip);
    }

    std::vector<std::string> console;
    for (const auto& event : lineHost.console) {
      EXPECT_EQ(event.kind, Kind::Line) << "\"" << event.text << "\"";
      console.push_back(event.text);
    }
    ASSERT_EQ(selection.result, c.result);
    switch (c.result) {
      case R::Skip:
        EXPECT_EQ(lineCtx.selectedCount, 0);
        EXPECT_TRUE(console.empty());
        break;
      case R::StopRun:
        EXPECT_EQ(lineCtx.selectedCount, 0);
        EXPECT_EQ(console, (std::vector<std::string>{
                               "", "Wartezeit ist laenger als 1 Stunde.",
                               "Programm wird beendet!"}));
        break;
      case R::Select:
        EXPECT_EQ(lineCtx.selectedCount, 1);
        EXPECT_EQ(selection.entry.waitSeconds, c.wait);
        EXPECT_EQ(selection.entry.directoryMode, c.directoryMode);
        EXPECT_EQ(selection.entry.commandText, c.command);
        EXPECT_EQ(console, (std::vector<std::string>{kAnnouncement, c.command}));
        break;
    }
  }
}

TEST(PassedOverByDay, PassesOverOnlyLinesThatAreNotForToday) {
  const struct {
    const char* today;
    const char* line;
    bool passedOver;
  } cases[] = {
      {"Mo", "Di 5 x", true},
      {"Mo", "Di 5 Mo", true},  // the code counts in the day field only
      {"Mo", "DiM o 5 x", true},
      {"Mo", "mo 5 x", true},
      {"Mi", "Mo-Fr 5 x", true},
      {"Mo", "", true},
      {"Mo", "   ", true},
      {"Mo", "   ;Mo 5 x", true},
      {"Mo", "DiMi", true},  // no blank, no wait field
      {"Mo", "M", true},
      {"Mo", "Mo 5 x", false},
      {"Mo", "   Mo 5 x", false},
      {"Mo", "DiMo 5 x", false},
      {"Fr", "Mo-Fr 5 x", false},
      {"Mo", "Montag 0 x", false},  // the wait is selection's business
      {"Mo", "\t;Mo 5 x", false},  // a tab is no blank: no comment
      {"Mo", "Mo\t5 x", false},
      {"Mo", "Mo 9999 x", false},
      {"", "Di 5 x", false},  // no quick answer for a code of another length
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.today) + " \"" + c.line + "\"");
    EXPECT_EQ(passedOverByDay(c.line, c.today), c.passedOver);
  }
}

// The part the quick day test reads: the checker settles the days a line
// does not name by the same part.
TEST(QuickDayField, IsTheDayFieldOrTheWholeLineAndNothingForACommentOrBlankLine) {
  const struct {
    const char* line;
    const char* field;
  } cases[] = {
      {"Mo 5 x", "Mo"},         {"   MoDi 5 x", "MoDi"}, {"DiMi", "DiMi"},
      {"Mo\t5 x", "Mo\t5"},     {"", ""},               {"    ", ""},
      {"  ;Mo 5 x", ""},        {"\t;Mo 5 x", "\t;Mo"},  {"Mo-Fr  5", "Mo-Fr"},
  };
  for (const auto& c : cases) EXPECT_EQ(quickDayField(c.line), c.field) << c.line;
}

// The run and the checker cut a line by this one rule: blanks only, a tab
// stays inside its field.
TEST(SplitLineFields, CutsAtTheBlanksAndSaysWhichBlanksWereThere) {
  const struct {
    const char* line;
    const char* day;
    const char* wait;
    const char* rest;
    bool blankAfterDay;
    bool blankAfterWait;
  } cases[] = {
      {"Mo 5 echo a", "Mo", "5", "echo a", true, true},
      {"  Mo   5   echo  a ", "Mo", "5", "  echo  a ", true, true},
      {"Mo\t5 x", "Mo\t5", "x", "", true, false},
      {"Mo 10", "Mo", "10", "", true, false},
      {"Mo 10 ", "Mo", "10", "", true, true},
      {"Mo ", "Mo", "", "", true, false},
      {"Mo", "Mo", "", "", false, false},
      {"   ", "", "", "", false, false},
      {"", "", "", "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.line + "\"");
    const LineFields fields = splitLineFields(c.line);
    EXPECT_EQ(fields.day, c.day);
    EXPECT_EQ(fields.wait, c.wait);
    EXPECT_EQ(fields.rest, c.rest);
    EXPECT_EQ(fields.blankAfterDay, c.blankAfterDay);
    EXPECT_EQ(fields.blankAfterWait, c.blankAfterWait);
  }
}

const std::string& kExampleFile = testing::kWorkedExampleSchedule;

struct Outcome {
  SelectionResult result;
  long count = 0;
  float wait = 0;
  bool directoryMode = false;
  std::string command;
};

struct ExampleDay {
  const char* today;
  std::vector<Outcome> outcomes;  // one per line of the file
  std::vector<std::string> console;
};

TEST_F(SelectEntry, WorkedExampleOnMondaySaturdayAndTuesday) {
  const std::string scan = "\"C:\\Programme\\Viren Scan\\scan.exe\" /alle";
  const ExampleDay days[] = {
      {"Mo",
       {{R::Skip, 0, 0, false, ""},
        {R::Select, 1, 5, false, "c:\\batch\\backup.bat"},
        {R::Skip, 0, 0, false, ""},
        {R::Select, 2, 30, true, scan},
        {R::Skip, 0, 0, false, ""},
        {R::Skip, 0, 0, false, ""},
        {R::Skip, 0, 0, false, ""}},
       {kAnnouncement, "c:\\batch\\backup.bat", scan}},
      {"Sa",
       {{R::Skip, 0, 0, false, ""}, {R::Skip, 0, 0, false, ""}, {R::Skip, 0, 0, false, ""}, {R::Skip, 0, 0, false, ""}, {R::Skip, 0, 0, false, ""}, {R::Skip, 0, 0, false, ""}, {R::Skip, 0, 0, false, ""}},
       {}},
      {"Di",
       {{R::Skip, 0, 0, false, ""},
        {R::Select, 1, 5, false, "c:\\batch\\backup.bat"},
        {R::Skip, 0, 0, false, ""},
        {R::Skip, 0, 0, false, ""},
        {R::Skip, 0, 0, false, ""},
        {R::Skip, 0, 0, false, ""},
        {R::Skip, 0, 0, false, ""}},
       {kAnnouncement, "c:\\batch\\backup.bat"}},
  };
  const std::vector<std::string> lines = splitScheduleLines(kExampleFile);
  ASSERT_EQ(lines.size(), 7u);

  for (const ExampleDay& day : days) {
    SCOPED_TRACE(day.today);
    ScriptedHost dayHost;
    RunContext dayCtx(dayHost);
    dayCtx.todayCode = day.today;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(lines[i]);
      const Selection selection = selectEntry(lines[i], dayCtx);
      const Outcome& expected = day.outcomes[i];
      ASSERT_EQ(selection.result, expected.result);
      if (expected.result != R::Select) continue;
      EXPECT_EQ(dayCtx.selectedCount, expected.count);
      EXPECT_EQ(selection.entry.waitSeconds, expected.wait);
      EXPECT_EQ(selection.entry.directoryMode, expected.directoryMode);
      EXPECT_EQ(selection.entry.commandText, expected.command);
    }
    std::vector<std::string> console;
    for (const auto& event : dayHost.console) {
      EXPECT_EQ(event.kind, Kind::Line);
      console.push_back(event.text);
    }
    EXPECT_EQ(console, day.console);
  }
}

TEST_F(SelectEntry, AnnouncesOnlyBeforeTheFirstSelectedEntryOfTheRun) {
  EXPECT_EQ(selectEntry("Mo 9999 zu lang", ctx).result, R::StopRun);
  EXPECT_EQ(selectEntry("Mo 0 aus", ctx).result, R::Skip);
  EXPECT_EQ(selectEntry("Mo 1 eins", ctx).result, R::Select);
  EXPECT_EQ(selectEntry("Di 1 nie", ctx).result, R::Skip);
  EXPECT_EQ(selectEntry("Mo 1 zwei", ctx).result, R::Select);
  EXPECT_EQ(selectEntry("Mo 1", ctx).result, R::Select);
  EXPECT_EQ(selectEntry("Mo 4000 zu lang", ctx).result, R::StopRun);
  EXPECT_EQ(ctx.selectedCount, 3);
  EXPECT_EQ(consoleLines(),
            (std::vector<std::string>{
                "", "Wartezeit ist laenger als 1 Stunde.", "Programm wird beendet!",
                kAnnouncement, "eins", "zwei", "",
                "", "Wartezeit ist laenger als 1 Stunde.", "Programm wird beendet!"}));
}

TEST_F(SelectEntry, CountsOnFromEntriesSelectedEarlierInTheRun) {
  // Entries passed over at the prompt or refused as too long still count, so
  // a later entry is not announced again.
  ctx.selectedCount = 1;
  const Selection selection = selectEntry("Mo 1 drei", ctx);
  EXPECT_EQ(selection.result, R::Select);
  EXPECT_EQ(ctx.selectedCount, 2);
  EXPECT_EQ(consoleLines(), (std::vector<std::string>{"drei"}));
}

TEST_F(SelectEntry, EchoesTheCommandByteForByte) {
  // The schedule's own bytes never go through the console's text conversion.
  host.utf8Console = true;
  const std::string line = "Mo 1 \x81" "ber \"a b\"\t\x7f\xe1";
  const Selection selection = selectEntry(line, ctx);
  ASSERT_EQ(selection.result, R::Select);
  EXPECT_EQ(consoleLines(), (std::vector<std::string>{
                                kAnnouncement, "\x81" "ber \"a b\"\t\x7f\xe1"}));
}


// Pieces on the edges of the quick lane's shape: blanks in ones and twos,
// waits of every length and notation, comments, '+', tabs, LFs and codes in
// and out of the day field.
std::vector<std::string> piecedLines(std::size_t count) {
  return testing::piecedTexts({"Mo", "Di", "MoDi", " ", "  ", "5", "0", "07", "3600", "3601",
                               "1234567", "12345678", ";", "+", "x", "echo 1", ".", "\t", "\n",
                               "-", "&H10", "1E3", "5.5", "\r", "\xC3\xBC"},
                              count, 8);
}

// One side of the comparison: a run of its own, fed line after line with the
// entry and the reading kept from one line to the next, as the checker does.
struct SelectionSide {
  ScriptedHost host;
  RunContext ctx{host};
  ScheduleEntry entry;
  LineReading reading;
  explicit SelectionSide(const char* today) { ctx.todayCode = today; }
};

// Views are compared where they lie in the line, not only by their bytes.
void expectSameView(std::string_view lane, std::string_view rule, const char* what) {
  EXPECT_EQ(lane.size(), rule.size()) << what;
  if (!lane.empty() && !rule.empty()) {
    EXPECT_EQ(lane.data(), rule.data()) << what;
  }
}

void expectSameSelection(SelectionSide& lane, SelectionSide& rule, const std::string& line) {
  const R byLane = selectEntryInto(line, lane.ctx, lane.entry, lane.reading);
  const R byRule = selectEntryByRule(line, rule.ctx, rule.entry, rule.reading);
  ASSERT_EQ(byLane, byRule);
  EXPECT_EQ(lane.ctx.selectedCount, rule.ctx.selectedCount);
  EXPECT_EQ(lane.entry.waitSeconds, rule.entry.waitSeconds);
  EXPECT_EQ(lane.entry.directoryMode, rule.entry.directoryMode);
  EXPECT_EQ(lane.entry.commandText, rule.entry.commandText);
  ASSERT_EQ(lane.host.transcript(), rule.host.transcript());
  ASSERT_EQ(lane.reading.split, rule.reading.split);
  if (rule.reading.split) {
    const LineFields& a = lane.reading.fields;
    const LineFields& b = rule.reading.fields;
    expectSameView(a.day, b.day, "day");
    expectSameView(a.wait, b.wait, "wait");
    expectSameView(a.rest, b.rest, "rest");
    EXPECT_EQ(a.blankAfterDay, b.blankAfterDay);
    EXPECT_EQ(a.blankAfterWait, b.blankAfterWait);
  }
  ASSERT_EQ(lane.reading.waitRead, rule.reading.waitRead);
  if (rule.reading.waitRead) {
    EXPECT_EQ(lane.reading.wait.value, rule.reading.wait.value);
    EXPECT_EQ(lane.reading.wait.length, rule.reading.wait.length);
    EXPECT_EQ(lane.reading.wait.radix, rule.reading.wait.radix);
  }
}

// The quick lane may only shortcut the rule: over the case table, lines on
// the lane's edges and thousands of pieced lines, on a usual day, with no
// valid date and with a code the lane does not take, the selection gives
// what the rule alone gives, line after line of one run.
TEST(SelectEntryLane, SelectsExactlyAsTheWholeRule) {
  std::vector<std::string> lines = {
      "Mo 5 x", "Mo 5", "Mo 5 ", "Mo 5  x", "Mo  5 x", " Mo 5 x", ";Mo 5 x", "Mo 5 +x",
      "Mo 5 + x", "Mo 5 x  ", "Mo 1234567 x", "Mo 12345678 x", "Mo 0 x", "Mo 0000 x",
      "Mo 3600 x", "Mo 3601 x", "Mo 5x x", "Mo 5.5 x", "Mo -5 x", "Mo &H10 x", "Mo\t5 x",
      "Mo 5\tx", "Mo", "Mo ", "Mo 5 a\nDi 5 b", "Di 5 x", "Mon 5 x", "Mo 9 " + std::string(300, 'x')};
  for (const LineCase& c : kLineCases) lines.push_back(c.line);
  const std::vector<std::string> pieced = piecedLines(20000);
  lines.insert(lines.end(), pieced.begin(), pieced.end());
  for (const char* today : {"Mo", "Di", "", "Mon"}) {
    SelectionSide lane(today);
    SelectionSide rule(today);
    for (const std::string& line : lines) {
      SCOPED_TRACE(std::string(today) + " \"" + line + "\"");
      ASSERT_NO_FATAL_FAILURE(expectSameSelection(lane, rule, line));
    }
  }
}

}  // namespace
}  // namespace wochlauf
