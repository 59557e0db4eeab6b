#include "check/report.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>
#include <string_view>
#include <vector>

#include "check/console_text.h"
#include "check/day_preview.h"
#include "check/json_stream.h"
#include "check/text.h"
#include "check/week_table.h"
#include "host/platform_host.h"

namespace wochlauf::check {
namespace {

using nlohmann::json;

// Reads a whole file through the host in pieces, so memory stays flat.
template <typename Feed>
void readThrough(HostServices& host, const std::string& name, Feed feed) {
  const FileId file = host.openForReading(name);
  try {
    std::string buffer(1 << 16, '\0');
    for (;;) {
      const std::size_t got = host.readBytes(file, buffer.data(), buffer.size());
      if (got == 0) break;
      feed(std::string_view(buffer.data(), got));
    }
  } catch (...) {
    host.closeFile(file);
    throw;
  }
  host.closeFile(file);
}

// The report for a reader: the findings alone, or the views asked for.
class TextReport final : public Report {
 public:
  TextReport(const Request& request, std::ostream& out)
      : request_(request), out_(out), views_(request.day || request.week || request.logName) {
    // With the week the day comes after it, so it waits until the end.
    std::ostream& dayOut = request.week ? static_cast<std::ostream&>(dayBuffer_) : out;
    if (request.day) preview_.emplace(dayOut, request.day->index, request.day->title);
    if (request.week) table_.emplace(out);
  }

  bool wantsLines() const override { return preview_ || table_; }
  void begin() override {}

  void finding(const Finding& finding) override {
    if (views_) return;
    out_ << shown(request_.file);
    if (finding.line > 0) out_ << ':' << finding.line;
    out_ << ": " << levelText(finding.level) << ": " << finding.text << '\n';
  }

  void line(long number, const std::string& text, bool entryLine,
            const Outcomes& outcomes) override {
    if (preview_) preview_->line(number, text, outcomes);
    if (table_) table_->line(number, text, entryLine, outcomes);
  }

  void scheduleEnd(const ScheduleCheck& checker) override {
    if (table_) table_->finish(checker);
    if (preview_) {
      if (table_) out_ << '\n';
      preview_->finish(checker);
      out_ << dayBuffer_.str();
    }
  }

  void logBegin() override {
    if (request_.day || request_.week) out_ << '\n';
    out_ << "Protokoll " << shown(*request_.logName) << ":\n"
         << "  Beginn               Tag   Eintr\x84ge  Ende\n";
  }

  void loggedRun(const LoggedRun& run) override {
    char row[96];
    std::snprintf(row, sizeof row, "  %s  %-3s  %9ld  %s\n", run.begin.c_str(),
                  run.day.empty() ? "?" : run.day.c_str(), run.entries,
                  run.ended ? "ENDE" : "vorzeitig beendet");
    out_ << row;
  }

  void damagedLine(long number, const std::string& reason) override {
    out_ << shown(*request_.logName) << ':' << number << ": Warnung: besch\x84" "digte oder fremde Zeile ("
         << reason << "), \x81" "bersprungen.\n";
  }

  void logEnd(const LogSummary& summary) override;
  void end(const ScheduleCheck& checker) override;

 private:
  void lastRuns(const LogSummary& summary);
  void earlyRuns(const LogSummary& summary);

