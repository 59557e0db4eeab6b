/*
 * Builds the German wording of a failed file operation from parts. reasonText gives the fixed
 * phrase for a known reason and systemError makes one from a bare code; either result can be
 * passed to fileFailureText, which sets it behind the file name and the action. No state is kept,
 * so the calls need no order beyond having the reason first.
 */
#include "host/file_failure.h"

namespace wochlauf {

// The views point at string literals, so they stay valid for the whole program. The switch has no
// default, which lets a compiler that checks enum switches warn when a new reason has no text.
std::string_view reasonText(FileReason reason) {
  // ASCII only: the error output is shown in whatever character set the
  // console has, and these texts never pass through ownText.
  switch (reason) {
    case FileReason::Missing: return "Datei oder Verzeichnis nicht vorhanden";
    case FileReason::NoPermission: return "Keine Berechtigung";
    case FileReason::ReadOnlyFileSystem: return "Das Dateisystem ist schreibgeschuetzt";
    case FileReason::ReadOnlyFile: return "Die Datei ist schreibgeschuetzt";
    case FileReason::DiskFull: return "Kein Platz mehr auf dem Datentraeger";
    case FileReason::QuotaExceeded: return "Das Speicherkontingent ist erschoepft";
    case FileReason::TooLarge: return "Die Datei hat ihre Groessengrenze erreicht";
    case FileReason::IsDirectory: return "Das ist ein Verzeichnis";
    case FileReason::NotDirectory: return "Ein Teil des Pfades ist kein Verzeichnis";
    case FileReason::LinkLoop: return "Zu viele symbolische Verknuepfungen (Schleife)";
    case FileReason::IsLink: return "Das ist eine symbolische Verknuepfung";
    case FileReason::TooManyOpenFiles: return "Zu viele offene Dateien";
    case FileReason::IoError: return "Ein-/Ausgabefehler";
    case FileReason::NotRegularFile: return "Das ist keine gewoehnliche Datei";
    case FileReason::InUse: return "Die Datei wird von einem anderen Prozess benutzt";
    case FileReason::Interrupted: return "Unterbrochen";
    case FileReason::NameTooLong: return "Der Name oder Pfad ist zu lang";
    case FileReason::BadName: return "Der Name ist ungueltig";
    case FileReason::AlreadyExists: return "Die Datei ist schon vorhanden";
    case FileReason::NotEmpty: return "Das Verzeichnis ist nicht leer";
    case FileReason::OutOfMemory: return "Nicht genug Speicher";
    case FileReason::NetworkFailure: return "Die Verbindung zum Netzlaufwerk ist gestoert";
    case FileReason::NoLocks: return "Keine Sperren moeglich";
    case FileReason::NotSupported: return "Vom Dateisystem nicht unterstuetzt";
    case FileReason::TooLargeToHandle: return "Die Datei ist zu gross fuer dieses Programm";
    case FileReason::NotReady: return "Das Laufwerk ist nicht bereit";
    case FileReason::CrossDevice: return "Das geht nicht ueber Laufwerksgrenzen";
    case FileReason::TooManyLinks: return "Zu viele Verweise auf die Datei";
    case FileReason::NotExecutable: return "Das ist kein ausfuehrbares Programm";
    case FileReason::ArgumentsTooLong: return "Die Aufrufzeile ist zu lang";
    case FileReason::InvalidArgument: return "Ungueltige Angabe";
    case FileReason::InternalError: return "Interner Fehler";
  }
  // Reached only for a value without a case above. The test looks for this very text to find a
  // reason that was left without wording, so no case may return it.
  return "Unbekannter Fehler";
}

// Code 5 with an empty system text gives just "Systemfehler 5", without empty parentheses. The
// system's words go in unchanged, so they are the one part here that may be neither German nor
// ASCII.
std::string systemError(long code, std::string_view systemText) {
  std::string text = "Systemfehler " + std::to_string(code);
  if (!systemText.empty()) {
    text += " (";
    text += systemText;
    text += ")";
  }
  return text;
}

// Name and reason are copied into the result, so a temporary string from systemError may be passed
// directly as the reason.
std::string fileFailureText(std::string_view name, FileAction action, std::string_view reason) {
  // The starting value keeps the sentence whole even for an action value outside the enumeration.
  std::string_view done = "geoeffnet";
  switch (action) {
    case FileAction::Open: done = "geoeffnet"; break;
    case FileAction::OpenForWriting: done = "zum Schreiben geoeffnet"; break;
    case FileAction::Read: done = "gelesen"; break;
    case FileAction::Write: done = "beschrieben"; break;
    case FileAction::Create: done = "angelegt"; break;
    case FileAction::Delete: done = "geloescht"; break;
    case FileAction::Close: done = "geschlossen"; break;
  }
  // The participle stands between "nicht" and "werden", so a longer phrase such as "zum Schreiben
  // geoeffnet" fits the same slot.
  std::string text = "Die Datei ";
  text += name;
  text += " kann nicht ";
  text += done;
  text += " werden: ";
  text += reason;
  return text;
}

}  // namespace wochlauf
