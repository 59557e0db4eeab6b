#include "check/pruefen.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <stdexcept>
#include <string_view>

#include "check/console_text.h"
#include "check/dates.h"
#include "check/option_words.h"
#include "check/report.h"
#include "check/schedule_check.h"
#include "check/text.h"
#include "host/ascii.h"
#include "host/product.h"
#include "launch/confirmation.h"

namespace wochlauf::check {
namespace {

constexpr const char* kProgram = "wochlauf-pruefen";
constexpr const char* kVersion = product::kVersion;

const char* const kHelp =
    "Aufruf: wochlauf-pruefen [OPTIONEN] [DATEI]\n"
    "Pr\x81" "ft einen Wochenplan f\x81r WOCHLAUF und zeigt, was jeder Wochentag startet,\n"
    "ohne etwas zu starten, zu schreiben oder zu l\x94schen.\n"
    "DATEI ist ohne Angabe WOCHLAUF.PRG im aktuellen Verzeichnis.\n"
    "\n"
    "  (ohne Option)        die Datei pr\x81" "fen: ein Befund je Zeile, dann eine Summe\n"
    "  --tag[=TAG]          den Lauf eines Tages zeigen; TAG ist Mo bis So oder ein\n"
    "                       Datum JJJJ-MM-TT oder TT.MM.JJJJ (ohne Angabe: heute)\n"
    "  --woche              die ganze Woche als Tabelle\n"
    "  --protokoll[=DATEI]  Zusammenfassung des Laufprotokolls (ohne Angabe:\n"
    "                       WOCHLAUF.LOG neben dem Wochenplan)\n"
    "  --seit=DATUM         mit --protokoll: Beginn des Zeitraums, in dem ein\n"
    "                       Wochentag mit Eintr\x84gen vers\x84umt sein kann (ohne:\n"
    "                       erster Lauf); DATUM wie bei --tag\n"
    "  --json               alles Verlangte als JSON auf der Standardausgabe, auch\n"
    "                       wenn eine Datei nicht gelesen werden kann\n"
    "  --format=FORMAT      text (ohne Angabe), json (wie --json) oder prometheus:\n"
    "                       mit --protokoll Messwerte f\x81r einen Textfile-Collector\n"
    "  --ohne-system        nicht gegen diesen Rechner pr\x81" "fen (Laufwerke,\n"
    "                       Verzeichnisse und Programme), etwa f\x81r einen Plan\n"
    "                       eines anderen Rechners\n"
    "  --help, -h, /?       diese Hilfe zeigen\n"
    "  --version, -V        die Version zeigen\n"
    "\n"
    "Ein Wert von --tag und --protokoll steht mit = an der Option (--tag=Mi); jede\n"
    "Option gilt einmal.\n"
    "R\x81" "ckgabewert: 0 ohne Fehler, 1 bei mindestens einem Fehler, 2 wenn eine Datei\n"
    "nicht gelesen werden kann oder die Optionen falsch sind.\n";

// An option that may stand alone ("--tag") or carry a value ("--tag=Mo").
struct OptionalValue {
  std::optional<std::string> value;  // none when the option stood alone
};

struct Options {
  std::string file = product::kScheduleFileName;
  std::optional<OptionalValue> tag;  // none when the option was not given
  bool week = false;
  std::optional<OptionalValue> log;
  bool asJson = false;
  std::optional<std::string> since;
  std::string format = "text";
  bool withoutSystem = false;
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
    return "unbekannte Option oder \x81" "berz\x84hlige Angabe: " + shown(detail);
  if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr ||
      dynamic_cast<const CLI::ValidationError*>(&error) != nullptr)
    return "ung\x81ltiger Wert bei einer Option";
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr)
    return "eine Option hat einen Wert zu viel oder zu wenig";
  return "die Optionen sind falsch";
}

