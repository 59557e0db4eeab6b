// How a failed file operation reads. Both hosts word the same failure alike:
// each maps its own error codes onto these reasons and builds the sentence
// here, so a user sees one German text whatever the platform.
#pragma once

#include <string>
#include <string_view>

namespace wochlauf {

// The failures a user meets in practice. Anything rarer keeps the system's
// own words.
enum class FileReason {
  Missing,
  NoPermission,
  ReadOnlyFileSystem,
  ReadOnlyFile,
  DiskFull,
  QuotaExceeded,
  TooLarge,
  IsDirectory,
  NotDirectory,
  LinkLoop,
  IsLink,
  TooManyOpenFiles,
  IoError,
  NotRegularFile,
  InUse,
  Interrupted,
};

std::string_view reasonText(FileReason reason);

enum class FileAction { Open, OpenForWriting, Read, Write, Create, Delete, Close };

// "Die Datei WOCHLAUF.LOG kann nicht beschrieben werden: <reason>". No full
// stop: the run driver adds what became of the run.
std::string fileFailureText(std::string_view name, FileAction action, std::string_view reason);

inline std::string fileFailureText(std::string_view name, FileAction action,
                                   FileReason reason) {
  return fileFailureText(name, action, reasonText(reason));
}

}  // namespace wochlauf
