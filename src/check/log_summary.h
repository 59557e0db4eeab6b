// A summary of the run log, read as a stream: each run with its start, day,
// number of entries and whether it reached its ENDE line. The whole file is
// read, past any ^Z, and a run whose START stands in the torn last line of
// the run before is found as a run of its own.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "check/log_lines.h"
#include "check/schedule_check.h"
#include "log/log_format.h"

namespace wochlauf::check {

struct LoggedRun {
  long line = 0;       // of its START line
  std::string begin;   // "mm-dd-yyyy hh:mm:ss"
  std::string day;     // "Mo".."So", empty when the day line is missing
  long entries = 0;
  bool ended = false;  // reached its ENDE line
  bool damaged = false;  // its last line is torn or a line of it could not be read
};

// A line the summary could not read, quoted by its start only.
struct DamagedLine {
  long line = 0;
  std::string reason;
  std::string start;        // at most kQuoted characters, made visible; "..." when cut
  std::uint64_t length = 0;  // of the whole line, in bytes
  static constexpr std::size_t kQuoted = 60;
};

class LogSummary {
 public:
  using RunSink = std::function<void(const LoggedRun&)>;
  using DamageSink = std::function<void(const DamagedLine&)>;

  LogSummary(RunSink runs, DamageSink damage);
  void feed(std::string_view bytes);
  void finish();

  long runs() const { return runs_; }
  long earlyEnds() const { return earlyEnds_; }
  long damagedLines() const { return damaged_; }
  // The latest runs that ended early, at most kKeptEarly of them, so that
  // years of runs need no more memory than a few.
  static constexpr std::size_t kKeptEarly = 50;
  const std::deque<LoggedRun>& early() const { return early_; }
  using PerDay = std::array<std::optional<LoggedRun>, kDays>;
  // The last run of each weekday, and the last one of each that reached ENDE;
  // known after finish().
  const PerDay& lastPerDay() const { return last_; }
  const PerDay& lastEndedPerDay() const { return lastEnded_; }
  // The stamp of the first run; empty without runs.
  const std::string& firstBegin() const { return firstBegin_; }

 private:
  void line(const LogLine& line);
  void stamped(long number, std::string_view text, std::uint64_t length);
  bool knownStamp(std::string_view text) const;
  [[gnu::cold]] void unstamped(long number, std::string_view text, std::uint64_t length);
  void dayLine(long number, std::string_view text, std::uint64_t length);
  void planLine(long number, std::string_view text, std::uint64_t length);
  void startRun(long number, std::string_view stamp);  // after close() of an open run
  // The first stamp of the log, or of a slot.
  [[gnu::cold]] void firstStamps(std::string_view stamp);
  void close(bool ended);
  void planEnds();
  void damage(long number, const std::string& reason, std::string_view text,
              std::uint64_t length);

  RunSink runSink_;
  DamageSink damageSink_;
  LogLines lines_;
  long lineNumber_ = 0;
  // The stamp of the last line whose stamp had its shape; at first NULs,
  // which no line holds.
  std::array<char, log_format::kStampSize> stamp_{};
  // Each run is read into a slot and stays there while it is the last, or
  // the last ended, of its day: closing a run copies nothing, and the days'
  // runs are taken out of their slots at the end.
  static constexpr std::size_t kSlots = 2 * kDays + 1;
  std::array<LoggedRun, kSlots> slots_;
  std::array<unsigned char, kSlots> uses_{};
  std::array<int, kDays> lastSlot_, lastEndedSlot_;  // -1 while the day has none
  std::size_t current_ = 0;  // the slot of the run being read, while open_
  LoggedRun& run() { return slots_[current_]; }
  void keep(int& slot);
  bool open_ = false;
  int runDay_ = -1;    // the index of its day, -1 while it has none
  int headerLines_ = 0;  // lines after START seen so far
  std::size_t planLines_ = 0;  // since the last entry line
  DamagedLine lastPlan_;       // the last of them, for the message
  long runs_ = 0;
  long damaged_ = 0;
  long earlyEnds_ = 0;
  std::deque<LoggedRun> early_;
  PerDay last_;
  PerDay lastEnded_;
  std::string firstBegin_;
};

}  // namespace wochlauf::check