  const Request& request_;
  std::ostream& out_;
  const bool views_;
  std::ostringstream dayBuffer_;
  std::optional<DayPreview> preview_;
  std::optional<WeekTable> table_;
};

void TextReport::logEnd(const LogSummary& summary) {
  if (summary.runs() == 0) out_ << "  (keine L\x84ufe)\n";
  lastRuns(summary);
  earlyRuns(summary);
  out_ << "Summe: " << summary.runs() << (summary.runs() == 1 ? " Lauf, " : " L\x84ufe, ")
       << summary.earlyEnds() << " vorzeitig beendet, " << summary.damagedLines()
       << (summary.damagedLines() == 1 ? " besch\x84" "digte Zeile.\n" : " besch\x84" "digte Zeilen.\n");
}

void TextReport::lastRuns(const LogSummary& summary) {
  out_ << "Letzter Lauf je Wochentag:\n";
  for (int i = 0; i < kDays; ++i) {
    const auto& run = summary.lastPerDay()[static_cast<std::size_t>(i)];
    out_ << "  " << weekCodes()[static_cast<std::size_t>(i)] << "  ";
    if (run)
      out_ << run->begin << "  " << run->entries
           << (run->entries == 1 ? " Eintrag, " : " Eintr\x84ge, ")
           << (run->ended ? "ENDE" : "vorzeitig beendet") << '\n';
    else
      out_ << "-\n";
  }
}

void TextReport::earlyRuns(const LogSummary& summary) {
  out_ << "Vorzeitig beendet (ohne ENDE: \"a\", Wartezeit \x81" "ber 1 Stunde, "
          "Unterbrechung oder Absturz):\n";
  if (summary.early().empty()) out_ << "  keiner\n";
  if (summary.earlyEnds() > static_cast<long>(summary.early().size()))
    out_ << "  (die letzten " << summary.early().size() << " von " << summary.earlyEnds()
         << "; alle stehen oben in der Liste der L\x84ufe)\n";
  for (const LoggedRun& run : summary.early())
    out_ << "  " << run.begin << "  " << (run.day.empty() ? "?" : run.day) << "  (Zeile "
         << run.line << ")\n";
}

void TextReport::end(const ScheduleCheck& checker) {
  const long errors = checker.count(Level::Error);
  const long warnings = checker.count(Level::Warning);
  const long notes = checker.count(Level::Note);
  if (views_) out_ << '\n';
  out_ << shown(request_.file) << ": " << checker.lineCount()
       << (checker.lineCount() == 1 ? " Zeile, " : " Zeilen, ") << checker.entryLineCount()
       << (checker.entryLineCount() == 1 ? " Eintragszeile; " : " Eintragszeilen; ");
  if (errors + warnings + notes == 0)
    out_ << "keine Befunde.\n";
  else
    out_ << errors << " Fehler, " << warnings << (warnings == 1 ? " Warnung, " : " Warnungen, ")
         << notes << (notes == 1 ? " Hinweis.\n" : " Hinweise.\n")
         << (views_ ? "Die Befunde zeigt wochlauf-pruefen ohne Option.\n" : "");
}

json stepJson(const Step& step, const std::string& text) {
  json out = {{"zeile", step.line},
              {"nummer", step.number},
              {"text", text},
              {"kommandos", step.commands},
              {"warte", static_cast<double>(step.wait)}};
  if (!step.refusals.empty()) {
    std::string refused;
    for (const std::string& refusal : step.refusals)
      refused += (refused.empty() ? "" : " | ") + refusal;
    out["verweigert"] = refused;
  }
  return out;
}

json runJson(const LoggedRun& run) {
  return {{"zeile", run.line},
          {"beginn", run.begin},
          {"tag", run.day.empty() ? json(nullptr) : json(run.day)},
          {"eintraege", run.entries},
          {"ende", run.ended}};
}

// The report for scripts: one JSON object, written as the results come. Its
// members stand in the order of their names, as they always have; what comes
// later in the document than it is found (each day's steps, the log's runs
// beside its damaged lines) is written aside until its place is reached.
class JsonReport final : public Report {
 public:
  JsonReport(const Request& request, std::ostream& out)
      : request_(request),
        out_(out),
        json_(out, 0, platformScheduleUtf8),
        runs_(runsText_, 2, platformScheduleUtf8) {
    steps_.reserve(kDays);
    for (std::size_t i = 0; i < kDays; ++i) {
      steps_.emplace_back(stepsText_[i], 3, platformScheduleUtf8);
      steps_.back().openArray();
    }
  }

  bool wantsLines() const override { return true; }

  void begin() override {
    json_.openObject();
    json_.key("befunde");
    json_.openArray();
  }

  // The text mixes the checker's words and schedule bytes: decoded here,
  // each part by its own rule, and written as it is.
  void finding(const Finding& finding) override {
    json_.openObject();
    json_.key("art");
    json_.value(finding.kind);
    json_.key("stufe");
    json_.value(levelKey(finding.level));
    json_.key("text");
    json_.raw(json(forJson(finding.text)).dump(-1, ' ', false, json::error_handler_t::replace));
    json_.key("zeile");
    json_.value(finding.line);
    json_.close();
  }

  void line(long, const std::string& text, bool, const Outcomes& outcomes) override {
    for (int i = 0; i < kDays; ++i) {
      const LineOutcome& outcome = outcomes[static_cast<std::size_t>(i)];
      if (shows(i) && outcome.fate == LineFate::Step)
        steps_[static_cast<std::size_t>(i)].value(stepJson(outcome.step, text));
    }
  }

  void scheduleEnd(const ScheduleCheck& checker) override {
    json_.close();
    json_.key("datei");
    json_.value(request_.file);
    json_.key("eintragszeilen");
    json_.value(checker.entryLineCount());
  }

  void logBegin() override {
    json_.key("protokoll");
    json_.openObject();
    json_.key("beschaedigt");
    json_.openArray();
    runs_.openArray();
  }

  void loggedRun(const LoggedRun& run) override { runs_.value(runJson(run)); }

  void damagedLine(long number, const std::string& reason) override {
    json_.value({{"zeile", number}, {"grund", reason}});
  }

