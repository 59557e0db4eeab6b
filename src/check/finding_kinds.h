// The kinds of finding the checker gives, and their levels, by the stable
// names that scripts and the manual page know them by. The list is the only
// place a kind is made: a finding of a kind missing here does not compile.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace wochlauf::check {

inline constexpr std::array<std::string_view, 25> kFindingKinds = {
    // the file as a whole
    "rechte", "datei-leer", "keine-eintraege", "nur-lf", "ende-zeichen", "nul", "bom",
    // the fields of an entry line
    "kein-feld", "tab", "kein-tag", "bereich", "wort", "aus", "zahl", "stopp", "nie-erreicht",
    // the start of its command
    "zu-lang", "leer", "bat-gross", "plus-ohne-pfad", "kodierung",
    // this machine
    "laufwerk-fehlt", "verzeichnis-fehlt", "programm-fehlt",
    // the run log
    "tag-versaeumt"};

class FindingKind {
 public:
  // Not explicit: a kind is written as its name where the finding is made.
  consteval FindingKind(const char* name) : name_(name) {
    bool listed = false;
    for (const std::string_view kind : kFindingKinds) listed = listed || kind == name_;
    if (!listed) throw "a finding kind that kFindingKinds does not list";
  }
  constexpr std::string_view name() const { return name_; }

 private:
  std::string_view name_;
};

// How much a finding weighs: its word in the report and, in lower case, the
// stable one that JSON and the metrics carry.
enum class Level { Error, Warning, Note };

namespace level_words {
// Indexed by Level: the report's word, then the stable key.
inline constexpr const char* kWords[][2] = {
    {"Fehler", "fehler"}, {"Warnung", "warnung"}, {"Hinweis", "hinweis"}};
}  // namespace level_words

inline std::string levelText(Level level) {
  return level_words::kWords[static_cast<std::size_t>(level)][0];
}
inline std::string levelKey(Level level) {
  return level_words::kWords[static_cast<std::size_t>(level)][1];
}

}  // namespace wochlauf::check
