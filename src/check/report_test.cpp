/*
 * Drives the text and JSON reports, in most tests by way of gather() on a scripted host whose
 * files are strings in memory, and examines what reaches an ostringstream. JSON is parsed again
 * and compared member by member or against the schema under man/, while text is compared by its
 * lines and fragments. Expected values come from a second route where there is one: a single
 * ScheduleCheck pass, the same day shown alone, or rows built by hand. A run that throws goes on
 * to abandon() on the same report, so the report must outlive the call to gather(). Request and
 * stream are set up before the report that uses them.
 */
#include "check/report.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "check/console_text.h"
#include "check/text.h"
#include "support/scripted_host.h"

namespace wochlauf::check {
namespace {

using namespace std::string_literals;
using testing::ScriptedHost;

// Keeps what the report had written each time bytes are read, so a test sees
// what went out while the files were still being read.
class WatchedHost : public ScriptedHost {
 public:
  // Only a reference is kept, so the stream has to be declared before the host and outlive it.
  explicit WatchedHost(const std::ostringstream& out) : out_(out) {}
  std::vector<std::string> seen;
  std::size_t readBytes(FileId file, char* buffer, std::size_t capacity) override {
    // The copy is taken before the bytes are handed over, so the last entry shows the output
    // without anything that this last read brings.
    seen.push_back(out_.str());
    return ScriptedHost::readBytes(file, buffer, capacity);
  }

