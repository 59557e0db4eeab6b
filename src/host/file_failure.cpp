#include "host/file_failure.h"

namespace wochlauf {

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
  }
  return "Unbekannter Fehler";
}

std::string fileFailureText(std::string_view name, FileAction action, std::string_view reason) {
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
  std::string text = "Die Datei ";
  text += name;
  text += " kann nicht ";
  text += done;
  text += " werden: ";
  text += reason;
  return text;
}

}  // namespace wochlauf
