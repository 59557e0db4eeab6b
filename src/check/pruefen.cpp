#include "check/pruefen.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <sstream>

#include "check/day_preview.h"
#include "check/json_stream.h"
#include "check/log_summary.h"
#include "check/schedule_check.h"
#include "check/text.h"
#include "check/week_table.h"

namespace wochlauf::check {
namespace {

using nlohmann::json;

constexpr const char* kProgram = "wochlauf-pruefen";
constexpr const char* kVersion = "1.05";

const char* const kHelp =
    "Aufruf: wochlauf-pruefen [OPTIONEN] [DATEI]\n"
    "Prueft einen Wochenplan fuer WOCHLAUF und zeigt, was jeder Wochentag startet,\n"
    "ohne etwas zu starten, zu schreiben oder zu loeschen.\n"
    "DATEI ist ohne Angabe WOCHLAUF.PRG im aktuellen Verzeichnis.\n"
    "\n"
    "  (ohne Option)        die Datei pruefen: ein Befund je Zeile, dann eine Summe\n"
    "  --tag[=TAG]          den Lauf eines Tages zeigen; TAG ist Mo bis So oder ein\n"
    "                       Datum JJJJ-MM-TT (ohne Angabe: heute)\n"
    "  --woche              die ganze Woche als Tabelle\n"
    "  --protokoll[=DATEI]  Zusammenfassung des Laufprotokolls (ohne Angabe:\n"
    "                       WOCHLAUF.LOG neben dem Wochenplan)\n"
    "  --json               alles Verlangte als JSON auf der Standardausgabe\n"
    "  --help               diese Hilfe zeigen\n"
    "  --version            die Version zeigen\n"
    "\n"
    "Rueckgabewert: 0 ohne Fehler, 1 bei mindestens einem Fehler, 2 wenn eine Datei\n"
    "nicht gelesen werden kann oder die Optionen falsch sind.\n";

// An option that may stand alone ("--tag") or carry a value ("--tag=Mo").
struct OptionalValue {
  std::optional<std::string> value;  // none when the option stood alone
};

struct Options {
  std::string file = "WOCHLAUF.PRG";
  std::optional<OptionalValue> tag;  // none when the option was not given
  bool week = false;
  std::optional<OptionalValue> log;
  bool asJson = false;
};

struct UsageError {
  std::string message;
};

// What CLI11 found wrong, said in German.
std::string germanParseError(const CLI::ParseError& error) {
  std::string detail = error.what();
  const auto colon = detail.find(": ");
  detail = colon == std::string::npos ? std::string() : detail.substr(colon + 2);
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr)
    return "unbekannte Option oder ueberzaehlige Angabe: " + detail;
  if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr ||
      dynamic_cast<const CLI::ValidationError*>(&error) != nullptr)
    return "ungueltiger Wert bei einer Option";
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr)
    return "eine Option hat einen Wert zu viel oder zu wenig";
  return "die Optionen sind falsch";
}

// Parses the options; help and version are answered here (nullopt then).
std::optional<Options> parse(const std::vector<std::string>& args, std::ostream& out) {
  CLI::App app;
  app.set_help_flag();
  app.allow_windows_style_options(false);
  bool help = false;
  bool version = false;
  std::string tag;
  std::string log;
  Options options;
  app.add_flag("--help", help);
  app.add_flag("--version", version);
  // A flag standing alone, or with an empty value, takes the default between
  // the braces: here the empty text, which is neither a day nor a file name.
  CLI::Option* tagOption = app.add_flag("--tag{}", tag);
  app.add_flag("--woche", options.week);
  CLI::Option* logOption = app.add_flag("--protokoll{}", log);
  app.add_flag("--json", options.asJson);
  app.add_option("DATEI", options.file);
  // CLI11 takes the arguments off the back of the vector it is given, so they
  // go in last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    throw UsageError{germanParseError(error)};
  }
  if (help) {
    out << kHelp;
    return std::nullopt;
  }
  if (version) {
    out << kProgram << ' ' << kVersion << '\n';
    return std::nullopt;
  }
  auto given = [](const std::string& value) {
    return OptionalValue{value.empty() ? std::nullopt : std::optional<std::string>(value)};
  };
  if (tagOption->count() > 0) options.tag = given(tag);
  if (logOption->count() > 0) options.log = given(log);
  if (options.file.empty()) throw UsageError{"DATEI ist leer"};
  return options;
}

struct Day {
  int index;
  std::string title;
};

