// Arbitrary bytes as a run log, read by the checker's log summary whole and in
// short pieces: both readings agree, every run comes from a START line of its
// own and is counted once, and every damaged line is reported and counted
// once. Nothing more is asked of the reader here: how it reads torn or padded
// logs is for its unit tests to say.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
                     [&](const wochlauf::check::DamagedLine& d) { out.damaged.emplace_back(d.line, d.reason); });
  if (piece == 0) {
    summary.feed(bytes);
  } else {
    for (std::size_t at = 0; at < bytes.size(); at += piece) summary.feed(bytes.substr(at, piece));
  }
  summary.finish();

  check(summary.runs() == static_cast<long>(out.runs.size()), "every run is counted once");
  check(summary.damagedLines() == static_cast<long>(out.damaged.size()),
        "every damaged line is counted once");
  return out;
}

// Occurrences of the word every START line holds, NULs and ^Z marks left out
// (the reader drops both): no reading can find more runs than this.
long startWords(std::string_view bytes) {
  std::string text;
  for (char c : bytes)
    if (c != '\0' && c != '\x1a') text += c;
  long count = 0;
  for (std::size_t at = text.find("START"); at != std::string::npos; at = text.find("START", at + 1))
    ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Reading whole = read(bytes, 0);

  check(static_cast<long>(whole.runs.size()) <= startWords(bytes),
        "no more runs than START lines");
  long previous = 0;
  for (const LoggedRun& run : whole.runs) {
    check(run.line > previous, "each run starts on a line of its own, in file order");
    previous = run.line;
    check(run.entries >= 0, "a run has no negative number of entries");
  }
  previous = 0;
  for (const auto& [line, reason] : whole.damaged) {
    check(line > previous, "a damaged line is reported once, in file order");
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
