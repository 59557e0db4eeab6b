#include "check/report.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "check/console_text.h"
#include "support/scripted_host.h"

namespace wochlauf::check {
namespace {

using testing::ScriptedHost;

// Keeps what the report had written each time bytes are read, so a test sees
// what went out while the files were still being read.
class WatchedHost : public ScriptedHost {
 public:
  explicit WatchedHost(const std::ostringstream& out) : out_(out) {}
  std::vector<std::string> seen;
  std::size_t readBytes(FileId file, char* buffer, std::size_t capacity) override {
    seen.push_back(out_.str());
    return ScriptedHost::readBytes(file, buffer, capacity);
  }

 private:
  const std::ostringstream& out_;
};

const std::string kStopping = "Mo 1 echo a\r\nMo 3601 echo b\r\n";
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
  EXPECT_EQ(out.str().compare(0, whileReading.size(), whileReading), 0);

  const nlohmann::json document = nlohmann::json::parse(out.str());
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
    request.logName = "FEHLT.LOG";
    const auto report = asJson ? jsonReport(request, out) : textReport(request, out);
    EXPECT_THROW(gather(request, host, *report), HostFailure);
    EXPECT_EQ(out.str(), "");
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
  std::string operator()(const nlohmann::json& value) const { return check(value, root_, "$"); }

 private:
  static bool hasType(const nlohmann::json& value, const std::string& type) {
    if (type == "object") return value.is_object();
    if (type == "array") return value.is_array();
    if (type == "string") return value.is_string();
    if (type == "integer") return value.is_number_integer();
    if (type == "number") return value.is_number();
    if (type == "boolean") return value.is_boolean();
    return type == "null" && value.is_null();
  }

  std::string check(const nlohmann::json& value, const nlohmann::json& schema,
                    const std::string& at) const {
    if (schema.contains("$ref")) {
      const std::string ref = schema["$ref"];
      return check(value, root_["$defs"][ref.substr(std::string("#/$defs/").size())], at);
    }
    if (schema.contains("not") && check(value, schema["not"], at).empty())
      return at + ": matches what it must not";
    if (schema.contains("if")) {
      const char* branch = check(value, schema["if"], at).empty() ? "then" : "else";
      if (schema.contains(branch))
        if (auto e = check(value, schema[branch], at); !e.empty()) return e;
    }
    if (schema.contains("oneOf")) {
      int matches = 0;
      for (const auto& option : schema["oneOf"]) matches += check(value, option, at).empty();
      return matches == 1 ? "" : at + ": not exactly one of oneOf";
    }
    if (schema.contains("type")) {
      bool any = false;
      for (const auto& type : schema["type"].is_array() ? schema["type"]
                                                         : nlohmann::json::array({schema["type"]}))
        any = any || hasType(value, type);
      if (!any) return at + ": not of type " + schema["type"].dump();
    }
    if (schema.contains("enum") && std::find(schema["enum"].begin(), schema["enum"].end(),
                                             value) == schema["enum"].end())
      return at + ": not in enum";
    if (schema.contains("const") && value != schema["const"]) return at + ": not the const";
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

TEST(Reports, TheJsonDocumentFollowsItsSchema) {
  std::ifstream in(std::string(WOCHLAUF_SOURCE_DIR) + "/man/wochlauf-pruefen.schema.json");
  const SchemaCheck follows(nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {})));
  // The schema's checker refuses what it should.
  EXPECT_NE(follows(nlohmann::json::object()), "");
  EXPECT_NE(follows({{"befunde", nlohmann::json::array()}, {"abbruch", "x"}}), "");
  EXPECT_NE(follows({{"befunde", nlohmann::json::array()}, {"datei", "P"}, {"eintragszeilen", 0},
                     {"tage", nlohmann::json::object()}, {"zeilen", 0}, {"neu", 1},
                     {"zusammenfassung", {{"fehler", 0}, {"warnungen", 0}, {"hinweise", 0}}}}),
            "");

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
  jsonReport(Request{}, out)->abandon("--tag=: der Wert fehlt", std::nullopt);
  const nlohmann::json document = nlohmann::json::parse(out.str());
  EXPECT_EQ(follows(document), "") << out.str();
  EXPECT_TRUE(document["abbruch_datei"].is_null()) << out.str();
  EXPECT_EQ(document["abbruch"], "--tag=: der Wert fehlt");
}

}  // namespace
}  // namespace wochlauf::check
