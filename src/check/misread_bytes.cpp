#include "check/misread_bytes.h"

#include <algorithm>
#include <cstdio>

#include "check/text.h"
#include "host/code_page.h"

namespace wochlauf::check {
namespace {

// A letter of code page 1252 that an OEM code page shows as something
// else. The bytes of the German letters in code page 850 and 437 (0x81
// "ü" ... 0xE1 "ß") are left out: they are what a sound file holds.
bool ansiLetter(unsigned char c) { return c >= 0xC0 && c != 0xD7 && c != 0xF7 && c != 0xE1; }

// Up to three bytes of `text` that `odd` picks, in hex: "E4, F6".
template <typename Odd>
std::string oddBytes(std::string_view text, Odd odd) {
  std::string out;
  int shown = 0;
  for (std::size_t at = 0; at < text.size() && shown < 3;) {
    const std::size_t length = odd(text.substr(at));
    if (length == 0) {
      ++at;
      continue;
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(text[at]));
    out += (shown++ == 0 ? "" : ", ") + std::string(hex);
    at += length;
  }
  return out;
}

// The bytes that are no UTF-8 written as "<E4>", so that the finding itself
// shows right on a UTF-8 terminal.
std::string markedNonUtf8(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const std::size_t length = utf8SequenceAt(text);
    if (length > 0) {
      out += visible(text.substr(0, length));
      text.remove_prefix(length);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", static_cast<unsigned char>(text[0]));
      out += hex;
      text.remove_prefix(1);
    }
  }
  return out;
}

}  // namespace

// The encoding the interpreter reads.
const char* bomAdvice(ScheduleEncoding encoding) {
  if (encoding == ScheduleEncoding::OemCodePage)
    return ". Die Datei ohne Kennung in der Kodierung \"MS-DOS\" (OEM 850) speichern; "
           "\"ANSI\" ist Codepage 1252, die der Kommandointerpreter ebenso falsch liest.";
  return ". Die Datei als UTF-8 ohne Kennung (ohne BOM) speichern.";
}


std::string misreadText(ScheduleEncoding encoding, std::string_view command,
                        const std::string& fileName) {
  // Plain ASCII reads alike in every encoding: most commands end here.
  if (std::all_of(command.begin(), command.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return {};
  const char* const oemRemedy =
      ". Abhilfe: die Datei in der Kodierung \"MS-DOS\" (OEM 850) speichern, oder den Lauf "
      "in einer Konsole nach ";
  switch (encoding) {
    case ScheduleEncoding::OemCodePage:
      if (holdsUtf8Sequence(command))
        return "Kommando mit UTF-8-Zeichen (Bytes " +
               oddBytes(command,
                        [](std::string_view at) {
                          return static_cast<unsigned char>(at[0]) >= 0x80 ? utf8SequenceAt(at)
                                                                           : 0;
                        }) +
               "): der Kommandointerpreter liest die Datei in der OEM-Codepage und bekommt " +
               quoted(command) + oemRemedy + "\"chcp 65001\" starten.";
      if (std::any_of(command.begin(), command.end(),
                      [](char c) { return ansiLetter(static_cast<unsigned char>(c)); }))
        return "Kommando mit Zeichen der ANSI-Codepage 1252 (Bytes " +
               oddBytes(command,
                        [](std::string_view at) -> std::size_t {
                          return ansiLetter(static_cast<unsigned char>(at[0])) ? 1 : 0;
                        }) +
               "; im Windows-Editor \"ANSI\"): der Kommandointerpreter liest die Datei in der "
               "OEM-Codepage und bekommt " +
               quoted(command) + oemRemedy + "\"chcp 1252\" starten.";
      return {};
    case ScheduleEncoding::Utf8:
      if (isValidUtf8(command)) return {};
      return "Kommando mit Bytes, die kein UTF-8 sind: \"" + asScheduleBytes(markedNonUtf8(command)) +
             "\". Die Shell bekommt sie unver\x84ndert: ein Name damit ist ein anderer als der "
             "gleich aussehende in UTF-8, und das Terminal zeigt Ersatzzeichen. Die Datei kommt "
             "wohl von DOS oder Windows; umwandeln: iconv -f CP850 -t UTF-8 " +
             shown(fileName) + " > " + shown(fileName) + ".neu, dann umbenennen.";
    case ScheduleEncoding::Bytes:
      break;
  }
  return {};
}

}  // namespace wochlauf::check