 private:
  const std::ostringstream& out_;
};

const std::string kStopping = "Mo 1 echo a\r\nMo 3601 echo b\r\n";
// One whole run, from START to ENDE, for Monday 2004-04-12 with a single entry.
const std::string kLog =
    "04-12-2004 08:15:02 START 1.05\r\n04-12-2004 08:15:02 C:\r\n"
    "04-12-2004 08:15:02 C:\\BATCH\r\n04-12-2004 08:15:02 Mo 2004-04-12\r\n"
    "04-12-2004 08:15:02   1 $echo a$\r\n04-12-2004 08:15:09 ENDE\r\n\r\n";

TEST(Reports, TheJsonReportWritesTheFindingsBeforeTheLogIsRead) {
  std::ostringstream out;
  WatchedHost host(out);
  host.files["P.PRG"] = kStopping;
  host.files["P.LOG"] = kLog;
  Request request;
  request.file = "P.PRG";
  request.logName = "P.LOG";
  EXPECT_EQ(gather(request, host, *jsonReport(request, out)), 1);

  // The last read is the log's end: by then the findings, the schedule's
  // counts and the log's opening are out, and the rest only follows them.
  ASSERT_FALSE(host.seen.empty());
  const std::string& whileReading = host.seen.back();
  EXPECT_NE(whileReading.find("\"art\": \"stopp\""), std::string::npos) << whileReading;
  EXPECT_NE(whileReading.find("\"eintragszeilen\": 2"), std::string::npos) << whileReading;
  EXPECT_NE(whileReading.find("\"protokoll\": {"), std::string::npos) << whileReading;
  // What was seen during the last read must be a prefix of the finished output: later writing may
  // only append, never rewrite.
  EXPECT_EQ(out.str().compare(0, whileReading.size(), whileReading), 0);

  const nlohmann::json document = nlohmann::json::parse(out.str());
  // Each finding is counted under exactly one of the three severities, so the sums must equal the
  // length of the array.
  EXPECT_EQ(document["befunde"].size(), document["zusammenfassung"]["fehler"].get<long>() +
                                            document["zusammenfassung"]["warnungen"].get<long>() +
                                            document["zusammenfassung"]["hinweise"].get<long>());
  EXPECT_EQ(document["protokoll"]["laeufe"].size(), 1u);
  EXPECT_EQ(document["tage"]["Mo"]["stopp"], 2);
  EXPECT_EQ(document["tage"]["Mo"]["schritte"].size(), 1u);
}

TEST(Reports, APlainCheckShowsEachFindingWhileTheScheduleIsRead) {
  std::ostringstream out;
  WatchedHost host(out);
  host.files["P.PRG"] = kStopping;
  Request request;
  request.file = "P.PRG";
  ConsoleStream console(out, host);  // as the checker writes its text
  EXPECT_EQ(gather(request, host, *textReport(request, console)), 1);
  ASSERT_FALSE(host.seen.empty());
  // rfind with position 0 can match only at the very start, so this asks whether the text begins
  // with the finding. It is already out at the last read, before the closing counts are known.
  EXPECT_EQ(host.seen.back().rfind("P.PRG:2: Fehler: ", 0), 0u) << host.seen.back();
  EXPECT_NE(out.str().find("2 Zeilen, 2 Eintragszeilen"), std::string::npos) << out.str();
}

// An editor jumps to the line before the text; the run's own line, where
// an LF alone made it differ, follows the text. JSON keeps "zeile" the run's.
TEST(Reports, AFindingNamesTheEditorsLineAndTheRunsWhereTheyDiffer) {
  const std::string plan = "; a\nMo-Fr 1 b\r\nMo-Fr 1 c\r\n; d";
  ScriptedHost host;
  host.files["P.PRG"] = plan;
  Request request;
  request.file = "P.PRG";
  std::ostringstream text;
  EXPECT_EQ(gather(request, host, *textReport(request, text)), 1);
  std::istringstream lines(withoutMarks(text.str()));
  std::vector<std::string> said;
  for (std::string line; std::getline(lines, line);) said.push_back(line);
  ASSERT_EQ(said.size(), 3u) << text.str();
  EXPECT_EQ(said[0].rfind("P.PRG:1: Fehler: Zeilenvorschub", 0), 0u) << said[0];
  EXPECT_EQ(said[0].find("den Lauf Zeile"), std::string::npos) << said[0];
  EXPECT_EQ(said[1].rfind("P.PRG:3: Warnung: Tagesfeld \"Mo-Fr\"", 0), 0u) << said[1];
  // The byte 0x81 is the u umlaut in the DOS code pages 437 and 850; the report's text is compared
  // in those bytes, not in UTF-8.
  const std::string runs = ". (f\x81r den Lauf Zeile 2)";
  EXPECT_EQ(said[1].substr(said[1].size() - runs.size()), runs) << said[1];
  EXPECT_EQ(said[2], "P.PRG: 3 Zeilen, 1 Eintragszeile; 1 Fehler, 1 Warnung, 0 Hinweise.");

  std::ostringstream out;
  gather(request, host, *jsonReport(request, out));
  const nlohmann::json found = nlohmann::json::parse(out.str())["befunde"];
  ASSERT_EQ(found.size(), 2u) << out.str();
  EXPECT_EQ(found[0]["art"], "nur-lf");
  EXPECT_EQ(found[0]["zeile"], 1);
  EXPECT_EQ(found[0]["editor_zeile"], 1);
  EXPECT_EQ(found[1]["art"], "bereich");
  EXPECT_EQ(found[1]["zeile"], 2);
  EXPECT_EQ(found[1]["editor_zeile"], 3);
}

TEST(Reports, NothingIsReportedWhenAFileCannotBeOpened) {
  for (const bool asJson : {false, true}) {
    SCOPED_TRACE(asJson ? "json" : "text");
    std::ostringstream out;
    ScriptedHost host;
    host.files["P.PRG"] = kStopping;
    Request request;
    request.file = "P.PRG";
    request.week = true;
    // The schedule can be opened and holds an error, and only the log is missing. Empty output
    // thus shows that both files are tried before anything is reported.
    request.logName = "FEHLT.LOG";
    const auto report = asJson ? jsonReport(request, out) : textReport(request, out);
    EXPECT_THROW(gather(request, host, *report), HostFailure);
    EXPECT_EQ(out.str(), "");
  }
}

// What the document's steps of each day must be: the steps one pass over the
// schedule sees, as every weekday's run meets them.
std::array<nlohmann::json, kDays> stepsOfOnePass(ScriptedHost& host, const std::string& file,
                                                 std::optional<Date> today) {
  std::array<nlohmann::json, kDays> steps;
  steps.fill(nlohmann::json::array());
  // The sink refers to the local arrays, which works because the checker lives and calls it only
  // within this function.
  ScheduleCheck check(
      host.currentDirectory(), host, {},
      [&](long, const std::string& text, bool, const Outcomes& outcomes) {
        // One line can be a step for several weekdays, so it may be added to more than one array;
        // a day that skips the line or stops at it gets nothing.
        for (std::size_t day = 0; day < kDays; ++day) {
          const LineOutcome& outcome = outcomes[day];
          if (outcome.fate != LineFate::Step) continue;
          // The next run is worked out from the outcomes of the whole week, so the days that share
          // a line also share the date. Without a date for today the member becomes null rather
          // than being dropped.
          const auto next = today ? nextRunOf(*today, outcomes) : std::nullopt;
          steps[day].push_back({{"zeile", outcome.step.line},
                                {"nummer", outcome.step.number},
                                {"text", text},
                                {"kommandos", outcome.step.commands},
                                {"naechster_lauf", next ? nlohmann::json(isoText(*next)) : nlohmann::json()}});
        }
      },
      file);
  check.feed(host.files[file]);
  check.finish();
  return steps;
}

// Each day's steps are read again when their place in the document comes,
// after the log: they must be what a single pass saw, and the document must
// stay one whole dump in the order of its member names.
TEST(Reports, EachDaysStepsInJsonAreWhatOnePassSees) {
  const std::string several =
      "Mo 1 echo a\r\nDiMiDo 2 echo b\r\n; nichts\r\n\r\nMoDoFr 1 +C:\\X\\Y.EXE /q\r\n"
      "So 3601 echo stopp\r\nSo 1 echo nie\r\nMoSo 1 echo c\r\n";
  const std::optional<Date> friday = *dateOfIsoText("2026-12-25");
  const struct {
    const char* name;
    std::string schedule;
    std::optional<int> day;
    std::optional<Date> today;
    bool withLog;
  } cases[] = {
      {"the week, today a Friday", several, std::nullopt, friday, false},
      {"the week, no date", several, std::nullopt, std::nullopt, false},
      {"the week and the log", several, std::nullopt, friday, true},
      {"one day before today", several, 3, friday, false},
      {"the stopped Sunday", several, 6, friday, false},
      {"a line feed line and a mark", "Mo 1 echo a\nDi 1 echo b\r\nMi 1 echo c\r\n\x1aMo 1 x\r\n",
       std::nullopt, friday, false},
      {"a NUL", "Mo 1 echo \0a\r\nMo 1 echo b\r\n"s, std::nullopt, friday, false},
      {"an empty file", "", std::nullopt, friday, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedHost host;
    host.files["P.PRG"] = c.schedule;
    host.files["P.LOG"] = kLog;
    Request request;
    request.file = "P.PRG";
    if (c.day) request.day = Day{*c.day, weekCodes()[static_cast<std::size_t>(*c.day)]};
    // A case without a day asks for the week, so each case shows either one day or all seven,
    // never both.
    request.week = !c.day;
    if (c.withLog) request.logName = "P.LOG";
    request.today = c.today;
    std::ostringstream out;
    gather(request, host, *jsonReport(request, out));

    const nlohmann::json document = nlohmann::json::parse(out.str());
    // nlohmann::json keeps members sorted by name and drops repeated ones. Parsing and dumping
    // again gives the same bytes only if the report wrote sorted, unique names, an indent of two
    // and one final newline.
    EXPECT_EQ(document.dump(2) + "\n", out.str());
    const auto expected = stepsOfOnePass(host, "P.PRG", c.today);
    for (int day = 0; day < kDays; ++day) {
      const std::string& code = weekCodes()[static_cast<std::size_t>(day)];
      SCOPED_TRACE(code);
      // With a day asked for, only that day may have a member; with the week, every day must have
      // one, even when the schedule is empty.
      ASSERT_EQ(document["tage"].contains(code), !c.day || *c.day == day);
      if (!document["tage"].contains(code)) continue;
      const nlohmann::json& shown = document["tage"][code];
      // Rebuilt with just the members that the single pass can supply; "gestartet" has no
      // counterpart there and is checked through the count of starts instead.
      nlohmann::json steps = nlohmann::json::array();
      long started = 0;
      for (const nlohmann::json& step : shown["schritte"]) {
        steps.push_back({{"zeile", step["zeile"]},
                         {"nummer", step["nummer"]},
                         {"text", step["text"]},
                         {"kommandos", step["kommandos"]},
                         {"naechster_lauf", step["naechster_lauf"]}});
        started += step["gestartet"].get<bool>();
      }
      EXPECT_EQ(steps, expected[static_cast<std::size_t>(day)]);
      EXPECT_EQ(shown["eintraege"], steps.size());
      EXPECT_EQ(shown["starts"], started);
    }
  }
}

// The day after the week is read again; it must be the very preview that the
// day alone shows as the schedule is read.
TEST(Reports, TheDayAfterTheWeekIsTheDayAlone) {
  for (const int day : {0, 4, 6}) {
    SCOPED_TRACE(day);
    ScriptedHost host;
    host.files["P.PRG"] =
        "Mo 1 echo a\r\nMoFr 1 +C:\\X\\Y.EXE /q\r\nSo 3601 echo stopp\r\nMoSo 1 echo c\r\n";
    Request request;
    request.file = "P.PRG";
    request.day = Day{day, weekCodes()[static_cast<std::size_t>(day)]};
    request.today = *dateOfIsoText("2026-12-25");
    std::ostringstream alone;
    gather(request, host, *textReport(request, alone));
    request.week = true;
    std::ostringstream withWeek;
    gather(request, host, *textReport(request, withWeek));

    // Cuts off the closing counts after the last blank line and keeps the newline that ends the
    // preview. Were there no blank line, npos + 1 would wrap to 0 and leave an empty string, which
    // find() matches anywhere; the assertion that follows rules that out.
    const std::string preview = alone.str().substr(0, alone.str().rfind("\n\n") + 1);
    ASSERT_NE(preview.find("Lauf am "), std::string::npos) << alone.str();
    const std::size_t at = withWeek.str().find(preview);
    ASSERT_NE(at, std::string::npos) << withWeek.str();
    // The output opens with the week's table, so the preview found above stands after it.
    EXPECT_EQ(withWeek.str().rfind("Zeile Kommando", 0), 0u) << withWeek.str();
  }
}

}  // namespace
}  // namespace wochlauf::check

#include <fstream>
#include <iterator>
#include <regex>

namespace wochlauf::check {
namespace {

// Checks a document against the parts of JSON Schema that
// man/wochlauf-pruefen.schema.json uses; returns where it first differs.
class SchemaCheck {
 public:
  explicit SchemaCheck(nlohmann::json schema) : root_(std::move(schema)) {}
  // An empty string means that the value conforms. Otherwise the text starts with the path to the
  // first difference, "$" being the document, as in "$.befunde[0]: not in enum".
  std::string operator()(const nlohmann::json& value) const { return check(value, root_, "$"); }

