// Arbitrary bytes as a schedule file, fed in pieces of a size the first byte
// picks: the checker with its lane for plain lines must find, line for line
// and day for day, exactly what it finds with every line cut by the splitter.
// Without a line sink, on a machine where changes fail and programs are
// missing, its day runs' usual steps take a lane too: the findings, counts
// and each day's sums must still be the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "check/schedule_check.h"
#include "support/no_files.h"
#include "support/scripted_machine.h"

namespace {

// Each finding as a line of `out`.
wochlauf::check::ScheduleCheck::FindingSink findingsInto(std::string& out) {
  return [&out](const wochlauf::check::Finding& f) {
    out += std::to_string(f.line) + "/" + std::to_string(f.editorLine) + " " + f.kind + " " +
           f.text + "\n";
  };
}

void feedInPieces(wochlauf::check::ScheduleCheck& check, std::string_view bytes,
                  std::size_t piece, bool lane) {
  if (!lane) check.fullPathOnly();
  for (std::size_t at = 0; at < bytes.size(); at += piece) check.feed(bytes.substr(at, piece));
  check.finish();
}

std::string checked(std::string_view bytes, std::size_t piece, bool lane) {
  std::string out;
  wochlauf::testing::NoFiles noFiles;
  wochlauf::check::ScheduleCheck check(
      "C:\\WORK", noFiles, findingsInto(out),
      [&](long number, std::string_view text, bool entryLine,
          const wochlauf::check::Outcomes& outcomes) {
        out += std::to_string(number) + (entryLine ? "e " : " ") + std::string(text);
        for (const wochlauf::check::LineOutcome& o : outcomes) {
          out += " " + std::to_string(static_cast<int>(o.fate));
          if (o.fate != wochlauf::check::LineFate::Step) continue;
          out += ":" + std::to_string(o.step.number) + o.step.commandText;
          for (const std::string& c : o.step.commands) out += "<" + c + ">";
          for (const std::string& r : o.step.refusals) out += "!" + r;
        }
        out += "\n";
      });
  feedInPieces(check, bytes, piece, lane);
  out += std::to_string(check.lineCount()) + " " + std::to_string(check.entryLineCount());
  for (int day = 0; day < wochlauf::check::kDays; ++day)
    for (const std::string& c : check.returnCommands(day)) out += " <" + c + ">";
  return out;
}

std::string viewLess(std::string_view bytes, std::size_t piece, bool lane) {
  wochlauf::testing::ScriptedMachine machine;
  machine.directories = {"C:\\WORK", "C:\\TOOLS"};
  machine.programs = {"C:\\TOOLS\\SCAN", "C:\\WORK\\RUN"};
  std::string out;
  wochlauf::testing::NoFiles noFiles;
  wochlauf::check::ScheduleCheck check(
      "C:\\WORK", noFiles, findingsInto(out), {}, "WOCHLAUF.PRG", &machine);
  feedInPieces(check, bytes, piece, lane);
  out += std::to_string(check.lineCount()) + " " + std::to_string(check.entryLineCount());
  for (const auto level : {wochlauf::check::Level::Error, wochlauf::check::Level::Warning,
                           wochlauf::check::Level::Note})
    out += " " + std::to_string(check.count(level));
  for (int day = 0; day < wochlauf::check::kDays; ++day) {
    const wochlauf::check::DayRun& run = check.day(day);
    char sum[40];
    std::snprintf(sum, sizeof sum, "%a", run.waitSum());
    out += "\n" + std::to_string(run.entries()) + " " + std::to_string(run.starts()) + " " + sum +
           " " + std::to_string(run.stopLine());
    for (const std::string& c : check.returnCommands(day)) out += " <" + c + ">";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 80;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (checked(bytes, piece, true) != checked(bytes, piece, false)) {
    std::fprintf(stderr, "the lane for plain lines differs from the splitter's cut\n");
    std::abort();
  }
  if (viewLess(bytes, piece, true) != viewLess(bytes, piece, false)) {
    std::fprintf(stderr, "the lanes of a check without a line sink differ from the full path\n");
    std::abort();
  }
  return 0;
}
