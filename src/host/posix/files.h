// The files of the run, by plain name in the current directory.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "host/host_services.h"
#include "host/lock_wait.h"

namespace wochlauf::posix {

// The German reason for `error` (an errno value) from the shared table, the
// system's own text for anything the table does not know.
std::string reasonOf(int error);

// Opens /dev/null onto each of the standard descriptors 0 to 2 that is
// closed. Must run before anything else is opened: a file that got one of
// those numbers would take the keyboard's or the console's place.
void openMissingStandardDescriptors();

// A write beyond the file-size limit (ulimit -f) fails with EFBIG instead of
// killing the process, so the run can cut the line back and say why.
// Commands still start with the signal's usual effect.
void takeFileSizeLimitAsError();

// Hands out file descriptors as FileIds and remembers each file's name for
// the messages of its failures. Every failure throws HostFailure with German
// text that names the file and the reason.
class FileTable {
 public:
  // `interrupted` tells a wait for a lock to give up; `notice` shows a
  // wait that lasts (the error output); `logPatience` is how long a line of
  // the log waits for a lock that another program holds.
  explicit FileTable(std::function<bool()> interrupted = [] { return false; },
                     LockWait::Notice notice = {},
                     std::chrono::seconds logPatience = kLogPatience)
      : interrupted_(std::move(interrupted)),
        notice_(std::move(notice)),
        logPatience_(logPatience) {}
  ~FileTable() { closeAll(); }
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  FileStatus status(const std::string& name);
  // Regular files only; never waits for a FIFO's writer.
  FileId openForReading(const std::string& name);
  std::size_t read(FileId file, char* buffer, std::size_t capacity);
  // The blocks of a file to be read through, the next read while the caller
  // works on one; nullptr when the rest of the file fits one block.
  std::unique_ptr<FileBlocks> readAhead(FileId file, std::size_t blockSize);
  // Read and write access, so the tail can be searched for the ^Z mark;
  // never truncated. A regular file, or a character device such as
  // /dev/null for a log that is not wanted.
  FileId openForAppending(const std::string& name);
  // One line under the log's line lock (files.cpp): at the end of the file
  // (the first write of the file at appendPosition(), after a line end when
  // the file ends inside a line), and cut back to where it began when it
  // cannot be written whole. A lock held longer than the patience fails
  // the write ("in use").
  void write(FileId file, std::string_view bytes);
  void remove(const std::string& name);
  void close(FileId file);
  // Also releases the scratch file. Never throws.
  void closeAll() noexcept;

  bool claimScratch(const std::string& name);
  // Removes the scratch file. The descriptor of a removed one stays open
  // until closeReleasedScratch (or closeAll).
  void releaseScratch();
  void closeReleasedScratch() noexcept;

 private:
  struct OpenFile {
    std::string name;
    bool regular = true;
    bool firstWrite = true;
  };
  const std::string& nameOf(FileId file) const;
  void lock(int fd, const std::string& name);
  void writeAt(int fd, OpenFile& open, std::string_view bytes);

  // Sleeps `pause`, or less when a signal comes; false when the wait is to
  // end because of an interruption request.
  bool pauseUnlessInterrupted(std::chrono::milliseconds pause);

  std::function<bool()> interrupted_;
  LockWait::Notice notice_;
  std::chrono::seconds logPatience_;
  std::map<FileId, OpenFile> open_;
  struct Scratch {
    int fd = -1;
    std::string name;
    dev_t device = 0;
    ino_t inode = 0;
  } scratch_;
  int released_ = -1;  // the removed scratch file's descriptor
};

}  // namespace wochlauf::posix