 private:
  // Whole numbers count as both "integer" and "number", but 1.0 is parsed as a float and is only a
  // "number". A type name not listed here matches nothing.
  static bool hasType(const nlohmann::json& value, const std::string& type) {
    if (type == "object") return value.is_object();
    if (type == "array") return value.is_array();
    if (type == "string") return value.is_string();
    if (type == "integer") return value.is_number_integer();
    if (type == "number") return value.is_number();
    if (type == "boolean") return value.is_boolean();
    return type == "null" && value.is_null();
  }

  // Walks value and schema together and returns at the first difference. The keywords "not", "if"
  // and "oneOf" call it as a mere yes or no, by whether the result is empty, and discard the inner
  // message.
  std::string check(const nlohmann::json& value, const nlohmann::json& schema,
                    const std::string& at) const {
    if (schema.contains("$ref")) {
      // "#/$defs/x" is cut to "x" and looked up at the root, whatever part of the schema is being
      // checked. The name must exist there, since a const json does not add missing members.
      // Keywords beside a "$ref" are not looked at.
      const std::string ref = schema["$ref"];
      return check(value, root_["$defs"][ref.substr(std::string("#/$defs/").size())], at);
    }
    if (schema.contains("not") && check(value, schema["not"], at).empty())
      return at + ": matches what it must not";
    if (schema.contains("if")) {
      // A mismatch with the condition is no error; it only chooses the branch. A branch that the
      // schema leaves out demands nothing.
      const char* branch = check(value, schema["if"], at).empty() ? "then" : "else";
      if (schema.contains(branch))
        if (auto e = check(value, schema[branch], at); !e.empty()) return e;
    }
    if (schema.contains("oneOf")) {
      int matches = 0;
      // Each match adds 1, and the options are all tried because two matches are as wrong as none.
      // The result is final, so a schema's demands belong inside the options and not beside
      // "oneOf".
      for (const auto& option : schema["oneOf"]) matches += check(value, option, at).empty();
      return matches == 1 ? "" : at + ": not exactly one of oneOf";
    }
    if (schema.contains("type")) {
      bool any = false;
      // "type" may be one name or a list of names; a single name is wrapped in an array so that
      // one loop serves both.
      for (const auto& type : schema["type"].is_array() ? schema["type"]
                                                         : nlohmann::json::array({schema["type"]}))
        any = any || hasType(value, type);
      if (!any) return at + ": not of type " + schema["type"].dump();
    }
    if (schema.contains("enum") && std::find(schema["enum"].begin(), schema["enum"].end(),
                                             value) == schema["enum"].end())
      return at + ": not in enum";
    if (schema.contains("const") && value != schema["const"]) return at + ": not the const";
    // regex_search accepts a match anywhere in the string, so a pattern meant for the whole value
    // needs its own ^ and $. Values other than strings pass.
    if (schema.contains("pattern") && value.is_string() &&
        !std::regex_search(value.get<std::string>(), std::regex(schema["pattern"].get<std::string>())))
      return at + ": does not match the pattern";
    if (value.is_array()) return items(value, schema, at);
    if (value.is_object()) return members(value, schema, at);
    return "";
  }

