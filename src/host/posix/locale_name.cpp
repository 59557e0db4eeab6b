#include "host/posix/locale_name.h"

#include <string>

#include "host/ascii.h"

namespace wochlauf::posix {

namespace {

// Codesets compare as the C library compares them: case and the marks
// between the parts ("UTF-8", "utf8", "Utf_8") do not count.
std::string normalisedCodeset(std::string_view codeset) {
  std::string name;
  for (const char c : codeset) {
    if (c != '-' && c != '_') name.push_back(toLowerAscii(c));
  }
  return name;
}

}  // namespace

std::string_view ctypeLocaleName(const char* lcAll, const char* lcCtype, const char* lang) {
  for (const char* name : {lcAll, lcCtype, lang}) {
    if (name != nullptr && *name != '\0') return name;
  }
  return {};
}

std::optional<bool> utf8ByLocaleName(std::string_view name) {
  if (name.empty() || name == "C" || name == "POSIX") return false;
  if (name.find('/') != std::string_view::npos) return std::nullopt;
  const auto dot = name.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string_view codeset = name.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  // Only UTF-8 is taken at its word; any other codeset the library may map
  // to another one, and a non-UTF-8 console is the library's to confirm.
  if (normalisedCodeset(codeset) == "utf8") return true;
  return std::nullopt;
}

bool codesetIsUtf8(std::string_view codeset) { return normalisedCodeset(codeset) == "utf8"; }

}  // namespace wochlauf::posix
