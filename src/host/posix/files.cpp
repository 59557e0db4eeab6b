#include "host/posix/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/append_position.h"

namespace wochlauf::posix {

namespace {

[[noreturn]] void fail(const std::string& name, const char* what, int error) {
  throw HostFailure("Die Datei " + name + " kann nicht " + what + " werden: " +
                    std::strerror(error));
}

int openRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask as usual

}  // namespace

const std::string& FileTable::nameOf(FileId file) const {
  static const std::string unknown = "(unbekannt)";
  const auto it = open_.find(file);
  return it == open_.end() ? unknown : it->second;
}

FileId FileTable::openForReading(const std::string& name) {
  const int fd = openRetrying(name.c_str(), O_RDONLY);
  if (fd < 0) fail(name, "geoeffnet", errno);
  open_[fd] = name;
  return fd;
}

std::size_t FileTable::read(FileId file, char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t n = ::read(file, buffer, capacity);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) fail(nameOf(file), "gelesen", errno);
  }
}

FileId FileTable::openForAppending(const std::string& name) {
  const int fd = openRetrying(name.c_str(), O_RDWR | O_CREAT, kNewFileMode);
  if (fd < 0) fail(name, "zum Schreiben geoeffnet", errno);
  open_[fd] = name;

  struct stat info{};
  if (fstat(fd, &info) != 0) fail(name, "zum Schreiben geoeffnet", errno);
  const auto length = static_cast<std::uint64_t>(info.st_size);
  const std::uint64_t tailLength = std::min(length, kAppendTailLength);
  std::string tail(static_cast<std::size_t>(tailLength), '\0');
  std::size_t got = 0;
  while (got < tail.size()) {
    const ssize_t n = ::pread(fd, tail.data() + got, tail.size() - got,
                              static_cast<off_t>(length - tailLength + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(name, "gelesen", errno);
    if (n == 0) break;  // shrank meanwhile; what is there is the tail
    got += static_cast<std::size_t>(n);
  }
  tail.resize(got);
  const std::uint64_t position = appendPosition(tail, length - tailLength + got);
  if (::lseek(fd, static_cast<off_t>(position), SEEK_SET) < 0) {
    fail(name, "zum Schreiben geoeffnet", errno);
  }
  return fd;
}

void FileTable::write(FileId file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(file, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(nameOf(file), "beschrieben", errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::uint64_t FileTable::lengthCreatingWhenAbsent(const std::string& name) {
  int fd = openRetrying(name.c_str(), O_RDONLY);
  if (fd < 0 && errno == ENOENT) {
    fd = openRetrying(name.c_str(), O_WRONLY | O_CREAT, kNewFileMode);
    if (fd < 0) fail(name, "angelegt", errno);
  } else if (fd < 0) {
    fail(name, "geoeffnet", errno);
  }
  struct stat info{};
  const int statResult = fstat(fd, &info);
  const int statError = errno;
  ::close(fd);
  if (statResult != 0) fail(name, "geoeffnet", statError);
  return static_cast<std::uint64_t>(info.st_size);
}

void FileTable::remove(const std::string& name) {
  if (::unlink(name.c_str()) != 0) fail(name, "geloescht", errno);
}

void FileTable::close(FileId file) {
  const auto it = open_.find(file);
  if (it == open_.end()) return;
  const std::string name = it->second;
  open_.erase(it);
  // EINTR leaves the descriptor closed on Linux; retrying could close another.
  if (::close(file) != 0 && errno != EINTR) fail(name, "geschlossen", errno);
}

void FileTable::closeAll() noexcept {
  for (const auto& [fd, name] : open_) ::close(fd);
  open_.clear();
}

}  // namespace wochlauf::posix
