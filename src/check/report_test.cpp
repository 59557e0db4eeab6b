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