  std::string items(const nlohmann::json& value, const nlohmann::json& schema,
                    const std::string& at) const {
    if (schema.contains("maxItems") && value.size() > schema["maxItems"].get<std::size_t>())
      return at + ": too many items";
    // Without "items" in the schema the loop does not run at all, and elements of any kind are
    // accepted.
    for (std::size_t i = 0; schema.contains("items") && i < value.size(); ++i)
      if (auto e = check(value[i], schema["items"], at + "[" + std::to_string(i) + "]"); !e.empty())
        return e;
    return "";
  }

  std::string members(const nlohmann::json& value, const nlohmann::json& schema,
                      const std::string& at) const {
    for (const auto& name : schema.value("required", nlohmann::json::array()))
      if (!value.contains(name)) return at + ": lacks " + name.get<std::string>();
    for (const auto& [name, member] : value.items()) {
      const bool known = schema.contains("properties") && schema["properties"].contains(name);
      // Unknown names pass unless "additionalProperties" is false. It is read as a boolean, so a
      // schema in its place would throw.
      if (!known && schema.value("additionalProperties", true) == false)
        return at + ": unknown member " + name;
      if (known)
        if (auto e = check(member, schema["properties"][name], at + "." + name); !e.empty())
          return e;
    }
    return "";
  }

