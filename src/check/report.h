// The checker's results, gathered once through the run's own code, and the
// two ways of showing them: text for a reader, JSON for scripts.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "check/dates.h"
#include "check/log_summary.h"
#include "check/missed_days.h"
#include "check/schedule_check.h"
#include "host/host_services.h"
#include "host/machine_view.h"

namespace wochlauf::check {

// The weekday of a preview and how its heading names it ("Mo" or
// "Di, 2026-12-22").
struct Day {
  int index;
  std::string title;
};

// What was asked for, settled before any file is read.
struct Request {
  std::string file;
  std::optional<Day> day;
  bool week = false;
  std::optional<std::string> logName;  // with --protokoll only
  std::optional<Date> today;  // the host's date; none when it cannot be read
  std::optional<Date> since;  // --seit: the start of the span for missed days
  // The machine each day's run is followed on; none with --ohne-system.
  HostMachine* machine = nullptr;
};

// The host failed on a file of the request: it could not be opened or read
// to its end. The message is the host's.
class FileFailure : public HostFailure {
 public:
  FileFailure(std::string name, const std::string& message)
      : HostFailure(message), file(std::move(name)) {}
  std::string file;
};

// The results as they are worked out, for one way of showing them: every
// finding and line of the schedule, then every run of the log, in file order.
class Report {
 public:
  virtual ~Report() = default;
  // A plain check looks at no line's steps: no sink, so no copy of every line.
  virtual bool wantsLines() const = 0;
  // Both files can be read: the report may start.
  virtual void begin() = 0;
  virtual void finding(const Finding& finding) = 0;
  virtual void line(long number, std::string_view text, bool entryLine,
                    const Outcomes& outcomes) = 0;
  virtual void scheduleEnd(const ScheduleCheck& checker) = 0;
  virtual void logBegin() = 0;
  // Every damaged line before the first run: the log is then read twice.
  virtual bool damageBeforeRuns() const { return false; }
  virtual void damagedLine(const DamagedLine& line) = 0;
  virtual void runsBegin() {}
  virtual void loggedRun(const LoggedRun& run) = 0;
  virtual void logEnd(const LogSummary& summary, const MissedDays& missed) = 0;
  virtual void end(const ScheduleCheck& checker) = 0;
  // The check stopped: `file` could not be opened or read to its end, or
  // (none) something else was wrong, such as the command line. `reason` is
  // the checker's own text (check/text.h). What has been written is closed
  // so that it stays well formed; a report that had not begun still says why.
  virtual void abandon(const std::string& reason, const std::optional<std::string>& file) {
    (void)reason;
    (void)file;
  }

  // Reads the schedule again and hands on the lines that `day`'s run selects
  // or stops at. Set by gather(): a view that stands after the first pass's
  // place (a day's steps after the week, or after the log in JSON) is
  // written from a pass of its own, so that no view is kept.
  using DayPass = std::function<void(int day, const ScheduleCheck::LineSink& lines)>;
  void passesWith(DayPass pass) { dayPass_ = std::move(pass); }

 protected:
  DayPass dayPass_;
};

// Reads the schedule and the run log asked for once, through the host, and
// tells `report` all it finds. Returns the exit status: 1 with an error
// finding, else 0. A file that cannot be read throws FileFailure; when either
// cannot be opened, nothing has been reported.
int gather(const Request& request, HostServices& host, Report& report);

// All write to `out` as the results come; `request` must outlive them.
std::unique_ptr<Report> textReport(const Request& request, std::ostream& out);
std::unique_ptr<Report> jsonReport(const Request& request, std::ostream& out);
// The text exposition format of Prometheus, once everything is known.
std::unique_ptr<Report> prometheusReport(const Request& request, std::ostream& out);

}  // namespace wochlauf::check
