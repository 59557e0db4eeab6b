// The files of the run, by plain name in the current directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "host/host_services.h"

namespace wochlauf::posix {

// Hands out file descriptors as FileIds and remembers each file's name for
// the messages of its failures. Every failure throws HostFailure with German
// text that names the file and the system's reason.
class FileTable {
 public:
  FileTable() = default;
  ~FileTable() { closeAll(); }
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  FileId openForReading(const std::string& name);
  std::size_t read(FileId file, char* buffer, std::size_t capacity);
  // Read and write access, so the tail can be searched for the ^Z mark; never
  // truncated, positioned by appendPosition().
  FileId openForAppending(const std::string& name);
  // One write() of the whole text where the kernel allows it: a line is in
  // the file, or the call throws.
  void write(FileId file, std::string_view bytes);
  // Opens an existing file read-only, so a write-protected schedule works;
  // only a missing one is created.
  std::uint64_t lengthCreatingWhenAbsent(const std::string& name);
  void remove(const std::string& name);
  void close(FileId file);
  void closeAll() noexcept;

 private:
  const std::string& nameOf(FileId file) const;
  std::map<FileId, std::string> open_;
};

}  // namespace wochlauf::posix
