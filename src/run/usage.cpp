/*
 * Prints the help text and the version line by line through the host: a fixed table in code page
 * 437 comes first, then lines put together from the values in build_info.
 */
#include "run/usage.h"

#include "build_info.h"

namespace wochlauf {
namespace {

// Code page 437, as every text of the tool: \x81 is "ü", \x84 "ä", \x94 "ö".
constexpr const char* kUsage[] = {
    "WOCHLAUF - Programme nach Wochentag starten.",
    "",
    "Aufruf: wochlauf [/p]",
    "",
    "Liest WOCHLAUF.PRG im aktuellen Verzeichnis und startet jede Zeile, die den",
    "heutigen Wochentag nennt, \x81" "ber den Kommandointerpreter; danach wartet es die",
    "Sekunden der Zeile (eine Taste: sofort weiter, a: Lauf abbrechen).",
    "",
    "WOCHLAUF.PRG, eine Zeile je Eintrag, Zeilenende CR LF:",
    "  Tage Wartezeit Kommando    z.B.  MoDiMiDoFr  5  c:\\batch\\backup.bat",
    "  Tage: Mo Di Mi Do Fr Sa So, beliebig aneinander (MoDiMiDoFr, Mo,Fr)",
    "  Wartezeit: Sekunden nach dem Start; 0 schaltet ab, \x81" "ber 3600 h\x84" "lt an",
    "  Kommando: der Rest der Zeile; + davor: im eigenen Verzeichnis starten",
    "  Zeilen mit ; am Anfang sind Kommentare.",
    "",
    "  /p          vor jedem Eintrag fragen: starten (p), \x81" "bergehen (u),",
    "              abbrechen (a); -p ebenso",
    "  /?, --help  diese Hilfe          --version  die Version",
    "",
    "Jeder Lauf h\x84" "ngt seine Schritte an WOCHLAUF.LOG im selben Verzeichnis an.",
    "Einen Plan vorab pr\x81" "fen und jeden Wochentag ansehen: wochlauf-pruefen",
};

}  // namespace

void writeUsage(HostServices& host) {
  // Each table line goes through ownText, which yields the bytes the console needs: the \x81 of
  // the table arrives as \xC3\xBC on a UTF-8 console. The lines built below skip this step, as
  // their own labels are plain ASCII.
  for (const char* line : kUsage) host.writeLine(host.ownText(line));
  // An empty kManPages drops the line. Only the first character is looked at, so the value must be
  // a string, never null.
  if (*build_info::kManPages != '\0')
    host.writeLine(std::string("Handbuch: ") + build_info::kManPages);
  // Banner line 3 names the same place.
  host.writeLine(std::string("Anleitung: ") + build_info::kWebAddress);
}

void writeVersion(HostServices& host, const std::string& version) {
  host.writeLine("wochlauf " + version);
  const std::string source = build_info::kSourceVersion;
  // With an empty source state the output stays at one line, without a bare "Quellstand" label.
  if (!source.empty()) host.writeLine("Quellstand " + source);
}

}  // namespace wochlauf
