// Arbitrary bytes as a schedule file: cut into lines by the splitter, by the
// schedule reader over whole and over short host reads, and compared with an
// independent statement of the line rules; every line then goes through the
// number reader and the selection, whose results must keep their promises;
// stepping over quiet lines must hand out the same lines in their places;
// the quick lanes of the selection and the launch must agree with the rules.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "launch/launch_entry.h"
#include "run/run_context.h"
#include "schedule/crlf_line_reader.h"
#include "schedule/select_entry.h"
#include "schedule/wait_number.h"
#include "support/scripted_host.h"

namespace {

using wochlauf::FileId;
using wochlauf::testing::ScriptedHost;
using Lines = std::vector<std::string>;

void check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// Reads deliver at most `chunk` bytes, so line ends fall across reads.
class ChunkedHost : public ScriptedHost {
 public:
  std::size_t chunk = 1;
  std::size_t readBytes(FileId file, char* buffer, std::size_t capacity) override {
    return ScriptedHost::readBytes(file, buffer, capacity < chunk ? capacity : chunk);
  }
};

// The line rules said another way: over the bytes without NULs and before the
// first ^Z, a CR is a character exactly when the line so far ends with an LF
// (which can only be a character LF, the previous byte); otherwise it ends the
// line and takes a following LF with it.
Lines referenceLines(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    if (c == '\x1a') break;
    if (c != '\0') text += c;
  }
  Lines lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' && (line.empty() || line.back() != '\n')) {
      lines.push_back(line);
      line.clear();
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

Lines readThroughHost(ScriptedHost& host, const std::string& bytes) {
  host.files["WOCHLAUF.PRG"] = bytes;
  wochlauf::CrLfLineReader file(host, host.openForReading("WOCHLAUF.PRG"));
  // As the run does it: a first line before any end test.
  Lines lines{file.readScheduleLine()};
  while (!file.scheduleAtEnd()) lines.push_back(file.readScheduleLine());
  check(file.scheduleAtEnd(), "the end test stays true at the end");
  check(file.readScheduleLine().empty(), "reading past the end gives nothing");
  return lines;
}

// The run steps over quiet lines before each line it takes: every line it
// still gets is the plain reading's line in its place, and every line stepped
// over is one the quick day test passes over and that holds no LF.
void checkSteppingOver(const std::string& bytes, const Lines& lines, const char* today,
                       std::size_t block) {
  wochlauf::LineSplitter splitter(block);
  std::string_view rest = bytes;
  std::size_t index = 0;
  for (;;) {
    const std::string_view quiet = splitter.passOverQuietLines(today);
    for (char c : quiet) {
      if (c != '\r') continue;
      check(index < lines.size(), "no more lines are stepped over than there are");
      check(wochlauf::passedOverByDay(lines[index], today) &&
                lines[index].find('\n') == std::string::npos,
            "only quiet lines are stepped over");
      ++index;
    }
    std::string_view line;
    const wochlauf::LineSplitter::Next next = splitter.next(line);
    if (next == wochlauf::LineSplitter::Next::End) break;
    if (next == wochlauf::LineSplitter::Next::Line) {
      check(index < lines.size() && line == lines[index], "lines keep their places");
      ++index;
    } else if (rest.empty()) {
      splitter.finish();
    } else {
      const std::size_t count = rest.size() < block ? rest.size() : block;
      splitter.feed(rest.substr(0, count));
      rest.remove_prefix(count);
    }
  }
  check(index == lines.size(), "stepping over loses no line");
}

void checkNumber(std::string_view text) {
  const float value = wochlauf::readWaitNumber(text);
  check(!std::isnan(value), "a wait is never NaN");
  // 'x' fits no notation, so it can only be the misfit that ends the reading.
  const std::string longer = std::string(text) + "x";
  check(wochlauf::readWaitNumber(longer) == value, "a misfit ends the reading");
  if (!text.empty() && text.front() >= '0' && text.front() <= '9') {
    const std::string negated = "-" + std::string(text);
    check(wochlauf::readWaitNumber(negated) == -value, "a minus sign negates");
  }
}

void checkSelection(const Lines& lines, const char* today) {
  ScriptedHost host;
  wochlauf::RunContext ctx(host);
  ctx.todayCode = today;
  for (const std::string& line : lines) {
    const long countBefore = ctx.selectedCount;
    const std::size_t consoleBefore = host.console.size();
    const bool quickSkip = wochlauf::passedOverByDay(line, today);
    const wochlauf::Selection selection = wochlauf::selectEntry(line, ctx);
    check(!quickSkip || selection.result == wochlauf::SelectionResult::Skip,
          "the quick day test passes over only what selection passes over");
    const std::size_t written = host.console.size() - consoleBefore;
    switch (selection.result) {
      case wochlauf::SelectionResult::Skip:
        check(ctx.selectedCount == countBefore && written == 0,
              "a passed-over line leaves no trace");
        break;
      case wochlauf::SelectionResult::StopRun:
        check(ctx.selectedCount == countBefore && written == 3,
              "a stop writes its three lines and counts nothing");
        return;  // the run ends here
      case wochlauf::SelectionResult::Select: {
        const wochlauf::ScheduleEntry& entry = selection.entry;
        check(entry.waitSeconds > 0.0f && entry.waitSeconds <= 3600.0f,
              "a selected wait lies in (0, 3600]");
        const std::string& command = entry.commandText;
        check(command.empty() || (command.front() != ' ' && command.back() != ' '),
              "a command has no blanks at its ends");
        check(ctx.selectedCount == countBefore + 1, "a selection is counted");
        check(written == (countBefore == 0 ? 2u : 1u),
              "the announcement comes once, the echo every time");
        check(host.console.back().text == command, "the echo is the command");
        check(line.find(today) != std::string::npos, "only today's lines apply");
        break;
      }
    }
  }
}

// The selection's and the launcher's quick lanes against their whole rules,
// line after line of one run each: the same verdict, reading, entry and
// console, and the same texts handed over.
void checkLanes(const Lines& lines, const char* today) {
  ScriptedHost laneHost;
  ScriptedHost ruleHost;
  wochlauf::RunContext lane(laneHost);
  wochlauf::RunContext rule(ruleHost);
  lane.todayCode = today;
  rule.todayCode = today;
  wochlauf::ScheduleEntry laneEntry;
  wochlauf::ScheduleEntry ruleEntry;
  wochlauf::LineReading laneReading;
  wochlauf::LineReading ruleReading;
  for (const std::string& line : lines) {
    const auto byLane = wochlauf::selectEntryInto(line, lane, laneEntry, laneReading);
    const auto byRule = wochlauf::selectEntryByRule(line, rule, ruleEntry, ruleReading);
    check(byLane == byRule, "the selection's lane gives the rule's verdict");
    check(laneReading.split == ruleReading.split && laneReading.waitRead == ruleReading.waitRead,
          "the selection's lane reads what the rule reads");
    if (ruleReading.split) {
      const wochlauf::LineFields& a = laneReading.fields;
      const wochlauf::LineFields& b = ruleReading.fields;
      check(a.day == b.day && a.wait == b.wait && a.rest == b.rest &&
                a.blankAfterDay == b.blankAfterDay && a.blankAfterWait == b.blankAfterWait,
            "the selection's lane cuts the rule's fields");
    }
    if (ruleReading.waitRead) {
      check(laneReading.wait.value == ruleReading.wait.value &&
                laneReading.wait.length == ruleReading.wait.length &&
                laneReading.wait.radix == ruleReading.wait.radix,
            "the selection's lane reads the rule's wait");
    }
    check(laneHost.transcript() == ruleHost.transcript(),
          "the selection's lane shows what the rule shows");
    if (byRule != wochlauf::SelectionResult::Select) continue;
    check(laneEntry.waitSeconds == ruleEntry.waitSeconds &&
              laneEntry.directoryMode == ruleEntry.directoryMode &&
              laneEntry.commandText == ruleEntry.commandText,
          "the selection's lane selects the rule's entry");
    for (const bool directoryMode : {false, true}) {
      laneEntry.directoryMode = directoryMode;
      wochlauf::launchEntry(lane, laneEntry);
      wochlauf::launchEntryByRule(rule, laneEntry);
      check(laneHost.commands == ruleHost.commands && laneHost.transcript() == ruleHost.transcript(),
            "the launcher's lane hands over and shows what the rule does");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  const Lines lines = wochlauf::splitScheduleLines(bytes);
  for (const std::string& line : lines) {
    check(line.find('\0') == std::string::npos, "no line holds a NUL");
    check(line.find('\x1a') == std::string::npos, "no line holds the mark");
  }
  check(lines == referenceLines(bytes), "the splitter follows the line rules");

  const Lines asRead = lines.empty() ? Lines{""} : lines;
  ScriptedHost wholeReads;
  check(readThroughHost(wholeReads, bytes) == asRead,
        "the schedule reader gives the splitter's lines");
  ChunkedHost shortReads;
  shortReads.chunk = size % 13 + 1;
  check(readThroughHost(shortReads, bytes) == asRead,
        "short host reads give the same lines");

  for (const char* today : {"Mo", "So"}) {
    checkSteppingOver(bytes, lines, today, size % 7 + 1);
    checkSteppingOver(bytes, lines, today, wochlauf::LineSplitter::kDefaultBlock);
  }

  checkNumber(bytes);
  for (const std::string& line : lines) {
    checkNumber(line);
    const std::size_t blank = line.find(' ');
    if (blank != std::string::npos) checkNumber(std::string_view(line).substr(blank + 1));
  }
  checkSelection(lines, "Mo");
  checkSelection(lines, "So");
  checkLanes(lines, "Mo");
  checkLanes(lines, "");
  return 0;
}