  nlohmann::json root_;
};

// As the checker writes a document: a file that fails while it is read
// still closes what began.
void writeJson(const Request& request, HostServices& host, std::ostream& out) {
  // Created outside the try block so that it still exists, with what it has begun, when a handler
  // has to close it.
  const auto report = jsonReport(request, out);
  try {
    gather(request, host, *report);
  } catch (const FileFailure& failure) {
    // This handler must stay ahead of the one for HostFailure, the base class, which would
    // otherwise catch the failure first and lose the file's name.
    report->abandon(failure.what(), failure.file);
  } catch (const HostFailure& failure) {
    report->abandon(failure.what(), std::nullopt);
  }
}

TEST(Reports, TheJsonDocumentFollowsItsSchema) {
  std::ifstream in(std::string(WOCHLAUF_SOURCE_DIR) + "/man/wochlauf-pruefen.schema.json");
  // If the schema file cannot be read the string is empty and parse() throws, so the test fails
  // instead of passing without a schema.
  const SchemaCheck follows(nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {})));
  // The schema's checker refuses what it should.
  EXPECT_NE(follows(nlohmann::json::object()), "");
  EXPECT_NE(follows({{"befunde", nlohmann::json::array()}, {"abbruch", "x"}}), "");
  // Here the member to be refused is "neu", which the schema does not know.
  EXPECT_NE(follows({{"befunde", nlohmann::json::array()}, {"datei", "P"}, {"eintragszeilen", 0},
                     {"tage", nlohmann::json::object()}, {"zeilen", 0}, {"neu", 1},
                     {"zusammenfassung", {{"fehler", 0}, {"warnungen", 0}, {"hinweise", 0}}}}),
            "");

