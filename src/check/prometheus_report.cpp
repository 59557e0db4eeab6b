// The log and the schedule's findings for a monitor: the text exposition
// format that node_exporter's and windows_exporter's textfile collectors
// read. Every weekday is named in every per-day metric, so an alert on one
// day needs no rule for a missing series.
#include <cstdint>
#include <ostream>
#include <string>

#include "check/dates.h"
#include "check/report.h"

namespace wochlauf::check {
namespace {

// Collects the log's figures in logEnd() and writes the whole document in end(), the one method
// that touches the stream. The callbacks for single findings, lines and runs are empty because the
// metrics need totals and last runs, which the summary and the checker already hold.
class PrometheusReport final : public Report {
 public:
  explicit PrometheusReport(std::ostream& out) : out_(out) {}

  bool wantsLines() const override { return false; }
  void begin() override {}
  void finding(const Finding&) override {}
  void line(long, std::string_view, bool, const Outcomes&) override {}
  void scheduleEnd(const ScheduleCheck&) override {}
  void logBegin() override {}
  void damagedLine(const DamagedLine&) override {}
  void loggedRun(const LoggedRun&) override {}

  // end() is handed the checker alone, so the log's figures are copied here first. Without this
  // call the three counts would be written as 0.
  void logEnd(const LogSummary& summary, const MissedDays& missed) override {
    runs_ = summary.runs();
    early_ = summary.earlyEnds();
    damaged_ = summary.damagedLines();
    last_ = summary.lastPerDay();
    lastEnded_ = summary.lastEndedPerDay();
    missed_ = missed;
  }

  void end(const ScheduleCheck& checker) override;

 private:
  // Must come before the samples of its metric. `help` is written as it stands, so a text passed
  // here must hold no line break and no lone backslash.
  void family(const char* name, const char* type, const char* help) {
    out_ << "# HELP " << name << ' ' << help << "\n# TYPE " << name << ' ' << type << '\n';
  }
  // `value` is called with the day's index, 0 for the first code of weekCodes(), and its result is
  // printed as the sample.
  template <typename Value>
  void perDay(const char* name, Value value) {
    for (int i = 0; i < kDays; ++i)
      out_ << name << "{tag=\"" << weekCodes()[static_cast<std::size_t>(i)] << "\"} "
           << value(static_cast<std::size_t>(i)) << '\n';
  }
  // Gives 0 both for a day without a run and for a stamp that cannot be converted. In UTC,
  // "12-25-2026 08:15:02" gives 1798186502.
  static std::int64_t seconds(const std::optional<LoggedRun>& run) {
    return run ? epochSecondsOfStamp(run->begin).value_or(0) : 0;
  }

  std::ostream& out_;
  long runs_ = 0;
  long early_ = 0;
  long damaged_ = 0;
  LogSummary::PerDay last_;
  LogSummary::PerDay lastEnded_;
  MissedDays missed_;
};

// Each family() call is followed at once by that family's samples, since the format wants a family
// in one piece.
void PrometheusReport::end(const ScheduleCheck& checker) {
  family("wochlauf_last_run_timestamp_seconds", "gauge",
         "Beginn des letzten Laufs je Wochentag laut WOCHLAUF.LOG in Sekunden seit 1970 (UTC), "
         "aus der Ortszeit des Protokolls in der Zeitzone der Pruefung; 0: kein Lauf.");
  perDay("wochlauf_last_run_timestamp_seconds", [&](std::size_t i) { return seconds(last_[i]); });
  family("wochlauf_last_run_complete", "gauge",
         "1, wenn der letzte Lauf des Wochentags sein ENDE erreicht hat, sonst 0.");
  // A day without a run gives 0 as well; the timestamp above, 0 or not, tells it from a run that
  // broke off.
  perDay("wochlauf_last_run_complete",
         [&](std::size_t i) { return last_[i] && last_[i]->ended ? 1 : 0; });
  family("wochlauf_last_complete_run_timestamp_seconds", "gauge",
         "Beginn des letzten Laufs bis zum ENDE je Wochentag, Sekunden seit 1970 (UTC); 0: keiner.");
  // Stays at the older run when the latest broke off: runs on 12-14 (complete) and 12-21 (cut
  // short) leave this 604800 seconds behind the metric of the last run.
  perDay("wochlauf_last_complete_run_timestamp_seconds",
         [&](std::size_t i) { return seconds(lastEnded_[i]); });
  family("wochlauf_weekday_entries", "gauge",
         "Eintraege, die der Lauf des Wochentags laut Wochenplan startet.");
  perDay("wochlauf_weekday_entries",
         [&](std::size_t i) { return checker.day(static_cast<int>(i)).entries(); });
  family("wochlauf_weekday_missed", "gauge",
         "1, wenn ein Wochentag mit Eintraegen seit mehr als 7 Tagen keinen Lauf bis zum ENDE "
         "hatte, sonst 0.");
  perDay("wochlauf_weekday_missed", [&](std::size_t i) { return missed_.days[i].missed ? 1 : 0; });
  // Taken from the log as read for this report, not from a stored total; Prometheus treats a lower
  // value as a counter reset.
  family("wochlauf_runs_total", "counter", "Laeufe in WOCHLAUF.LOG.");
  out_ << "wochlauf_runs_total " << runs_ << '\n';
  family("wochlauf_runs_ended_early_total", "counter",
         "Laeufe in WOCHLAUF.LOG ohne ENDE (a, Wartezeit ueber 1 Stunde, Unterbrechung, Absturz).");
  out_ << "wochlauf_runs_ended_early_total " << early_ << '\n';
  family("wochlauf_log_damaged_lines", "gauge", "Beschaedigte oder fremde Zeilen in WOCHLAUF.LOG.");
  out_ << "wochlauf_log_damaged_lines " << damaged_ << '\n';
  family("wochlauf_schedule_findings", "gauge", "Befunde im Wochenplan WOCHLAUF.PRG je Stufe.");
  // A level without findings still gets its sample, with the value 0.
  for (const Level level : {Level::Error, Level::Warning, Level::Note})
    out_ << "wochlauf_schedule_findings{stufe=\"" << levelKey(level) << "\"} "
         << checker.count(level) << '\n';
}

}  // namespace

// The report keeps a reference to `out`, so the stream must outlive it.
std::unique_ptr<Report> prometheusReport(const Request&, std::ostream& out) {
  return std::make_unique<PrometheusReport>(out);
}

}  // namespace wochlauf::check
