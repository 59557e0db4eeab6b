/*
 * Enters directories and opens files by handing the whole name to the system first, and falls back
 * to walk() only for an absolute path refused with ENAMETOOLONG. The walk opens each component
 * relative to the directory before it, so no single call sees the full name.
 */
#include "host/posix/long_path.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace wochlauf::posix {

namespace {

#ifdef O_PATH
// Searching a directory needs no read permission, as with chdir.
constexpr int kStep = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kStep = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// The directory `path` up to `end` (an absolute path), opened by walking it
// from the root; -1 with errno set.
int walk(const std::string& path, std::size_t end) {
  int at = ::open("/", kStep);
  std::size_t from = 1;
  while (at >= 0 && from < end) {
    std::size_t slash = path.find('/', from);
    if (slash == std::string::npos || slash > end) slash = end;
    // Adjacent slashes leave an empty component, which is skipped: "/a//b" opens "a", then "b".
    if (slash > from) {
      const int next = ::openat(at, path.substr(from, slash - from).c_str(), kStep);
      // close may change errno, so the result of openat is kept across it.
      const int error = errno;
      ::close(at);
      errno = error;
      at = next;
    }
    from = slash + 1;
  }
  return at;
}

}  // namespace

int enterDirectory(const std::string& path) {
  if (::chdir(path.c_str()) == 0) return 0;
  if (errno != ENAMETOOLONG || path.empty() || path.front() != '/') return errno;
  const int fd = walk(path, path.size());
  if (fd < 0) return errno;
  const int error = ::fchdir(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

int openLongPath(const std::string& path, int flags, mode_t mode) {
  const int fd = ::open(path.c_str(), flags, mode);
  if (fd >= 0 || errno != ENAMETOOLONG || path.empty() || path.front() != '/') return fd;
  // For a file directly below the root the slash is at 0, and walk() returns the root itself.
  const std::size_t slash = path.rfind('/');
  const int directory = walk(path, slash);
  if (directory < 0) return -1;
  const int opened = ::openat(directory, path.c_str() + slash + 1, flags, mode);
  const int error = errno;
  ::close(directory);
  errno = error;
  return opened;
}

}  // namespace wochlauf::posix