// --json is --format=json; Prometheus takes the log alone.
void settleFormat(Options& options) {
  if (options.format != "text" && options.format != "json" && options.format != "prometheus")
    throw UsageError{"--format=" + options.format + ": text, json oder prometheus erwartet"};
  if (options.asJson && options.format == "prometheus")
    throw UsageError{"--json und --format=prometheus schlie\xE1" "en einander aus"};
  if (options.format == "json") options.asJson = true;
  if (options.format != "prometheus") return;
  if (!options.log) throw UsageError{"--format=prometheus verlangt --protokoll"};
  if (options.tag || options.week)
    throw UsageError{"--format=prometheus zeigt nur das Protokoll, ohne --tag und --woche"};
}

// An option set up as the word pass reads it: a flag, a value only after
// "=" (the flag's default between the braces), or a value of its own.
template <class Target>
CLI::Option* added(CLI::App& app, std::string_view name, Target& target) {
  const OptionWord* word = optionNamed(name);
  if (word == nullptr) throw std::logic_error("option not in the list: " + std::string(name));
  switch (word->takes) {
    case Takes::Nothing: return app.add_flag(std::string(name), target);
    case Takes::ValueAfterEquals: return app.add_flag(std::string(name) + "{}", target);
    case Takes::Value: break;
  }
  return app.add_option(std::string(name), target);
}

// An option of the list left out of the setup would pass the word pass and
// then be refused by the parser as unknown.
void requireEveryOption(CLI::App& app) {
  for (const OptionWord& word : checkerOptions())
    if (app.get_option_no_throw(std::string(word.name)) == nullptr)
      throw std::logic_error("option without a parser setting: " + std::string(word.name));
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
  // The forms of help and version that wochlauf itself knows ("/?", "-h",
  // "-V", ...) are taken before CLI11, which would read "/?" as a file name.
  std::vector<std::string> rest;
  for (const std::string& arg : args) {
    const CommandLineRequest request = commandLineRequest(arg);
    if (request == CommandLineRequest::Help)
      help = true;
    else if (request == CommandLineRequest::Version)
      version = true;
    else
      rest.push_back(arg);
  }
  if (auto fault = optionWordsFault(rest)) throw UsageError{*fault};
  // A flag standing alone takes the default between the braces: the empty
  // text, as an empty value was refused above.
  CLI::Option* tagOption = added(app, "--tag", tag);
  added(app, "--woche", options.week);
  CLI::Option* logOption = added(app, "--protokoll", log);
  added(app, "--json", options.asJson);
  CLI::Option* sinceOption = added(app, "--seit", options.since);
  added(app, "--format", options.format);
  added(app, "--ohne-system", options.withoutSystem);
  requireEveryOption(app);
  app.add_option("DATEI", options.file);
  // CLI11 takes the arguments off the back of the vector it is given, so they
  // go in last first.
  std::vector<std::string> reversed(rest.rbegin(), rest.rend());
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
  if (sinceOption->count() > 0 && !options.log)
    throw UsageError{"--seit gilt nur zusammen mit --protokoll"};
  settleFormat(options);
  return options;
}

// The index of a day code as the schedule writes it, or -1; with
// `anyCase`, whatever the case of its letters.
int dayOfCode(std::string_view code, bool anyCase) {
  for (int i = 0; i < kDays; ++i) {
    const std::string& known = weekCodes()[static_cast<std::size_t>(i)];
    if (code == known || (anyCase && lowerAscii(code) == lowerAscii(known))) return i;
  }
  return -1;
}

Day dayOfDate(Date date, const std::string& suffix) {
  const int index = weekdayIndexOf(date);
  return Day{index, weekCodes()[static_cast<std::size_t>(index)] + ", " + isoText(date) + suffix};
}

