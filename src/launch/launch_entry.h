// Starting one selected entry through the command interpreter.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "host/host_services.h"

namespace wochlauf {

struct RunContext;
struct ScheduleEntry;

// A text the launcher did not hand over because the interpreter would not
// take a line that long.
struct Refusal {
  enum class What { Batch, Command, ProgramWithParameters, Path };
  What what = What::Command;
  std::string text;       // the refused text, without the quotes around it
  std::size_t limit = 0;  // the longest text of its kind handed over
};

// The three console lines that show a refusal.
std::array<std::string, 3> refusalLines(const RunContext& ctx, const Refusal& refusal);

// What the launcher did with an entry, as values: the checker learns from it
// what a day's run does without reading the console back. The run sets none.
class LaunchObserver {
 public:
  // After each command the interpreter ran, with what became of it.
  virtual void handedOver(const std::string& commandLine, CommandOutcome outcome) = 0;
  // After the refusal was shown; what it names is not handed over.
  virtual void refused(const Refusal& refusal) = 0;
  // Before anything is shown: true when the observer takes the refusal in
  // place of the console's lines and refused(), as one whose run's console
  // nobody reads does. `text` lives for this call only, so a text of
  // hundreds of megabytes is neither copied nor put into a line for it.
  virtual bool refusedInPlace(Refusal::What, std::string_view, std::size_t) { return false; }

 protected:
  ~LaunchObserver() = default;
};

// Hands the entry's command to the interpreter ("call " for a batch file), or
// for directory mode changes drive and directory first and calls the program
// by name; an over-long text is refused with three console lines instead.
// Each hand-over and refusal is also told to ctx.launchObserver, if set.
// Only the command text up to its first LF is handed over.
void launchEntry(RunContext& ctx, const ScheduleEntry& entry);
// The interpreter takes command lines of at most 124 characters; these limits
// keep every line handed over within it, prefixes included.
inline constexpr std::size_t kBatchLimit = 117;
inline constexpr std::size_t kCommandLimit = 122;
inline constexpr std::size_t kPathLimit = 120;

namespace usual_command {

inline constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;

// Whether any of the eight bytes of `word` is `byte`: exact, never a guess.
[[gnu::always_inline]] constexpr bool holdsByte(std::uint64_t word, char byte) {
  const std::uint64_t x = word ^ (kEveryByte * static_cast<unsigned char>(byte));
  return ((x - kEveryByte) & ~x & (kEveryByte << 7)) != 0;
}
[[gnu::always_inline]] constexpr bool holdsLineFeedOrPoint(std::uint64_t word) {
  return holdsByte(word, '\n') || holdsByte(word, '.');
}

// Eight bytes at a time, the last ones in reads that may overlap: a command
// is a few dozen bytes, and one library search per byte sought costs more.
inline bool freeOfLineFeedAndPoint(std::string_view text) {
  const char* at = text.data();
  std::size_t left = text.size();
  if (left < 4) {
    for (; left != 0; --left, ++at)
      if (*at == '\n' || *at == '.') return false;
    return true;
  }
  std::uint64_t word = 0;
  if (left < 8) {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::memcpy(&first, at, sizeof first);
    std::memcpy(&last, at + left - 4, sizeof last);
    return !holdsLineFeedOrPoint(first | static_cast<std::uint64_t>(last) << 32);
  }
  for (; left > 8; left -= 8, at += 8) {
    std::memcpy(&word, at, sizeof word);
    if (holdsLineFeedOrPoint(word)) return false;
  }
  std::memcpy(&word, at + left - 8, sizeof word);
  return !holdsLineFeedOrPoint(word);
}

}  // namespace usual_command

// The usual command, "echo 0", when not in directory mode: no LF, no point
// (so no ".bat"), no blank at its end and within the limit. The rule hands
// exactly this text over as it is, in one command line. Inline: the checker
// asks it of most lines of a plan.
inline bool usualCommandText(std::string_view text) {
  if (text.size() > kCommandLimit) return false;
  if (!text.empty() && text.back() == ' ') return false;
  return usual_command::freeOfLineFeedAndPoint(text);
}
// The same by the whole rule alone: launchEntry hands the usual plain
// command over in a quicker lane and leaves every other entry to this.
void launchEntryByRule(RunContext& ctx, const ScheduleEntry& entry);

// Tells the user once per run, on the error output, when a schedule line holds
// an LF: the file was saved with LF line ends, and how to convert it.
void noteLineFeedLineEnds(RunContext& ctx, std::string_view scheduleLine);

// Tells the user once per run, on the error output, when the echo of a
// command is no UTF-8 on a UTF-8 console: the bytes go to the interpreter as
// they are, and how to convert the file.
void noteEchoNotUtf8(RunContext& ctx, std::string_view commandText);

}  // namespace wochlauf