  void logEnd(const LogSummary& summary) override;
  void end(const ScheduleCheck& checker) override;

 private:
  // With --tag only the day asked for.
  bool shows(int day) const { return !request_.day || request_.day->index == day; }
  void day(int index, const ScheduleCheck& checker);

  const Request& request_;
  std::ostream& out_;
  JsonStream json_;
  std::ostringstream runsText_;
  JsonStream runs_;
  std::array<std::ostringstream, kDays> stepsText_;
  std::vector<JsonStream> steps_;
};

void JsonReport::logEnd(const LogSummary& summary) {
  json_.close();
  runs_.close();
  json_.key("datei");
  json_.value(*request_.logName);
  json_.key("laeufe");
  json_.raw(runsText_.str());
  json last = json::object();
  for (int i = 0; i < kDays; ++i) {
    const auto& run = summary.lastPerDay()[static_cast<std::size_t>(i)];
    last[weekCodes()[static_cast<std::size_t>(i)]] = run ? runJson(*run) : json(nullptr);
  }
  json_.key("letzte");
  json_.value(last);
  json early = json::array();
  for (const LoggedRun& run : summary.early()) early.push_back(runJson(run));
  json_.key("vorzeitig");
  json_.value(early);
  json_.key("vorzeitig_anzahl");
  json_.value(summary.earlyEnds());
  json_.close();
}

void JsonReport::day(int index, const ScheduleCheck& checker) {
  const DayRun& run = checker.day(index);
  JsonStream& steps = steps_[static_cast<std::size_t>(index)];
  steps.close();
  json_.key(weekCodes()[static_cast<std::size_t>(index)]);
  json_.openObject();
  json_.key("eintraege");
  json_.value(run.entries());
  json_.key("rueckkehr");
  json_.value(run.returns());
  json_.key("rueckkehr_kommandos");
  json_.value(checker.returnCommands(index));
  json_.key("schritte");
  json_.raw(stepsText_[static_cast<std::size_t>(index)].str());
  json_.key("starts");
  json_.value(run.starts());
  json_.key("stopp");
  json_.value(run.stopped() ? json(run.stopLine()) : json(nullptr));
  json_.key("wartezeit");
  json_.value(run.waitSum());
  json_.close();
}

void JsonReport::end(const ScheduleCheck& checker) {
  std::array<int, kDays> byCode{};
  for (int i = 0; i < kDays; ++i) byCode[static_cast<std::size_t>(i)] = i;
  std::sort(byCode.begin(), byCode.end(), [](int a, int b) {
    return weekCodes()[static_cast<std::size_t>(a)] < weekCodes()[static_cast<std::size_t>(b)];
  });
  json_.key("tage");
  json_.openObject();
  for (const int i : byCode)
    if (shows(i)) day(i, checker);
  json_.close();
  json_.key("zeilen");
  json_.value(checker.lineCount());
  json_.key("zusammenfassung");
  json_.value({{"fehler", checker.count(Level::Error)},
               {"warnungen", checker.count(Level::Warning)},
               {"hinweise", checker.count(Level::Note)}});
  json_.close();
  out_ << '\n';
}

}  // namespace

int gather(const Request& request, HostServices& host, Report& report) {
  // Both files must be readable before anything is reported.
  host.closeFile(host.openForReading(request.file));
  if (request.logName) host.closeFile(host.openForReading(*request.logName));
  report.begin();

  auto onLine = [&](long number, const std::string& text, bool entryLine,
                    const Outcomes& outcomes) { report.line(number, text, entryLine, outcomes); };
  ScheduleCheck checker(
      host.currentDirectory(), host, [&](const Finding& finding) { report.finding(finding); },
      report.wantsLines() ? ScheduleCheck::LineSink(onLine) : ScheduleCheck::LineSink(),
      request.file);
  readThrough(host, request.file, [&](std::string_view bytes) { checker.feed(bytes); });
  checker.finish();
  report.scheduleEnd(checker);

  if (request.logName) {
    report.logBegin();
    LogSummary summary([&](const LoggedRun& run) { report.loggedRun(run); },
                       [&](long number, const std::string& reason) {
                         report.damagedLine(number, reason);
                       });
    readThrough(host, *request.logName, [&](std::string_view bytes) { summary.feed(bytes); });
    summary.finish();
    report.logEnd(summary);
  }
  report.end(checker);
  return checker.count(Level::Error) > 0 ? 1 : 0;
}

std::unique_ptr<Report> textReport(const Request& request, std::ostream& out) {
  return std::make_unique<TextReport>(request, out);
}

std::unique_ptr<Report> jsonReport(const Request& request, std::ostream& out) {
  return std::make_unique<JsonReport>(request, out);
}

}  // namespace wochlauf::check
