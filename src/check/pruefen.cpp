#include "check/pruefen.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <optional>
#include <sstream>

#include "calendar/date_text.h"
#include "check/day_preview.h"
#include "check/log_summary.h"
#include "check/schedule_check.h"
#include "check/text.h"
#include "check/week_table.h"

namespace wochlauf::check {
namespace {

using nlohmann::json;

constexpr const char* kProgram = "wochlauf-pruefen";
constexpr const char* kVersion = "1.05";
// Marks an optional option value that was not given ("--tag" alone).
constexpr const char* kNoValue = "\x01";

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

struct Options {
  std::string file = "WOCHLAUF.PRG";
  std::optional<std::string> tag;
  bool week = false;
  std::optional<std::string> log;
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
  CLI::Option* tagOption = app.add_flag(std::string("--tag{") + kNoValue + "}", tag);
  app.add_flag("--woche", options.week);
  CLI::Option* logOption = app.add_flag(std::string("--protokoll{") + kNoValue + "}", log);
  app.add_flag("--json", options.asJson);
  app.add_option("DATEI", options.file);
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
  if (tagOption->count() > 0) options.tag = tag;
  if (logOption->count() > 0) options.log = log;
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

std::optional<Day> dayOfDate(const DateParts& date, const std::string& title) {
  const std::optional<unsigned> iso = isoWeekdayOfParts(date);
  if (!iso) return std::nullopt;
  const std::size_t index = *iso - 1;
  return Day{static_cast<int>(index), weekCodes()[index] + ", " + title};
}

Day chosenDay(const std::string& tag, HostServices& host) {
  if (tag == kNoValue) {
    const std::string date = host.dateText();
    const DateParts today = splitDateText(date);
    const std::string title = std::string(today.year) + "-" + std::string(today.month) + "-" +
                              std::string(today.day) + " (heute)";
    if (auto found = dayOfDate(today, title)) return *found;
    throw UsageError{"das heutige Datum " + date + " ist unlesbar"};
  }
  const int code = dayOfCode(tag);
  if (code >= 0) return Day{code, weekCodes()[static_cast<std::size_t>(code)]};
  if (tag.size() == 10 && tag[4] == '-' && tag[7] == '-') {
    const std::string_view text = tag;
    if (auto found = dayOfDate({text.substr(5, 2), text.substr(8, 2), text.substr(0, 4)}, tag))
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

// Bytes that are not valid UTF-8 would make the JSON writer throw; schedule
// texts are code page 437, so such bytes are replaced.
std::string dumped(const json& value) {
  return value.dump(2, ' ', false, json::error_handler_t::replace);
}

int check(const Options& options, HostServices& host, std::ostream& out) {
  std::optional<Day> day;
  if (options.tag) day = chosenDay(*options.tag, host);
  const std::string logName = !options.log               ? std::string()
                              : *options.log == kNoValue ? logBeside(options.file)
                                                         : *options.log;
  // Both files must be readable before anything is reported.
  host.closeFile(host.openForReading(options.file));
  if (options.log) host.closeFile(host.openForReading(logName));
  const bool views = day || options.week || options.log;
  const bool text = !options.asJson;

  std::ostringstream tagBuffer;
  std::ostream& tagOut = (options.week && text) ? static_cast<std::ostream&>(tagBuffer) : out;
  std::optional<DayPreview> preview;
  if (day && text) preview.emplace(tagOut, day->index, day->title);
  std::optional<WeekTable> table;
  if (options.week && text) table.emplace(out);

  json findings = json::array();
  json steps = json::array();
  for (int i = 0; i < kDays; ++i) steps.push_back(json::array());
  const bool wantDays = options.asJson;

  auto onFinding = [&](const Finding& finding) {
    if (options.asJson) {
      findings.push_back({{"zeile", finding.line},
                          {"stufe", levelKey(finding.level)},
                          {"art", finding.kind},
                          {"text", finding.text}});
    } else if (!views) {
      out << options.file;
      if (finding.line > 0) out << ':' << finding.line;
      out << ": " << levelText(finding.level) << ": " << finding.text << '\n';
    }
  };
  auto onLine = [&](long number, const std::string& lineText, bool entryLine,
                    const Outcomes& outcomes) {
    if (preview) preview->line(number, lineText, outcomes);
    if (table) table->line(number, lineText, entryLine, outcomes);
    if (wantDays)
      for (int i = 0; i < kDays; ++i) {
        const LineOutcome& outcome = outcomes[static_cast<std::size_t>(i)];
        if (outcome.fate == LineFate::Step)
          steps[static_cast<std::size_t>(i)].push_back(stepJson(outcome.step, lineText));
      }
  };

  // A plain check looks at no line's steps: no sink, so no copy of every line.
  const bool wantLines = preview || table || wantDays;
  ScheduleCheck checker(host.currentDirectory(), onFinding,
                        wantLines ? ScheduleCheck::LineSink(onLine) : ScheduleCheck::LineSink(),
                        options.file);
  readThrough(host, options.file, [&](std::string_view bytes) { checker.feed(bytes); });
  checker.finish();

  if (table) table->finish(checker);
  if (preview) {
    if (table) out << '\n';
    preview->finish(checker);
    out << tagBuffer.str();
  }

  const long errors = checker.count(Level::Error);
  const long warnings = checker.count(Level::Warning);
  const long notes = checker.count(Level::Note);
  json result = {{"datei", options.file}, {"befunde", findings}};
  result["zeilen"] = checker.lineCount();
  result["eintragszeilen"] = checker.entryLineCount();
  result["zusammenfassung"] = {{"fehler", errors}, {"warnungen", warnings}, {"hinweise", notes}};
  if (wantDays) {
    json days = json::object();
    for (int i = 0; i < kDays; ++i) {
      if (day && day->index != i) continue;
      const DayRun& run = checker.day(i);
      days[weekCodes()[static_cast<std::size_t>(i)]] = {
          {"schritte", steps[static_cast<std::size_t>(i)]},
          {"stopp", run.stopped() ? json(run.stopLine()) : json(nullptr)},
          {"starts", run.starts()},
          {"eintraege", run.entries()},
          {"wartezeit", run.waitSum()},
          {"rueckkehr", run.returns()},
          {"rueckkehr_kommandos", checker.returnCommands(i)}};
    }
    result["tage"] = days;
  }

  if (options.log) {
    json runs = json::array();
    json damaged = json::array();
    if (text) {
      if (day || options.week) out << '\n';
      out << "Protokoll " << logName << ":\n"
          << "  Beginn               Tag  Eintraege  Ende\n";
    }
    LogSummary summary(
        [&](const LoggedRun& run) {
          if (options.asJson) {
            runs.push_back(runJson(run));
            return;
          }
          char row[96];
          std::snprintf(row, sizeof row, "  %s  %-3s  %9ld  %s\n", run.begin.c_str(),
                        run.day.empty() ? "?" : run.day.c_str(), run.entries,
                        run.ended ? "ENDE" : "vorzeitig beendet");
          out << row;
        },
        [&](long number, const std::string& reason) {
          if (options.asJson)
            damaged.push_back({{"zeile", number}, {"grund", reason}});
          else
            out << logName << ':' << number << ": Warnung: beschaedigte oder fremde Zeile ("
                << reason << "), uebersprungen.\n";
        });
    readThrough(host, logName, [&](std::string_view bytes) { summary.feed(bytes); });
    summary.finish();
    if (options.asJson) {
      json last = json::object();
      for (int i = 0; i < kDays; ++i) {
        const auto& run = summary.lastPerDay()[static_cast<std::size_t>(i)];
        last[weekCodes()[static_cast<std::size_t>(i)]] = run ? runJson(*run) : json(nullptr);
      }
      json early = json::array();
      for (const LoggedRun& run : summary.early()) early.push_back(runJson(run));
      result["protokoll"] = {{"datei", logName},     {"laeufe", runs},
                             {"letzte", last},       {"vorzeitig", early},
                             {"vorzeitig_anzahl", summary.earlyEnds()},
                             {"beschaedigt", damaged}};
    } else {
      if (summary.runs() == 0) out << "  (keine Laeufe)\n";
      out << "Letzter Lauf je Wochentag:\n";
      for (int i = 0; i < kDays; ++i) {
        const auto& run = summary.lastPerDay()[static_cast<std::size_t>(i)];
        out << "  " << weekCodes()[static_cast<std::size_t>(i)] << "  ";
        if (run)
          out << run->begin << "  " << run->entries
              << (run->entries == 1 ? " Eintrag, " : " Eintraege, ")
              << (run->ended ? "ENDE" : "vorzeitig beendet") << '\n';
        else
          out << "-\n";
      }
      out << "Vorzeitig beendet (ohne ENDE: \"a\", Wartezeit ueber 1 Stunde, "
             "Unterbrechung oder Absturz):\n";
      if (summary.early().empty()) out << "  keiner\n";
      if (summary.earlyEnds() > static_cast<long>(summary.early().size()))
        out << "  (die letzten " << summary.early().size() << " von " << summary.earlyEnds()
            << "; alle stehen oben in der Liste der Laeufe)\n";
      for (const LoggedRun& run : summary.early())
        out << "  " << run.begin << "  " << (run.day.empty() ? "?" : run.day) << "  (Zeile "
            << run.line << ")\n";
      out << "Summe: " << summary.runs() << (summary.runs() == 1 ? " Lauf, " : " Laeufe, ")
          << summary.earlyEnds() << " vorzeitig beendet, " << summary.damagedLines()
          << (summary.damagedLines() == 1 ? " beschaedigte Zeile.\n"
                                          : " beschaedigte Zeilen.\n");
    }
  }

  if (options.asJson) {
    out << dumped(result) << '\n';
  } else {
    if (views) out << '\n';
    out << options.file << ": " << checker.lineCount()
        << (checker.lineCount() == 1 ? " Zeile, " : " Zeilen, ") << checker.entryLineCount()
        << (checker.entryLineCount() == 1 ? " Eintragszeile; " : " Eintragszeilen; ");
    if (errors + warnings + notes == 0)
      out << "keine Befunde.\n";
    else
      out << errors << " Fehler, " << warnings << (warnings == 1 ? " Warnung, " : " Warnungen, ")
          << notes << (notes == 1 ? " Hinweis.\n" : " Hinweise.\n")
          << (views ? "Die Befunde zeigt wochlauf-pruefen ohne Option.\n" : "");
  }
  return errors > 0 ? 1 : 0;
}

}  // namespace

int pruefen(const std::vector<std::string>& args, HostServices& host, std::ostream& out,
            std::ostream& err) {
  try {
    const std::optional<Options> options = parse(args, out);
    if (!options) return 0;
    return check(*options, host, out);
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