// The schedule's day field is case-exact: "mo" there is no day, so it is
// none here either, lest a user learn the spelling the run refuses.
Day chosenDay(const std::optional<std::string>& value, HostServices& host) {
  if (!value) {
    const std::string date = host.dateText();
    if (const std::optional<Date> today = dateOfClockText(date)) return dayOfDate(*today, " (heute)");
    throw UsageError{"das heutige Datum " + date + " ist unlesbar"};
  }
  const std::string& tag = *value;
  const int code = dayOfCode(tag, false);
  if (code >= 0) return Day{code, tag};
  if (const std::optional<Date> date = dateOfUserText(tag)) return dayOfDate(*date, "");
  const int caseless = dayOfCode(tag, true);
  if (caseless >= 0)
    throw UsageError{"--tag=" + shown(tag) + ": der Tag hei\xE1t " +
                     weekCodes()[static_cast<std::size_t>(caseless)] +
                     ", so wie im Wochenplan, der Gro\xE1- und Kleinschreibung unterscheidet"};
  throw UsageError{"--tag=" + shown(tag) +
                   ": Mo bis So oder ein Datum JJJJ-MM-TT oder TT.MM.JJJJ erwartet"};
}

// The run log beside the schedule file.
std::string logBeside(const std::string& schedule) {
  const auto slash = schedule.find_last_of("/\\");
  return (slash == std::string::npos ? std::string() : schedule.substr(0, slash + 1)) +
         product::kLogFileName;
}

// The date a user gives, in the same forms as a day of --tag.
std::optional<Date> sinceDate(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  if (const std::optional<Date> date = dateOfUserText(*text)) return date;
  throw UsageError{"--seit=" + shown(*text) + ": ein Datum JJJJ-MM-TT oder TT.MM.JJJJ erwartet"};
}

std::unique_ptr<Report> reportFor(const Options& options, const Request& request,
                                  std::ostream& out) {
  if (options.asJson) return jsonReport(request, out);
  if (options.format == "prometheus") return prometheusReport(request, out);
  return textReport(request, out);
}

// Reads what the options ask for and reports on it, as text, JSON or
// Prometheus metrics, each written while the files are read.
int checkAndReport(const Options& options, HostServices& host, std::ostream& out,
                   HostMachine* machine) {
  Request request;
  if (!options.withoutSystem) request.machine = machine;
  request.file = options.file;
  if (options.tag) request.day = chosenDay(options.tag->value, host);
  request.week = options.week;
  if (options.log) request.logName = options.log->value.value_or(logBeside(options.file));
  request.since = sinceDate(options.since);
  request.today = dateOfClockText(host.dateText());
  // The checker's own words go to a console the way the run's do; JSON and
  // metrics are text of their own.
  std::optional<ConsoleStream> console;
  if (!options.asJson && options.format == "text") console.emplace(out, host);
  std::ostream& sink = console ? static_cast<std::ostream&>(*console) : out;
  const std::unique_ptr<Report> report = reportFor(options, request, sink);
  try {
    return gather(request, host, *report);
  } catch (const FileFailure& failure) {
    // A document cut short, or none, would be no JSON at all: the report
    // still ends as one, saying why.
    report->abandon(asScheduleBytes(failure.what()), failure.file);
    throw;
  } catch (const HostFailure& failure) {
    report->abandon(asScheduleBytes(failure.what()), std::nullopt);
    throw;
  }
}

}  // namespace

int pruefen(const std::vector<std::string>& args, HostServices& host, std::ostream& out,
            std::ostream& err, HostMachine* machine) {
  try {
    ConsoleStream console(out, host);
    const std::optional<Options> options = parse(args, console);
    if (!options) return 0;
    return checkAndReport(*options, host, out, machine);
  } catch (const UsageError& error) {
    // A script that asked for JSON reads JSON, also about its own command line.
    if (optionWordsAskForJson(args)) jsonReport(Request{}, out)->abandon(error.message, std::nullopt);
    err << forConsole(std::string(kProgram) + ": " + error.message + "\n" +
                          "Aufruf: wochlauf-pruefen [OPTIONEN] [DATEI]; --help zeigt die "
                          "Optionen.\n",
                      host);
    return 2;
  } catch (const HostFailure& failure) {
    err << kProgram << ": " << failure.what() << "\n"
        << forConsole(std::string(kProgram) +
                          ": Die Pr\x81" "fung wurde abgebrochen, nichts wurde gepr\x81" "ft.\n",
                      host);
    return 2;
  }
}

}  // namespace wochlauf::check
