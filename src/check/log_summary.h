// A summary of the run log, read as a stream: each run with its start, day,
// number of entries and whether it reached its ENDE line.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/schedule_check.h"
#include "schedule/schedule_file.h"

namespace wochlauf::check {

struct LoggedRun {
  long line = 0;       // of its START line
  std::string begin;   // "mm-dd-yyyy hh:mm:ss"
  std::string day;     // "Mo".."So", empty when the day line is missing
  long entries = 0;
  bool ended = false;  // reached its ENDE line
};

class LogSummary {
 public:
  using RunSink = std::function<void(const LoggedRun&)>;
  using DamageSink = std::function<void(long line, const std::string& reason)>;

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
  const std::array<std::optional<LoggedRun>, kDays>& lastPerDay() const { return last_; }

 private:
  void line(std::string text);
  void takeLines();
  void close(bool ended);
  void damage(long line, const std::string& reason);

  RunSink runSink_;
  DamageSink damageSink_;
  LineSplitter splitter_;
  long lineNumber_ = 0;
  std::optional<LoggedRun> open_;
  int headerLines_ = 0;  // lines after START seen so far
  long runs_ = 0;
  long damaged_ = 0;
  long earlyEnds_ = 0;
  std::deque<LoggedRun> early_;
  std::array<std::optional<LoggedRun>, kDays> last_;
};

}  // namespace wochlauf::check
