// How a failed file operation reads. Both hosts word the same failure alike:
// each maps its own error codes onto these reasons and builds the sentence
// here, so a user sees one German text whatever the platform.
#pragma once

#include <string>
#include <string_view>

namespace wochlauf {

// Every failure the file and directory operations of the hosts report. A
// code that no host maps here still gets a German sentence (systemError).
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
  NameTooLong,
  BadName,
  AlreadyExists,
  NotEmpty,
  OutOfMemory,
  NetworkFailure,
  NoLocks,
  NotSupported,
  TooLargeToHandle,
  NotReady,
  CrossDevice,
  TooManyLinks,
  NotExecutable,
  ArgumentsTooLong,
  InvalidArgument,
  InternalError,
};

// The last reason: tests walk the enumeration up to it.
inline constexpr FileReason kLastFileReason = FileReason::InternalError;

std::string_view reasonText(FileReason reason);

// A code that has no reason of its own: "Systemfehler 116 (Stale file
// handle)", the system's words kept for whoever looks it up.
std::string systemError(long code, std::string_view systemText);

enum class FileAction { Open, OpenForWriting, Read, Write, Create, Delete, Close };

// "Die Datei WOCHLAUF.LOG kann nicht beschrieben werden: <reason>". No full
// stop: the run driver adds what became of the run.
std::string fileFailureText(std::string_view name, FileAction action, std::string_view reason);

inline std::string fileFailureText(std::string_view name, FileAction action,
                                   FileReason reason) {
  return fileFailureText(name, action, reasonText(reason));
}

}  // namespace wochlauf
