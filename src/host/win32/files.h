// The files of the run on Windows, by plain name in the current directory.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "host/file_failure.h"
#include "host/host_services.h"
#include "host/lock_wait.h"

namespace wochlauf::win32 {

// The German reason for `error` (GetLastError) from the shared table, the
// system's own words for anything the table does not know.
std::string reasonOf(unsigned long error);

// Puts NUL in place of each standard handle the process was started
// without, so that commands and the console code find a handle to use.
void openMissingStandardHandles();

// Hands out FileIds for handles and remembers each file's name for the
// messages of its failures. Every failure throws HostFailure with German
// text that names the file and the reason.
class FileTable {
 public:
  // `scratchPatience`: how long a scratch file that a live run holds is
  // waited for; `logPatience`: how long the log is, when another program
  // holds it open without sharing it for writing or holds a line's lock.
  // `notice` shows a wait that lasts (the error output); `interrupted` ends
  // a wait early.
  explicit FileTable(std::chrono::seconds scratchPatience = kScratchPatience,
                     LockWait::Notice notice = {},
                     std::chrono::seconds logPatience = kLogPatience,
                     std::function<bool()> interrupted = [] { return false; })
      : scratchPatience_(scratchPatience),
        logPatience_(logPatience),
        notice_(std::move(notice)),
        interrupted_(std::move(interrupted)) {}
  ~FileTable() { closeAll(); }
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  FileStatus status(const std::string& name);
  FileId openForReading(const std::string& name);
  std::size_t read(FileId file, char* buffer, std::size_t capacity);
  // Shared for reading and writing, so that another run can append too.
  FileId openForAppending(const std::string& name);
  // One line under LockFileEx: at the end of the file (the first write of
  // the file at appendPosition(), after a line end when the file ends
  // inside a line), and cut back to where it began when it cannot be
  // written whole.
  void write(FileId file, std::string_view bytes);
  void remove(const std::string& name);
  void close(FileId file);
  // Also releases the scratch file. Never throws.
  void closeAll() noexcept;

  // The scratch file is held open for reading from its CREATE_NEW to its
  // deletion: another run's exclusive open fails as long as that handle
  // lives, which tells a live file from one an ended run left behind.
  bool claimScratch(const std::string& name);
  void releaseScratch();

 private:
  struct OpenFile {
    HANDLE handle;
    std::string name;
    bool firstWrite = true;
  };
  OpenFile& find(FileId file);
  // False, with the file as it was, when another process's lock on the
  // log's bytes stood in the way.
  bool writeAt(OpenFile& open, std::string_view bytes);
  // One more round of a wait for `name`: sleeps, or throws HostFailure
  // (action, "in use" or "interrupted") when the wait is over.
  void waitOnce(std::optional<LockWait>& wait, const std::string& name, FileAction action,
                std::chrono::seconds patience);

  std::chrono::seconds scratchPatience_;
  std::chrono::seconds logPatience_;
  LockWait::Notice notice_;
  std::function<bool()> interrupted_;
  std::map<FileId, OpenFile> files_;
  FileId nextId_ = 1;
  HANDLE scratch_ = INVALID_HANDLE_VALUE;
  std::string scratchName_;
};

}  // namespace wochlauf::win32