  // After the finished run come a line that is no log line, a run with START but no ENDE, and a
  // line cut off within its date. The first and the last of these are the two damaged lines
  // expected below.
  const std::string log = kLog + "Muell\r\n" + "04-19-2004 08:00:00 START 1.05\r\n04-19-20";
  const struct {
    const char* name;
    bool day;
    bool week;
    bool withLog;
    bool failing;
    bool unopenable = false;
  } cases[] = {
      {"plain", false, false, false, false},
      {"a day", true, false, false, false},
      {"the week and the log", false, true, true, false},
      {"a log that cannot be read to its end", false, true, true, true},
      {"a log that cannot be opened", false, true, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    ScriptedHost host;
    host.setClock(2004, 4, 30);
    host.files["P.PRG"] = kStopping + "Mo,Di 1 +C:\\X\\Y.EXE /q\r\n";
    host.files["P.LOG"] = log;
    // The two sets fail at different moments: an unopenable log before the report begins, an
    // unreadable one after the schedule's results are out. Both must end in a whole document.
    if (c.failing) (c.unopenable ? host.unopenable : host.unreadable).insert("P.LOG");
    Request request;
    request.file = "P.PRG";
    if (c.day) request.day = Day{0, "Mo"};
    request.week = c.week;
    if (c.withLog) request.logName = "P.LOG";
    request.today = std::chrono::sys_days{std::chrono::year{2004} / 4 / 30};
    const auto report = jsonReport(request, out);
    try {
      gather(request, host, *report);
    } catch (const FileFailure& failure) {
      EXPECT_EQ(failure.file, "P.LOG");
      report->abandon(failure.what(), failure.file);
    }
    const nlohmann::json document = nlohmann::json::parse(out.str());
    EXPECT_EQ(follows(document), "") << out.str();
    EXPECT_EQ(document.contains("abbruch"), c.failing);
    EXPECT_EQ(document.value("abbruch_datei", ""), c.failing ? "P.LOG" : "");
    // Nothing is reported of a file that was never read.
    if (c.unopenable) {
      // The schedule does have an error, but the report never began, so abandon() writes a
      // document whose list of findings is present and empty.
      EXPECT_EQ(document["befunde"], nlohmann::json::array()) << out.str();
    }
    if (c.withLog && !c.failing) {
      EXPECT_EQ(document["protokoll"]["beschaedigt"].size(), 2u);
      // Monday's last run to its end was on 04-12, Tuesday had none.
      EXPECT_EQ(document["protokoll"]["versaeumt"].size(), 2u);
    }
  }

  // A check that never began, its command line being wrong, is a document too.
  std::ostringstream out;
  // The temporary Request lasts to the end of this statement and is destroyed after the report
  // that refers to it.
  jsonReport(Request{}, out)->abandon("--tag=: der Wert fehlt", std::nullopt);
  const nlohmann::json document = nlohmann::json::parse(out.str());
  EXPECT_EQ(follows(document), "") << out.str();
  // The member is present with null when no file is to blame, not left out.
  EXPECT_TRUE(document["abbruch_datei"].is_null()) << out.str();
  EXPECT_EQ(document["abbruch"], "--tag=: der Wert fehlt");
}


// The rows of many runs go out in pieces: each row whole and in its place
// across the pieces, also one longer than any the log gives, and every
// part of a row at every width it can have.
TEST(Reports, LoggedRunsComeOutRowByRowAcrossThePieces) {
  // The runs are handed to the report directly, without gather(), so rows can take shapes that no
  // log would give.
  Request request;
  request.logName = "WOCHLAUF.LOG";
  std::ostringstream out;
  const auto report = textReport(request, out);
  std::string expected;
  for (int i = 0; i < 4000; ++i) {
    LoggedRun run;
    run.begin = i == 1777 ? std::string(300, '7') : "04-12-2004 08:15:0" + std::to_string(i % 10);
    run.day = i % 5 == 0 ? "" : i % 5 == 1 ? "Mo" : "So";
    run.entries = i % 7 == 0 ? 1234567890L : i % 3 == 0 ? 0 : i;
    run.ended = i % 4 != 0;
    run.damaged = i % 6 == 0;
    report->loggedRun(run);
    const std::string day = run.day.empty() ? "?" : run.day;
    const std::string count = std::to_string(run.entries);
    // The day is padded to 3 places and the count set right in 9; a count of 10 digits gets no
    // padding, and the test guards the unsigned subtraction. Run 0 thus has "?", four spaces,
    // 1234567890 and "  vorzeitig beendet" with the damage added. The literal is split after \x84
    // because the "d" that follows would be read as another hex digit.
    expected += "  " + run.begin + "  " + day + std::string(3 - day.size(), ' ') + "  " +
                std::string(count.size() < 9 ? 9 - count.size() : 0, ' ') + count +
                (run.ended ? "  ENDE" : "  vorzeitig beendet") +
                (run.damaged ? ", besch\x84" "digt" : "") + "\n";
  }
  EXPECT_LT(out.str().size(), expected.size());  // the last piece waits for more
  // Brings out the rows still held back. With an empty reason it must add no text of its own, or
  // the comparison would fail.
  report->abandon("", std::nullopt);
  EXPECT_EQ(out.str(), expected);
}

// A schedule line far beyond any screen: every view quotes its start and says
// how long it is, and the output stays small; a line at the bound is whole.
TEST(Reports, AGiantLineIsQuotedByItsStartInEveryView) {
  // The prefix "Mo 1 echo " has 10 bytes, so the line is 3000010 long, and its command, without
  // "Mo 1 ", 3000005. A view gives one or the other, depending on whether it quotes the line or
  // the refused command.
  const std::string giant = "Mo 1 echo " + std::string(3'000'000, 'x');
  // Together with the 10 bytes of its prefix this line is exactly kQuotedBytes long, the longest
  // that is shown uncut.
  const std::string atBound = "Mo 1 echo " + std::string(kQuotedBytes - 10, 'y');
  const struct {
    const char* name;
    bool asJson;
    bool day;
    bool week;
    const char* length;  // as the view names the giant's length
  } cases[] = {
      {"findings", false, false, false, "(3000005 Zeichen)"},  // the refused command
      {"the day", false, true, false, "(3000010 Zeichen)"},
      {"the week and the day", false, true, true, "(3000010 Zeichen)"},
      {"json", true, false, true, "(3000005 Zeichen)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedHost host;
    host.files["P.PRG"] = giant + "\r\n" + atBound + "\r\n";
    Request request;
    request.file = "P.PRG";
    if (c.day) request.day = Day{0, "Mo"};
    request.week = c.week;
    std::ostringstream out;
    gather(request, host, c.asJson ? *jsonReport(request, out) : *textReport(request, out));
    const std::string written = out.str();
    EXPECT_LT(written.size(), 20'000u);
    // Holds for both kinds of quote: a cut line has kQuotedBytes - 10 of the x before the dots,
    // and a cut command, which starts at "echo ", has 5 more.
    EXPECT_NE(written.find(std::string(kQuotedBytes - 10, 'x') + "..."), std::string::npos);
    EXPECT_NE(written.find(c.length), std::string::npos) << written;
    EXPECT_EQ(written.find(std::string(kQuotedBytes + 1, 'x')), std::string::npos);
    if (!c.asJson) {
      if (c.day) {
        // The end mark follows the text at once, so neither dots nor a length were put in between.
        EXPECT_NE(written.find(atBound + kScheduleEnd + "\n"), std::string::npos);
      }
      continue;
    }
    const nlohmann::json steps = nlohmann::json::parse(written)["tage"]["Mo"]["schritte"];
    ASSERT_EQ(steps.size(), 2u);
    // "laenge" counts the whole line, not the command, and is present only where the text was cut.
    EXPECT_EQ(steps[0]["laenge"], giant.size());
    EXPECT_EQ(steps[0]["text"], giant.substr(0, kQuotedBytes) + "...");
    EXPECT_EQ(steps[1]["text"], atBound);
    EXPECT_FALSE(steps[1].contains("laenge"));
  }
}

// Between the first pass and a day's own pass the schedule may change or
// vanish: the document is still whole and follows its schema.
class ChangingHost : public ScriptedHost {
 public:
  std::optional<std::string> then;  // the schedule from the day's pass on; none: gone
  FileId openForReading(const std::string& name) override {
    // The first open only tries the file, the second is the first pass.
    if (name == "P.PRG" && ++opens_ == 3) {
      if (then)
        files[name] = *then;
      else
        files.erase(name);
    }
    return ScriptedHost::openForReading(name);
  }

 private:
  int opens_ = 0;
};

TEST(Reports, AScheduleChangedBetweenPassesStillGivesAWholeDocument) {
  std::ifstream in(std::string(WOCHLAUF_SOURCE_DIR) + "/man/wochlauf-pruefen.schema.json");
  const SchemaCheck follows(nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {})));
  const struct {
    const char* name;
    std::optional<std::string> then;
  } cases[] = {
      {"more lines", kStopping + "Mo 1 echo c\r\nDi 1 echo d\r\n"},
      {"emptied", ""},
      {"no line end left", "Mo 1 echo a"},
      {"gone", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChangingHost host;
    host.files["P.PRG"] = "Mo 1 echo a\r\nDi 1 echo b\r\n";
    host.then = c.then;
    Request request;
    request.file = "P.PRG";
    request.week = true;
    std::ostringstream out;
    // Through writeJson(), because a vanished schedule throws after the document has begun and
    // abandon() must then close it.
    writeJson(request, host, out);
    const nlohmann::json document = nlohmann::json::parse(out.str());
    EXPECT_EQ(follows(document), "") << out.str();
    // Only the vanished schedule counts as a stop; changed or emptied content is taken as the
    // day's pass finds it.
    EXPECT_EQ(document.contains("abbruch"), !c.then.has_value());
  }
}

}  // namespace
}  // namespace wochlauf::check