int dayOfCode(std::string_view code) {
  for (int i = 0; i < kDays; ++i) {
    const std::string& known = weekCodes()[static_cast<std::size_t>(i)];
    if (code.size() == 2 && (code[0] == known[0] || code[0] == known[0] + ('a' - 'A')) &&
        (code[1] == known[1] || code[1] == known[1] - ('a' - 'A')))
      return i;
  }
  return -1;
}

bool validDate(int year, int month, int day) {
  static const int kLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kLength[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::optional<Day> dayOfDate(int year, int month, int day, const std::string& title) {
  if (!validDate(year, month, day)) return std::nullopt;
  const unsigned iso =
      isoWeekdayOf(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  const int index = static_cast<int>(iso) - 1;
  return Day{index, weekCodes()[static_cast<std::size_t>(index)] + ", " + title};
}

int numberOf(std::string_view text) {
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return text.empty() ? -1 : value;
}

Day chosenDay(const std::optional<std::string>& value, HostServices& host) {
  if (!value) {
    const std::string date = host.dateText();  // "mm-dd-yyyy"
    const int month = numberOf(std::string_view(date).substr(0, 2));
    const int day = numberOf(std::string_view(date).substr(3, 2));
    const int year = numberOf(std::string_view(date).substr(6, 4));
    const std::string title = date.substr(6, 4) + "-" + date.substr(0, 2) + "-" +
                              date.substr(3, 2) + " (heute)";
    if (auto found = dayOfDate(year, month, day, title)) return *found;
    throw UsageError{"das heutige Datum " + date + " ist unlesbar"};
  }
  const std::string& tag = *value;
  const int code = dayOfCode(tag);
  if (code >= 0) return Day{code, weekCodes()[static_cast<std::size_t>(code)]};
  if (tag.size() == 10 && tag[4] == '-' && tag[7] == '-') {
    const std::string_view text = tag;
    if (auto found = dayOfDate(numberOf(text.substr(0, 4)), numberOf(text.substr(5, 2)),
                               numberOf(text.substr(8, 2)), tag))
      return *found;
  }
  throw UsageError{"--tag=" + tag + ": Mo bis So oder ein Datum JJJJ-MM-TT erwartet"};
}

// The run log beside the schedule file.
std::string logBeside(const std::string& schedule) {
  const auto slash = schedule.find_last_of("/\\");
  return (slash == std::string::npos ? std::string() : schedule.substr(0, slash + 1)) +
         "WOCHLAUF.LOG";
}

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

// What was asked for, settled before any file is read.
struct Request {
  std::string file;
  std::optional<Day> day;
  bool week = false;
  std::optional<std::string> logName;  // with --protokoll only
};

// The results as they are worked out, for one way of showing them: every
// finding and line of the schedule, then every run of the log, in file order.
class Report {
 public:
  virtual ~Report() = default;
  // A plain check looks at no line's steps: no sink, so no copy of every line.
  virtual bool wantsLines() const = 0;
  virtual void finding(const Finding& finding) = 0;
  virtual void line(long number, const std::string& text, bool entryLine,
                    const Outcomes& outcomes) = 0;
  virtual void scheduleEnd(const ScheduleCheck& checker) = 0;
  virtual void logBegin() = 0;
  virtual void loggedRun(const LoggedRun& run) = 0;
  virtual void damagedLine(long number, const std::string& reason) = 0;
  virtual void logEnd(const LogSummary& summary) = 0;
  virtual void end(const ScheduleCheck& checker) = 0;
};

// Reads the schedule and the run log asked for once, through the run's own
// code, and tells `report` all it finds. Returns the exit status.
int gather(const Request& request, HostServices& host, Report& report) {
  // Both files must be readable before anything is reported.
  host.closeFile(host.openForReading(request.file));
  if (request.logName) host.closeFile(host.openForReading(*request.logName));

  auto onLine = [&](long number, const std::string& text, bool entryLine,
                    const Outcomes& outcomes) { report.line(number, text, entryLine, outcomes); };
  ScheduleCheck checker(
      host.currentDirectory(), [&](const Finding& finding) { report.finding(finding); },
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

  void finding(const Finding& finding) override {
    if (views_) return;
    out_ << request_.file;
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
    out_ << "Protokoll " << *request_.logName << ":\n"
         << "  Beginn               Tag  Eintraege  Ende\n";
  }

  void loggedRun(const LoggedRun& run) override {
    char row[96];
    std::snprintf(row, sizeof row, "  %s  %-3s  %9ld  %s\n", run.begin.c_str(),
                  run.day.empty() ? "?" : run.day.c_str(), run.entries,
                  run.ended ? "ENDE" : "vorzeitig beendet");
    out_ << row;
  }

  void damagedLine(long number, const std::string& reason) override {
    out_ << *request_.logName << ':' << number << ": Warnung: beschaedigte oder fremde Zeile ("
         << reason << "), uebersprungen.\n";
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
  if (summary.runs() == 0) out_ << "  (keine Laeufe)\n";
  lastRuns(summary);
  earlyRuns(summary);
  out_ << "Summe: " << summary.runs() << (summary.runs() == 1 ? " Lauf, " : " Laeufe, ")
       << summary.earlyEnds() << " vorzeitig beendet, " << summary.damagedLines()
       << (summary.damagedLines() == 1 ? " beschaedigte Zeile.\n" : " beschaedigte Zeilen.\n");
}

void TextReport::lastRuns(const LogSummary& summary) {
  out_ << "Letzter Lauf je Wochentag:\n";
  for (int i = 0; i < kDays; ++i) {
    const auto& run = summary.lastPerDay()[static_cast<std::size_t>(i)];
    out_ << "  " << weekCodes()[static_cast<std::size_t>(i)] << "  ";
    if (run)
      out_ << run->begin << "  " << run->entries
           << (run->entries == 1 ? " Eintrag, " : " Eintraege, ")
           << (run->ended ? "ENDE" : "vorzeitig beendet") << '\n';
    else
      out_ << "-\n";
  }
}

void TextReport::earlyRuns(const LogSummary& summary) {
  out_ << "Vorzeitig beendet (ohne ENDE: \"a\", Wartezeit ueber 1 Stunde, "
          "Unterbrechung oder Absturz):\n";
  if (summary.early().empty()) out_ << "  keiner\n";
  if (summary.earlyEnds() > static_cast<long>(summary.early().size()))
    out_ << "  (die letzten " << summary.early().size() << " von " << summary.earlyEnds()
         << "; alle stehen oben in der Liste der Laeufe)\n";
  for (const LoggedRun& run : summary.early())
    out_ << "  " << run.begin << "  " << (run.day.empty() ? "?" : run.day) << "  (Zeile "
         << run.line << ")\n";
}

void TextReport::end(const ScheduleCheck& checker) {
  const long errors = checker.count(Level::Error);
  const long warnings = checker.count(Level::Warning);
  const long notes = checker.count(Level::Note);
  if (views_) out_ << '\n';
  out_ << request_.file << ": " << checker.lineCount()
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
      : request_(request), out_(out), json_(out), runs_(runsText_, 2) {
    steps_.reserve(kDays);
    for (std::size_t i = 0; i < kDays; ++i) {
      steps_.emplace_back(stepsText_[i], 3);
      steps_.back().openArray();
    }
    json_.openObject();
    json_.key("befunde");
    json_.openArray();
  }

  bool wantsLines() const override { return true; }

  void finding(const Finding& finding) override {
    json_.value({{"zeile", finding.line},
                 {"stufe", levelKey(finding.level)},
                 {"art", finding.kind},
                 {"text", finding.text}});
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

// Reads what the options ask for and reports on it, as text or as JSON.
int checkAndReport(const Options& options, HostServices& host, std::ostream& out) {
  Request request;
  request.file = options.file;
  if (options.tag) request.day = chosenDay(options.tag->value, host);
  request.week = options.week;
  if (options.log) request.logName = options.log->value.value_or(logBeside(options.file));
  if (!options.asJson) {
    TextReport report(request, out);
    return gather(request, host, report);
  }
  // A document cut short by a failing read would be no JSON at all, so it
  // goes out once it is complete.
  std::ostringstream document;
  JsonReport report(request, document);
  const int status = gather(request, host, report);
  out << document.str();
  return status;
}

}  // namespace

int pruefen(const std::vector<std::string>& args, HostServices& host, std::ostream& out,
            std::ostream& err) {
  try {
    const std::optional<Options> options = parse(args, out);
    if (!options) return 0;
    return checkAndReport(*options, host, out);
  } catch (const UsageError& error) {
    err << kProgram << ": " << error.message << "\n"
        << "Aufruf: wochlauf-pruefen [OPTIONEN] [DATEI]; --help zeigt die Optionen.\n";
    return 2;
  } catch (const HostFailure& failure) {
    err << kProgram << ": " << failure.what() << "\n"
        << kProgram << ": Die Pruefung wurde abgebrochen, nichts wurde geprueft.\n";
    return 2;
  }
}

}  // namespace wochlauf::check
