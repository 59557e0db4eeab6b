#include "check/finding_kinds.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

namespace wochlauf::check {
namespace {

std::string sourceFile(const std::string& path) {
  std::ifstream in(std::string(WOCHLAUF_SOURCE_DIR) + "/" + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::set<std::string> kListed(kFindingKinds.begin(), kFindingKinds.end());

// The manual's table of kinds, a row per kind: "nur\-lf<TAB>Fehler<TAB>T{".
// Each row must also say what the run does, its fourth column.
TEST(FindingKinds, EachHasItsRowInTheManualsTable) {
  const std::string page = sourceFile("man/wochlauf-pruefen.1");
  const std::size_t section = page.find("\n.SH BEFUNDE\n");
  ASSERT_NE(section, std::string::npos);
  const std::size_t from = page.find("\n.TS\n", section);
  const std::size_t to = page.find("\n.TE\n", from);
  ASSERT_LT(to, page.find("\n.SH ", section + 1));
  const std::string table = page.substr(from, to - from);

  const std::regex row(R"(\n([a-z\\-]+)\t(Fehler|Warnung|Hinweis)\tT\{\n[^\n]+(\n[^\n]+)*?\nT\}\tT\{\n[^\n]+)");
  std::set<std::string> rows;
  for (auto it = std::sregex_iterator(table.begin(), table.end(), row); it != std::sregex_iterator();
       ++it) {
    const std::string kind = std::regex_replace((*it)[1].str(), std::regex(R"(\\-)"), "-");
    EXPECT_TRUE(rows.insert(kind).second) << "twice: " << kind;
  }
  EXPECT_EQ(rows, kListed);
}

// The schema knows every kind a finding can have, and the missed day's.
TEST(FindingKinds, TheSchemaListsThemAll) {
  const nlohmann::json schema = nlohmann::json::parse(sourceFile("man/wochlauf-pruefen.schema.json"));
  std::set<std::string> named;
  for (const auto& kind : schema["$defs"]["finding"]["properties"]["art"]["enum"])
    named.insert(kind.get<std::string>());
  named.insert(schema["$defs"]["missed"]["properties"]["art"]["const"].get<std::string>());
  EXPECT_EQ(named, kListed);
}

}  // namespace
}  // namespace wochlauf::check
