#include "host/posix/files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "host/append_position.h"
#include "host/file_failure.h"
#include "host/posix/read_ahead.h"
#include "host/posix/terminal.h"

namespace wochlauf::posix {

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask as usual

// The lock of a log line is one byte far beyond any real length. Every run
// locks that byte for each line it writes, so the lines of runs started
// together never mix. Where the system has locks of the open file
// description (Linux) the lock is one of those: they do not meet flock(2),
// which a wrapper such as `flock WOCHLAUF.LOG wochlauf` takes on the whole
// file to keep runs apart, and a line lock that waited for it would wait for
// its own wrapper. Elsewhere a process lock does the same; the log is the
// only file of its name the run opens, so no other close can drop it. A
// program that locks the whole file with fcntl() or lockf() is waited for.
#ifdef F_OFD_SETLK
constexpr int kTryLock = F_OFD_SETLK;
#else
constexpr int kTryLock = F_SETLK;
#endif
constexpr off_t kLockByte = off_t{1} << 62;

enum class LockTry { Taken, Held, Unsupported };

LockTry tryLineLock(int fd, short type) {
  struct flock range{};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = kLockByte;
  range.l_len = 1;
  for (;;) {
    if (fcntl(fd, kTryLock, &range) == 0) return LockTry::Taken;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return LockTry::Held;
    // A file system without locks: the line goes out unlocked, as one write.
    return LockTry::Unsupported;
  }
}

[[noreturn]] void fail(const std::string& name, FileAction action, int error) {
  throw HostFailure(fileFailureText(name, action, reasonOf(error)));
}

[[noreturn]] void fail(const std::string& name, FileAction action, FileReason reason) {
  throw HostFailure(fileFailureText(name, action, reason));
}

// O_NONBLOCK always: an open never waits for the other end of a FIFO.
int openRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC | O_NONBLOCK, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Opens `name` and refuses anything but a regular file (and, with
// `deviceToo`, a character device); the descriptor then blocks as usual.
int openChecked(const std::string& name, int flags, FileAction action, bool deviceToo,
                bool& regular) {
  const int fd = openRetrying(name.c_str(), flags, kNewFileMode);
  if (fd < 0) fail(name, action, errno);
  struct stat info{};
  if (fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    fail(name, action, error);
  }
  regular = S_ISREG(info.st_mode);
  if (!regular && !(deviceToo && S_ISCHR(info.st_mode))) {
    ::close(fd);
    fail(name, action, S_ISDIR(info.st_mode) ? FileReason::IsDirectory
                                             : FileReason::NotRegularFile);
  }
  // O_NONBLOCK (against a FIFO's open) means nothing for a regular file.
  if (!regular) {
    const int status = fcntl(fd, F_GETFL);
    if (status != -1) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  }
  return fd;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file open as `fd` is still the one under `name`; `open` gets what
// fstat says of it.
bool stillNamed(int fd, const std::string& name, struct stat& open) {
  struct stat named{};
  return fstat(fd, &open) == 0 && lstat(name.c_str(), &named) == 0 && sameFile(open, named);
}

bool stillNamed(int fd, const std::string& name) {
  struct stat open{};
  return stillNamed(fd, name, open);
}

enum class Standing { Gone, Busy, Foreign };

// What stands under the scratch file's name when it could not be created. A
// regular file nobody holds a lock on was left by a run that ended; it is
// removed. Locking before looking at the name again closes the gap between a
// live run's create and its lock: whoever removes the file holds its lock.
Standing removeIfStale(const std::string& name) {
  const int fd = openRetrying(name.c_str(), O_RDONLY | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT ? Standing::Gone : Standing::Foreign;
  struct stat info{};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return Standing::Foreign;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? Standing::Busy : Standing::Foreign;
  }
  if (stillNamed(fd, name)) ::unlink(name.c_str());
  ::close(fd);
  return Standing::Gone;
}

void onFileSizeLimit(int) {}

// The reason of each code. A table, not a switch: some codes are one number
// on one system and two on another (EAGAIN and EWOULDBLOCK, ENOTSUP and
// EOPNOTSUPP).
const struct {
  int code;
  FileReason reason;
} kReasons[] = {
    {ENOENT, FileReason::Missing},
    {EACCES, FileReason::NoPermission},
    {EPERM, FileReason::NoPermission},
    {EROFS, FileReason::ReadOnlyFileSystem},
    {ENOSPC, FileReason::DiskFull},
    {EDQUOT, FileReason::QuotaExceeded},
    {EFBIG, FileReason::TooLarge},
    {EISDIR, FileReason::IsDirectory},
    {ENOTDIR, FileReason::NotDirectory},
    {ELOOP, FileReason::LinkLoop},
    {EMFILE, FileReason::TooManyOpenFiles},
    {ENFILE, FileReason::TooManyOpenFiles},
    {EIO, FileReason::IoError},
    {EPIPE, FileReason::IoError},
    {ENXIO, FileReason::NotRegularFile},
    {ENODEV, FileReason::NotRegularFile},
    {EBUSY, FileReason::InUse},
    {ETXTBSY, FileReason::InUse},
    {EAGAIN, FileReason::InUse},
    {EWOULDBLOCK, FileReason::InUse},
    {EDEADLK, FileReason::InUse},
    {EINTR, FileReason::Interrupted},
    {ENAMETOOLONG, FileReason::NameTooLong},
    {EILSEQ, FileReason::BadName},
    {EEXIST, FileReason::AlreadyExists},
    {ENOTEMPTY, FileReason::NotEmpty},
    {ENOMEM, FileReason::OutOfMemory},
    {ESTALE, FileReason::NetworkFailure},
    {ENOLINK, FileReason::NetworkFailure},
    {ETIMEDOUT, FileReason::NetworkFailure},
    {ENETDOWN, FileReason::NetworkFailure},
    {ENETUNREACH, FileReason::NetworkFailure},
    {ECONNRESET, FileReason::NetworkFailure},
    {EHOSTUNREACH, FileReason::NetworkFailure},
    {ENOLCK, FileReason::NoLocks},
    {ENOTSUP, FileReason::NotSupported},
    {EOPNOTSUPP, FileReason::NotSupported},
    {ENOSYS, FileReason::NotSupported},
    {EOVERFLOW, FileReason::TooLargeToHandle},
    {EXDEV, FileReason::CrossDevice},
    {EMLINK, FileReason::TooManyLinks},
    {ENOEXEC, FileReason::NotExecutable},
    {E2BIG, FileReason::ArgumentsTooLong},
    {EINVAL, FileReason::InvalidArgument},
    {EBADF, FileReason::InternalError},
    {EFAULT, FileReason::InternalError},
#ifdef ENOMEDIUM
    {ENOMEDIUM, FileReason::NotReady},
#endif
};

}  // namespace

std::string reasonOf(int error) {
  for (const auto& known : kReasons) {
    if (known.code == error) return std::string(reasonText(known.reason));
  }
  return systemError(error, std::strerror(error));
}

namespace {

// Which of 0, 1 and 2 are closed, in one call: poll marks a closed
// descriptor POLLNVAL. Should poll itself fail, each is asked on its own.
std::array<bool, 3> closedStandardDescriptors() {
  pollfd standard[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  int ready;
  do {
    ready = ::poll(standard, 3, 0);
  } while (ready < 0 && errno == EINTR);
  std::array<bool, 3> closed{};
  for (int fd = 0; fd <= 2; ++fd) {
    closed[static_cast<std::size_t>(fd)] =
        ready >= 0 ? (standard[fd].revents & POLLNVAL) != 0
                   : fcntl(fd, F_GETFD) == -1 && errno == EBADF;
  }
  return closed;
}

}  // namespace

void openMissingStandardDescriptors() {
  const std::array<bool, 3> closed = closedStandardDescriptors();
  for (int fd = 0; fd <= 2; ++fd) {
    if (!closed[static_cast<std::size_t>(fd)]) continue;
    // The lowest free number is `fd` itself: those below it are open by now.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      ::close(opened);
    }
  }
}

void takeFileSizeLimitAsError() {
  // A handler rather than SIG_IGN: handlers do not pass on to the commands.
  // An ignore the run was started with is theirs to inherit, so it is put
  // back; the usual case costs one call.
  struct sigaction action{}, before{};
  action.sa_handler = onFileSizeLimit;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (sigaction(SIGXFSZ, &action, &before) != 0) return;
  if (before.sa_handler == SIG_IGN) {
    sigaction(SIGXFSZ, &before, nullptr);
  } else {
    noteOwnHandler(SIGXFSZ);
  }
}

const std::string& FileTable::nameOf(FileId file) const {
  static const std::string unknown = "(unbekannt)";
  const auto it = open_.find(file);
  return it == open_.end() ? unknown : it->second.name;
}

FileStatus FileTable::status(const std::string& name) {
  struct stat info{};
  if (::stat(name.c_str(), &info) != 0) {
    if (errno == ENOENT) return {FileKind::Missing, 0};
    fail(name, FileAction::Open, errno);
  }
  if (S_ISREG(info.st_mode)) return {FileKind::Regular, static_cast<std::uint64_t>(info.st_size)};
  return {S_ISDIR(info.st_mode) ? FileKind::Directory : FileKind::Other, 0};
}

FileId FileTable::openForReading(const std::string& name) {
  bool regular = true;
  const int fd = openChecked(name, O_RDONLY, FileAction::Open, false, regular);
  open_[fd] = OpenFile{name, regular, false};
  return fd;
}

namespace {

// One read, made again after an interruption: the count, or -1 with errno.
ssize_t readOnce(int fd, char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, capacity);
    if (n >= 0 || errno != EINTR) return n;
  }
}

}  // namespace

