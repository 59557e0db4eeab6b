// Arbitrary bytes as a run log, read by the checker's log summary whole and in
// short pieces: both readings agree, every run comes from a START line of its
// own, every damaged line is reported once, and the counts, the kept early
// ends and the last run of each day say what the reported runs say.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/log_summary.h"

namespace {

using wochlauf::check::LoggedRun;
using wochlauf::check::LogSummary;

void check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

bool same(const LoggedRun& a, const LoggedRun& b) {
  return a.line == b.line && a.begin == b.begin && a.day == b.day && a.entries == b.entries &&
         a.ended == b.ended;
}

struct Reading {
  std::vector<LoggedRun> runs;
  std::vector<std::pair<long, std::string>> damaged;
};

// `piece` 0: all bytes in one feed.
Reading read(std::string_view bytes, std::size_t piece) {
  Reading out;
  LogSummary summary([&](const LoggedRun& run) { out.runs.push_back(run); },
                     [&](long line, const std::string& why) { out.damaged.emplace_back(line, why); });
  if (piece == 0) {
    summary.feed(bytes);
  } else {
    for (std::size_t at = 0; at < bytes.size(); at += piece) summary.feed(bytes.substr(at, piece));
  }
  summary.finish();

  check(summary.runs() == static_cast<long>(out.runs.size()), "every run is counted once");
  check(summary.damagedLines() == static_cast<long>(out.damaged.size()),
        "every damaged line is counted once");
  long early = 0;
  std::vector<LoggedRun> earlyRuns;
  std::vector<std::optional<LoggedRun>> lastOfDay(wochlauf::check::kDays);
  for (const LoggedRun& run : out.runs) {
    if (!run.ended) {
      ++early;
      earlyRuns.push_back(run);
    }
    for (std::size_t day = 0; day < lastOfDay.size(); ++day)
      if (run.day == wochlauf::check::weekCodes()[day]) lastOfDay[day] = run;
  }
  check(summary.earlyEnds() == early, "the early ends are the runs without an end");
  const std::size_t kept = earlyRuns.size() < LogSummary::kKeptEarly ? earlyRuns.size()
                                                                     : LogSummary::kKeptEarly;
  check(summary.early().size() == kept, "the latest early ends are kept, up to the limit");
  for (std::size_t i = 0; i < kept; ++i)
    check(same(summary.early()[i], earlyRuns[earlyRuns.size() - kept + i]),
          "the kept early ends are the latest ones, in order");
  for (std::size_t day = 0; day < lastOfDay.size(); ++day) {
    const auto& last = summary.lastPerDay()[day];
    check(last.has_value() == lastOfDay[day].has_value() &&
              (!last || same(*last, *lastOfDay[day])),
          "the last run of a day is the latest run reported for it");
  }
  return out;
}

// Occurrences of the word every START line holds, NULs left out (a reader may
// drop them): no reading can find more runs than this.
long startWords(std::string_view bytes) {
  std::string text;
  for (char c : bytes)
    if (c != '\0') text += c;
  long count = 0;
  for (std::size_t at = text.find("START"); at != std::string::npos; at = text.find("START", at + 1))
    ++count;
  return count;
}

// Every line ends at a CR, an LF, a ^Z or the end: no line number lies beyond.
long lineBound(std::string_view bytes) {
  long count = 1;
  for (char c : bytes)
    if (c == '\r' || c == '\n' || c == '\x1a') ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Reading whole = read(bytes, 0);
  const long lines = lineBound(bytes);

  check(static_cast<long>(whole.runs.size()) <= startWords(bytes),
        "no more runs than START lines");
  long previous = 0;
  for (const LoggedRun& run : whole.runs) {
    check(run.line > previous && run.line <= lines,
          "each run starts on a line of its own, in file order");
    previous = run.line;
    check(run.entries >= 0, "a run has no negative number of entries");
  }
  previous = 0;
  for (const auto& [line, reason] : whole.damaged) {
    check(line > previous && line <= lines, "a damaged line is reported once, in file order");
    check(!reason.empty(), "a damaged line says why");
    previous = line;
  }

  const Reading pieces = read(bytes, size % 13 + 1);
  check(pieces.damaged == whole.damaged, "short pieces find the same damaged lines");
  check(pieces.runs.size() == whole.runs.size(), "short pieces find the same runs");
  for (std::size_t i = 0; i < whole.runs.size(); ++i)
    check(same(pieces.runs[i], whole.runs[i]), "short pieces find the same runs");
  return 0;
}
