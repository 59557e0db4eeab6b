/*
 * Runs the checker's Prometheus report over a small schedule and log and reads the result back
 * with a strict parser of its own. The parser turns the text into a map from series to value, so
 * the test compares numbers rather than lines. It keeps the names seen so far while it goes down
 * the text, which is how it notices repeated, split or misplaced families. A second test feeds the
 * parser broken texts, as a parser that accepted everything would prove nothing about the report.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "check/report.h"
#include "support/scripted_host.h"
#include "support/time_zone.h"

namespace wochlauf::check {
namespace {

// A reader of the text exposition format (version 0.0.4), as strict as the
// textfile collector: `error` names the first thing it would refuse.
class Exposition {
 public:
  std::map<std::string, double> samples;     // "name{a=\"b\"}" -> value
  std::map<std::string, std::string> types;  // family -> type
  std::set<std::string> helped;
  std::string error;

  // Parses in the constructor and stops at the first problem; `samples` and `types` then hold only
  // what came before it. An empty text is refused like one without a final line end.
  explicit Exposition(const std::string& text) {
    if (text.empty() || text.back() != '\n') {
      error = "the last line has no line end";
      return;
    }
    std::istringstream lines(text);
    for (std::string line; error.empty() && std::getline(lines, line);) {
      if (line.empty()) continue;
      const std::string problem = line[0] == '#' ? comment(line) : sample(line);
      if (!problem.empty()) error = problem + ": " + line;
    }
  }

 private:
  // `colon` is true for metric names, which may contain ':', and false for label names. The casts
  // matter: a negative char passed to isdigit or isalnum is undefined behaviour.
  static bool isName(const std::string& name, bool colon) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && !(colon && c == ':'))
        return false;
    return true;
  }

  // Returns the problem, or an empty text when there is none. A line whose first word is neither
  // HELP nor TYPE passes as a plain comment.
  std::string comment(const std::string& line) {
    std::istringstream words(line.substr(1));
    std::string keyword, name, rest;
    words >> keyword >> name;
    std::getline(words >> std::ws, rest);
    if (keyword == "HELP") {
      if (!isName(name, true)) return "bad name";
      if (!helped.insert(name).second) return "HELP twice";
      // On a backslash, `i` also steps over the character after it, so the second half of an
      // escaped backslash is not taken for the start of another escape.
      for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '\\') continue;
        if (++i == rest.size() || (rest[i] != '\\' && rest[i] != 'n')) return "bad escape";
      }
    } else if (keyword == "TYPE") {
      if (!isName(name, true)) return "bad name";
      if (rest != "counter" && rest != "gauge" && rest != "untyped") return "bad type";
      if (types.count(name)) return "TYPE twice";
      // Works because sample() records each name in `seen_`; a TYPE line has to precede the first
      // sample of its family.
      if (seen_.count(name)) return "TYPE after samples";
      types[name] = rest;
    }
    return "";
  }

  // Reads name, optional labels and value from left to right, with `at` marking how far it has
  // come.
  std::string sample(const std::string& line) {
    std::size_t at = line.find_first_of("{ ");
    if (at == std::string::npos) return "no value";
    const std::string name = line.substr(0, at);
    if (!isName(name, true)) return "bad name";
    // A name seen before may only go on directly after itself: x, y, x fails at the second x,
    // while x, x, y passes.
    if (name != current_ && seen_.count(name)) return "the samples of a family are not together";
    current_ = name;
    seen_.insert(name);
    std::string key = name;
    // labels() moves `at` behind the closing brace and appends the labels to `key`, so both are
    // used changed below.
    if (line[at] == '{') {
      const std::string problem = labels(line, at, key);
      if (!problem.empty()) return problem;
    }
    if (at >= line.size() || line[at] != ' ') return "no value";
    const std::string value = line.substr(at + 1);
    if (value.find(' ') != std::string::npos) return "a timestamp, which the collector refuses";
    char* end = nullptr;
    // strtod also takes "-Inf" and the like. It stops at the first character it cannot use, so
    // "eins" leaves `end` at the start and is refused below.
    const double number = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0') return "no number";
    // The key includes the labels, so two days of one metric are two samples and only an exact
    // repeat fails.
    if (!samples.emplace(key, number).second) return "sample twice";
    return "";
  }

  // Expects `at` on the opening brace and leaves it just behind the closing one.
  std::string labels(const std::string& line, std::size_t& at, std::string& key) {
    std::set<std::string> names;
    key += '{';
    ++at;
    while (at < line.size() && line[at] != '}') {
      const std::size_t equals = line.find('=', at);
      if (equals == std::string::npos || equals + 1 >= line.size()) return "no label value";
      const std::string label = line.substr(at, equals - at);
      // Label names beginning with two underscores are reserved for Prometheus itself.
      if (!isName(label, false) || label.rfind("__", 0) == 0) return "bad label name";
      if (!names.insert(label).second) return "label twice";
      if (line[equals + 1] != '"') return "unquoted label value";
      std::string value;
      for (at = equals + 2; at < line.size() && line[at] != '"'; ++at) {
        // `at` moves on to the escaped character, and only that one is kept: \" adds a quote to
        // the value. A backslash at the very end runs `at` past the line, hence the test before
        // the append.
        if (line[at] == '\\' && ++at < line.size() && std::string("\\\"n").find(line[at]) == std::string::npos)
          return "bad escape";
        if (at < line.size()) value += line[at];
      }
      if (at >= line.size()) return "unclosed label value";
      ++at;
      key += label + "=\"" + value + "\"";
      // The comma goes into the key as well, so the keys read like the labels in the text.
      if (at < line.size() && line[at] == ',') key += line[at++];
    }
    if (at >= line.size()) return "unclosed labels";
    ++at;
    key += '}';
    return "";
  }

  std::set<std::string> seen_;
  std::string current_;
};

const char* const kDays[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};

// One run with a single entry. With `end` false it stops after the entry, without ENDE, and so
// counts as ended early.
std::string runLines(const std::string& stamp, const char* day, bool end) {
  std::string bytes = stamp + " START 1.05\r\n" + stamp + " C:\r\n" + stamp + " C:\\B\r\n" +
                      stamp + " " + day + "\r\n" + stamp + "   1 $sicherung$\r\n";
  if (end) bytes += stamp + " ENDE\r\n\r\n";
  return bytes;
}

TEST(PrometheusReport, ParsesAsTheExpositionFormatAndNamesEveryWeekday) {
  // The log holds local time, so the zone is fixed to make the expected seconds the same on every
  // machine.
  const testing::TimeZone zone("UTC0");
  testing::ScriptedHost host;
  host.setClock(2026, 12, 25);
  host.files["WOCHLAUF.PRG"] = "MoFr 1 sicherung\r\nMo 0 aus\r\n";
  // A complete Monday, a Monday cut short, a complete Friday and a foreign line: 3 runs, 1 ended
  // early, 1 damaged line.
  host.files["WOCHLAUF.LOG"] = runLines("12-14-2026 08:00:00", "Mo 2026-12-14", true) +
                               runLines("12-21-2026 08:00:00", "Mo 2026-12-21", false) +
                               runLines("12-25-2026 08:15:02", "Fr 2026-12-25", true) +
                               "kaputt\r\n";
  Request request;
  request.file = "WOCHLAUF.PRG";
  request.logName = "WOCHLAUF.LOG";
  request.today = std::chrono::sys_days{std::chrono::year{2026} / 12 / 25};
  std::ostringstream out;
  EXPECT_EQ(gather(request, host, *prometheusReport(request, out)), 0);

  const Exposition e(out.str());
  ASSERT_EQ(e.error, "") << out.str();
  // Ties the type to the name: counters end in "_total", and nothing else does.
  for (const auto& [family, type] : e.types) {
    EXPECT_TRUE(e.helped.count(family)) << family;
    EXPECT_EQ(type == "counter", family.ends_with("_total")) << family;
  }
  for (const char* family :
       {"wochlauf_last_run_timestamp_seconds", "wochlauf_last_run_complete",
        "wochlauf_last_complete_run_timestamp_seconds", "wochlauf_weekday_entries",
        "wochlauf_weekday_missed"}) {
    for (const char* day : kDays)
      EXPECT_TRUE(e.samples.count(std::string(family) + "{tag=\"" + day + "\"}"))
          << family << " " << day;
  }
  // 1797840000 is 2026-12-21 08:00:00 UTC, the Monday run without ENDE; the last complete one lies
  // 604800 seconds, or seven days, earlier. "Mo 0 aus" adds a note but no entry, so Monday has 1.
  const std::map<std::string, double> expected = {
      {"wochlauf_last_run_timestamp_seconds{tag=\"Mo\"}", 1797840000},
      {"wochlauf_last_run_complete{tag=\"Mo\"}", 0},
      {"wochlauf_last_complete_run_timestamp_seconds{tag=\"Mo\"}", 1797235200},
      {"wochlauf_last_run_timestamp_seconds{tag=\"Fr\"}", 1798186502},
      {"wochlauf_last_run_complete{tag=\"Fr\"}", 1},
      {"wochlauf_last_run_timestamp_seconds{tag=\"Di\"}", 0},
      {"wochlauf_weekday_entries{tag=\"Mo\"}", 1},
      {"wochlauf_weekday_entries{tag=\"Di\"}", 0},
      {"wochlauf_weekday_missed{tag=\"Mo\"}", 1},  // eleven days since 12-14
      {"wochlauf_weekday_missed{tag=\"Fr\"}", 0},
      {"wochlauf_runs_total", 3},
      {"wochlauf_runs_ended_early_total", 1},
      {"wochlauf_log_damaged_lines", 1},
      {"wochlauf_schedule_findings{stufe=\"fehler\"}", 0},
      {"wochlauf_schedule_findings{stufe=\"warnung\"}", 0},
      {"wochlauf_schedule_findings{stufe=\"hinweis\"}", 1},
  };
  for (const auto& [key, value] : expected) {
    // ASSERT rather than EXPECT, because at() throws on a missing key.
    ASSERT_TRUE(e.samples.count(key)) << key;
    EXPECT_EQ(e.samples.at(key), value) << key;
  }
}

TEST(PrometheusReport, TheReaderOfTheFormatRefusesWhatTheCollectorRefuses) {
  const char* const bad[] = {
      "wochlauf_x 1",                                    // no line end
      "wochlauf_x{tag=\"Mo\"} 1\nwochlauf_y 1\nwochlauf_x{tag=\"Di\"} 1\n",  // split family
      "wochlauf_x 1\n# TYPE wochlauf_x gauge\n",         // TYPE after its samples
      "wochlauf_x{tag=Mo} 1\n",                          // unquoted label value
      "wochlauf_x{tag=\"Mo\",tag=\"Di\"} 1\n",           // label twice
      "wochlauf_x eins\n",                               // no number
      "1wochlauf 1\n",                                   // bad name
      "wochlauf_x 1\nwochlauf_x 2\n",                    // sample twice
  };
  for (const char* text : bad) EXPECT_NE(Exposition(text).error, "") << text;
  // The counterpart of the list above: escapes in help and label values, two series in one family,
  // a fraction and an infinity are all accepted.
  EXPECT_EQ(Exposition("# HELP a_b Text mit \\\\ und \\n\n# TYPE a_b gauge\n"
                       "a_b{x=\"1\",y=\"\\\"\"} 1.5\na_b{x=\"2\"} -Inf\n")
                .error,
            "");
}

}  // namespace
}  // namespace wochlauf::check