std::size_t FileTable::read(FileId file, char* buffer, std::size_t capacity) {
  const ssize_t n = readOnce(file, buffer, capacity);
  if (n < 0) fail(nameOf(file), FileAction::Read, errno);
  return static_cast<std::size_t>(n);
}

namespace {

// A read failure names the file as a plain read's does, once every block
// read before it has been handed out.
class AheadBlocks final : public FileBlocks {
 public:
  AheadBlocks(int fd, std::string name, std::size_t blockSize)
      : name_(std::move(name)), ahead_([fd](char* buffer, std::size_t capacity) {
          const ssize_t n = readOnce(fd, buffer, capacity);
          return n >= 0 ? ReadAhead::Piece{static_cast<std::size_t>(n), 0}
                        : ReadAhead::Piece{0, errno};
        }, blockSize) {}

  std::string_view next() override {
    const ReadAhead::Block block = ahead_.next();
    if (block.error != 0) fail(name_, FileAction::Read, block.error);
    return block.bytes;
  }

 private:
  std::string name_;
  ReadAhead ahead_;
};

}  // namespace

std::unique_ptr<FileBlocks> FileTable::readAhead(FileId file, std::size_t blockSize) {
  // What one block holds has nothing to overlap with.
  struct stat info{};
  const auto it = open_.find(file);
  if (it == open_.end() || fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  const off_t at = lseek(file, 0, SEEK_CUR);
  if (at < 0 || info.st_size - at <= static_cast<off_t>(blockSize)) return nullptr;
  return std::make_unique<AheadBlocks>(file, it->second.name, blockSize);
}

FileId FileTable::openForAppending(const std::string& name) {
  bool regular = true;
  const int fd = openChecked(name, O_RDWR | O_CREAT, FileAction::OpenForWriting, true, regular);
  open_[fd] = OpenFile{name, regular, true};
  return fd;
}

bool FileTable::pauseUnlessInterrupted(std::chrono::milliseconds pause) {
  if (interrupted_()) return false;
  // A signal ends the sleep early (nanosleep is never restarted); one that
  // comes just before it costs one pause of at most a quarter second.
  const auto ms = pause.count();
  timespec span{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000L};
  nanosleep(&span, nullptr);
  return !interrupted_();
}

void FileTable::lock(int fd, const std::string& name) {
  std::optional<LockWait> wait;
  while (tryLineLock(fd, F_WRLCK) == LockTry::Held) {
    if (!wait) wait.emplace(name, logPatience_, notice_);
    const auto pause = wait->next();
    if (!pause) fail(name, FileAction::Write, FileReason::InUse);
    if (!pauseUnlessInterrupted(*pause)) fail(name, FileAction::Write, FileReason::Interrupted);
  }
}

void FileTable::write(FileId file, std::string_view bytes) {
  const auto it = open_.find(file);
  if (it == open_.end()) fail(nameOf(file), FileAction::Write, EBADF);
  OpenFile& open = it->second;
  if (!open.regular) {
    // A device has no end to find and nothing to cut back.
    while (!bytes.empty()) {
      const ssize_t n = ::write(file, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) fail(open.name, FileAction::Write, n < 0 ? errno : EIO);
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return;
  }
  lock(file, open.name);
  struct Unlock {
    int fd;
    ~Unlock() { tryLineLock(fd, F_UNLCK); }
  } unlock{file};
  writeAt(file, open, bytes);
}

void FileTable::writeAt(int fd, OpenFile& open, std::string_view bytes) {
  struct stat info{};
  if (fstat(fd, &info) != 0) fail(open.name, FileAction::Write, errno);
  const auto length = static_cast<std::uint64_t>(info.st_size);
  std::uint64_t start = length;
  std::string padding;  // what the line writes over: ^Z and NUL after the mark
  std::string separated;  // the first line after the line end it needs
  if (open.firstWrite) {
    const std::uint64_t tailStart = length - std::min(length, kAppendTailLength);
    std::string tail(static_cast<std::size_t>(length - tailStart), '\0');
    std::size_t got = 0;
    while (got < tail.size()) {
      const ssize_t n = ::pread(fd, tail.data() + got, tail.size() - got,
                                static_cast<off_t>(tailStart + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail(open.name, FileAction::Read, errno);
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    tail.resize(got);
    start = appendPosition(tail, tailStart + got);
    padding = tail.substr(static_cast<std::size_t>(start - tailStart));
    const std::string_view lineEnd = lineEndBeforeAppending(tail, tailStart + got);
    if (!lineEnd.empty()) {
      separated.reserve(lineEnd.size() + bytes.size());
      separated.append(lineEnd).append(bytes);
      bytes = separated;
    }
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(start + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      // No torn line stays behind: the file gets its old length back, and
      // the padding that the line began to cover.
      if (::ftruncate(fd, static_cast<off_t>(length)) == 0 && !padding.empty()) {
        [[maybe_unused]] const ssize_t restored =
            ::pwrite(fd, padding.data(), padding.size(), static_cast<off_t>(start));
      }
      fail(open.name, FileAction::Write, error);
    }
    done += static_cast<std::size_t>(n);
  }
  open.firstWrite = false;
}

void FileTable::remove(const std::string& name) {
  if (::unlink(name.c_str()) != 0) fail(name, FileAction::Delete, errno);
}

void FileTable::close(FileId file) {
  const auto it = open_.find(file);
  if (it == open_.end()) return;
  const std::string name = it->second.name;
  open_.erase(it);
  // EINTR leaves the descriptor closed on Linux; retrying could close another.
  if (::close(file) != 0 && errno != EINTR) fail(name, FileAction::Close, errno);
}

void FileTable::closeAll() noexcept {
  for (const auto& [fd, open] : open_) ::close(fd);
  open_.clear();
  try {
    releaseScratch();
  } catch (const HostFailure&) {
    // Nothing more can be done about it on the way out.
  }
  closeReleasedScratch();
}

bool FileTable::claimScratch(const std::string& name) {
  if (scratch_.fd >= 0) return false;
  std::optional<LockWait> wait;
  for (;;) {
    Standing standing = Standing::Busy;
    const int fd = openRetrying(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW,
                                kNewFileMode);
    if (fd >= 0) {
      // Ours only once it is locked and still under the name: a run that
      // found it before the lock may have taken it for a stale one.
      struct stat info{};
      if (flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(fd, name, info)) {
        scratch_ = Scratch{fd, name, info.st_dev, info.st_ino};
        return true;
      }
      ::close(fd);
    } else if (errno == EEXIST) {
      standing = removeIfStale(name);
    } else {
      return false;  // nothing can be created here: no scratch file
    }
    if (standing == Standing::Foreign) return false;
    if (standing == Standing::Busy) {
      // Quietly: runs started together take turns here as a matter of
      // course, and a wait that runs out only costs the listing.
      if (!wait) wait.emplace(name, kScratchPatience, LockWait::Notice{});
      const auto pause = wait->next();
      if (!pause || !pauseUnlessInterrupted(*pause)) return false;
    }
  }
}

void FileTable::releaseScratch() {
  if (scratch_.fd < 0) return;
  const Scratch scratch = std::exchange(scratch_, Scratch{});
  struct stat named{};
  int error = 0;
  // Only the file this run made: whatever replaced it is not ours to delete.
  const bool ours = lstat(scratch.name.c_str(), &named) == 0 && named.st_dev == scratch.device &&
                    named.st_ino == scratch.inode;
  if (ours && ::unlink(scratch.name.c_str()) != 0) error = errno;
  if (ours && error == 0) {
    // Gone from the directory, still held under our lock. Its last close
    // frees the inode, which on a journalling file system costs more than
    // the unlink did: that waits until the next command is on its way.
    closeReleasedScratch();
    released_ = scratch.fd;
    return;
  }
  ::close(scratch.fd);
  if (error != 0) fail(scratch.name, FileAction::Delete, error);
}

void FileTable::closeReleasedScratch() noexcept {
  if (released_ < 0) return;
  ::close(std::exchange(released_, -1));
}

}  // namespace wochlauf::posix
