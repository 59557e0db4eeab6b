#include "host/win32/files.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "host/append_position.h"
#include "host/file_failure.h"
#include "host/win32/console.h"
#include "host/win32/text.h"

namespace wochlauf::win32 {

namespace {

// The lock of a log line is a byte far beyond any real data: Windows locks
// are mandatory, and one over the text would stop every reader of the log.
constexpr DWORD kLockOffsetHigh = 0x7fffffff;
// ERROR_DISK_QUOTA_EXCEEDED, which not every SDK's headers name.
constexpr DWORD kDiskQuotaExceeded = 1295;

[[noreturn]] void fail(const std::string& name, FileAction action, DWORD error) {
  throw HostFailure(fileFailureText(name, action, reasonOf(error)));
}

[[noreturn]] void fail(const std::string& name, FileAction action) {
  fail(name, action, GetLastError());
}

bool seek(HANDLE handle, std::uint64_t position) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(position);
  return SetFilePointerEx(handle, to, nullptr, FILE_BEGIN) != 0;
}

bool writeAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = bytes.size() > 0x10000 ? 0x10000 : static_cast<DWORD>(bytes.size());
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

enum class Standing { Gone, Busy, Foreign };

// What stands under the scratch file's name when CREATE_NEW found it taken.
// Nobody else may have it open for an exclusive open to succeed: then an
// ended run left it, and closing the handle deletes it.
Standing removeIfStale(const std::wstring& name) {
  HANDLE handle = CreateFileW(name.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr,
                              OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return Standing::Gone;
    return error == ERROR_SHARING_VIOLATION ? Standing::Busy : Standing::Foreign;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool plain = GetFileInformationByHandle(handle, &info) != 0 &&
                     (info.dwFileAttributes &
                      (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  if (plain) {
    FILE_DISPOSITION_INFO dispose{};
    dispose.DeleteFile = TRUE;
    SetFileInformationByHandle(handle, FileDispositionInfo, &dispose, sizeof dispose);
  }
  CloseHandle(handle);
  return plain ? Standing::Gone : Standing::Foreign;
}

// The reason of each code.
const struct {
  DWORD code;
  FileReason reason;
} kReasons[] = {
    {ERROR_FILE_NOT_FOUND, FileReason::Missing},
    {ERROR_PATH_NOT_FOUND, FileReason::Missing},
    {ERROR_INVALID_DRIVE, FileReason::Missing},
    {ERROR_BAD_NETPATH, FileReason::Missing},
    {ERROR_ACCESS_DENIED, FileReason::NoPermission},
    {ERROR_WRITE_PROTECT, FileReason::ReadOnlyFileSystem},
    {ERROR_DISK_FULL, FileReason::DiskFull},
    {ERROR_HANDLE_DISK_FULL, FileReason::DiskFull},
    {kDiskQuotaExceeded, FileReason::QuotaExceeded},
    {ERROR_FILE_TOO_LARGE, FileReason::TooLarge},
    {ERROR_DIRECTORY, FileReason::NotDirectory},
    {ERROR_CANT_RESOLVE_FILENAME, FileReason::LinkLoop},
    {ERROR_TOO_MANY_OPEN_FILES, FileReason::TooManyOpenFiles},
    {ERROR_CRC, FileReason::IoError},
    {ERROR_READ_FAULT, FileReason::IoError},
    {ERROR_WRITE_FAULT, FileReason::IoError},
    {ERROR_IO_DEVICE, FileReason::IoError},
    {ERROR_BROKEN_PIPE, FileReason::IoError},
    {ERROR_NO_DATA, FileReason::IoError},
    {ERROR_SHARING_VIOLATION, FileReason::InUse},
    {ERROR_LOCK_VIOLATION, FileReason::InUse},
    {ERROR_USER_MAPPED_FILE, FileReason::InUse},
    {ERROR_OPERATION_ABORTED, FileReason::Interrupted},
    {ERROR_FILENAME_EXCED_RANGE, FileReason::NameTooLong},
    {ERROR_BUFFER_OVERFLOW, FileReason::NameTooLong},
    {ERROR_INVALID_NAME, FileReason::BadName},
    {ERROR_BAD_PATHNAME, FileReason::BadName},
    {ERROR_FILE_EXISTS, FileReason::AlreadyExists},
    {ERROR_ALREADY_EXISTS, FileReason::AlreadyExists},
    {ERROR_DIR_NOT_EMPTY, FileReason::NotEmpty},
    {ERROR_NOT_ENOUGH_MEMORY, FileReason::OutOfMemory},
    {ERROR_OUTOFMEMORY, FileReason::OutOfMemory},
    {ERROR_NETNAME_DELETED, FileReason::NetworkFailure},
    {ERROR_UNEXP_NET_ERR, FileReason::NetworkFailure},
    {ERROR_BAD_NET_NAME, FileReason::NetworkFailure},
    {ERROR_NOT_SUPPORTED, FileReason::NotSupported},
    {ERROR_INVALID_FUNCTION, FileReason::NotSupported},
    {ERROR_ARITHMETIC_OVERFLOW, FileReason::TooLargeToHandle},
    {ERROR_NOT_READY, FileReason::NotReady},
    {ERROR_NOT_SAME_DEVICE, FileReason::CrossDevice},
    {ERROR_TOO_MANY_LINKS, FileReason::TooManyLinks},
    {ERROR_BAD_EXE_FORMAT, FileReason::NotExecutable},
    {ERROR_INVALID_PARAMETER, FileReason::InvalidArgument},
    {ERROR_INVALID_HANDLE, FileReason::InternalError},
};

}  // namespace

std::string reasonOf(unsigned long error) {
  for (const auto& known : kReasons) {
    if (known.code == error) return std::string(reasonText(known.reason));
  }
  return systemError(static_cast<long>(error), systemReason(error));
}

void openMissingStandardHandles() {
  for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    const HANDLE handle = GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                   OPEN_EXISTING, 0, nullptr);
    if (nul != INVALID_HANDLE_VALUE) SetStdHandle(which, nul);
  }
}

FileStatus FileTable::status(const std::string& name) {
  // No access asked for: only what the name leads to, links followed.
  HANDLE handle = CreateFileW(fromOem(name).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return {FileKind::Missing, 0};
    }
    fail(name, FileAction::Open, error);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  const DWORD error = GetLastError();
  const DWORD type = GetFileType(handle);
  CloseHandle(handle);
  if (!known) fail(name, FileAction::Open, error);
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {FileKind::Directory, 0};
  if (type != FILE_TYPE_DISK) return {FileKind::Other, 0};
  return {FileKind::Regular,
          (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow};
}

FileId FileTable::openForReading(const std::string& name) {
  HANDLE handle = CreateFileW(fromOem(name).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) fail(name, FileAction::Open);
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    throw HostFailure(fileFailureText(name, FileAction::Open, FileReason::NotRegularFile));
  }
  const FileId id = nextId_++;
  files_[id] = OpenFile{handle, name, false};
  return id;
}

std::size_t FileTable::read(FileId file, char* buffer, std::size_t capacity) {
  OpenFile& open = find(file);
  const DWORD wanted = capacity > 0x10000 ? 0x10000 : static_cast<DWORD>(capacity);
  DWORD got = 0;
  if (!ReadFile(open.handle, buffer, wanted, &got, nullptr)) fail(open.name, FileAction::Read);
  return got;
}

void FileTable::waitOnce(std::optional<LockWait>& wait, const std::string& name,
                         FileAction action, std::chrono::seconds patience) {
  if (!wait) wait.emplace(name, patience, notice_);
  const auto pause = wait->next();
  if (!pause) throw HostFailure(fileFailureText(name, action, FileReason::InUse));
  if (interrupted_()) throw HostFailure(fileFailureText(name, action, FileReason::Interrupted));
  pauseUnlessBreak(static_cast<DWORD>(pause->count()));
}

FileId FileTable::openForAppending(const std::string& name) {
  const std::wstring wide = fromOem(name);
  std::optional<LockWait> wait;
  HANDLE handle;
  // A viewer that holds the log open without sharing it for writing is
  // waited for a while, as a lock is.
  while ((handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr)) == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION) fail(name, FileAction::OpenForWriting, error);
    waitOnce(wait, name, FileAction::OpenForWriting, logPatience_);
  }
  const FileId id = nextId_++;
  files_[id] = OpenFile{handle, name, true};
  return id;
}

void FileTable::write(FileId file, std::string_view bytes) {
  OpenFile& open = find(file);
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  // Another run holds the line lock for one WriteFile; anyone else, and a
  // program that locks the log's bytes themselves, is waited for a while
  // only, without the line lock, so other runs are not held up meanwhile.
  std::optional<LockWait> wait;
  for (;;) {
    if (!LockFileEx(open.handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                    &at)) {
      const DWORD error = GetLastError();
      if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
        fail(open.name, FileAction::Write, error);
      }
    } else {
      struct Unlock {
        HANDLE handle;
        OVERLAPPED at;
        ~Unlock() { UnlockFileEx(handle, 0, 1, 0, &at); }
      } unlock{open.handle, at};
      if (writeAt(open, bytes)) return;
    }
    waitOnce(wait, open.name, FileAction::Write, logPatience_);
  }
}

bool FileTable::writeAt(OpenFile& open, std::string_view bytes) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(open.handle, &size)) fail(open.name, FileAction::Write);
  const auto length = static_cast<std::uint64_t>(size.QuadPart);
  std::uint64_t start = length;
  std::string padding;  // what the line writes over: ^Z and NUL after the mark
  std::string separated;  // the first line after the line end it needs
  if (open.firstWrite) {
    const std::uint64_t tailStart = length - std::min(length, kAppendTailLength);
    char tail[kAppendTailLength];
    DWORD got = 0;
    if (!seek(open.handle, tailStart) ||
        !ReadFile(open.handle, tail, static_cast<DWORD>(length - tailStart), &got, nullptr)) {
      if (GetLastError() == ERROR_LOCK_VIOLATION) return false;
      fail(open.name, FileAction::Read);
    }
    start = appendPosition(std::string_view(tail, got), tailStart + got);
    padding.assign(tail + (start - tailStart), tail + got);
    const std::string_view lineEnd =
        lineEndBeforeAppending(std::string_view(tail, got), tailStart + got);
    if (!lineEnd.empty()) {
      separated.append(lineEnd).append(bytes);
      bytes = separated;
    }
  }
  if (!seek(open.handle, start)) fail(open.name, FileAction::Write);
  if (!writeAll(open.handle, bytes)) {
    const DWORD error = GetLastError();
    // No torn line stays behind: the file gets its old length back, and the
    // padding that the line began to cover.
    if (seek(open.handle, length) && SetEndOfFile(open.handle) && !padding.empty() &&
        seek(open.handle, start)) {
      writeAll(open.handle, padding);
    }
    if (error == ERROR_LOCK_VIOLATION) return false;
    fail(open.name, FileAction::Write, error);
  }
  open.firstWrite = false;
  return true;
}

void FileTable::remove(const std::string& name) {
  const std::wstring wide = fromOem(name);
  if (DeleteFileW(wide.c_str())) return;
  const DWORD error = GetLastError();
  // Windows says "access denied" for a read-only file, hiding the one thing
  // the user has to change.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_READONLY) != 0)
    throw HostFailure(fileFailureText(name, FileAction::Delete, FileReason::ReadOnlyFile));
  fail(name, FileAction::Delete, error);
}

void FileTable::close(FileId file) {
  const auto open = files_.find(file);
  if (open == files_.end()) return;
  CloseHandle(open->second.handle);
  files_.erase(open);
}

void FileTable::closeAll() noexcept {
  for (auto& [id, open] : files_) CloseHandle(open.handle);
  files_.clear();
  try {
    releaseScratch();
  } catch (const HostFailure&) {
    // Nothing more can be done about it on the way out.
  }
}

FileTable::OpenFile& FileTable::find(FileId file) {
  const auto open = files_.find(file);
  if (open == files_.end()) {
    throw HostFailure("Interner Fehler: Datei Nummer " + std::to_string(file) +
                      " ist nicht geoeffnet.");
  }
  return open->second;
}

bool FileTable::claimScratch(const std::string& name) {
  if (scratch_ != INVALID_HANDLE_VALUE) return false;
  const std::wstring wide = fromOem(name);
  std::optional<LockWait> wait;
  for (;;) {
    // CREATE_NEW never follows a link: a name that exists, as whatever, fails.
    // cmd.exe must be able to write into it and the probe to read it.
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      scratch_ = handle;
      scratchName_ = name;
      return true;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
    const Standing standing = removeIfStale(wide);
    if (standing == Standing::Foreign) return false;
    if (standing == Standing::Busy) {
      // Quietly: runs started together take turns here as a matter of
      // course, and a wait that runs out only costs the listing.
      if (!wait) wait.emplace(name, scratchPatience_, LockWait::Notice{});
      try {
        waitOnce(wait, name, FileAction::Create, scratchPatience_);
      } catch (const HostFailure&) {
        return false;  // no scratch file: the probe asks the host instead
      }
    }
  }
}

void FileTable::releaseScratch() {
  if (scratch_ == INVALID_HANDLE_VALUE) return;
  const std::string name = std::exchange(scratchName_, std::string());
  // Deleted through a second handle while the first still holds the name:
  // no other run can slip in between and have its own file deleted.
  HANDLE remover = CreateFileW(fromOem(name).c_str(), DELETE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  DWORD error = GetLastError();
  bool deleted = false;
  if (remover != INVALID_HANDLE_VALUE) {
    FILE_DISPOSITION_INFO dispose{};
    dispose.DeleteFile = TRUE;
    deleted = SetFileInformationByHandle(remover, FileDispositionInfo, &dispose,
                                         sizeof dispose) != 0;
    if (!deleted) error = GetLastError();
    CloseHandle(remover);
  }
  CloseHandle(std::exchange(scratch_, INVALID_HANDLE_VALUE));
  if (!deleted) fail(name, FileAction::Delete, error);
}

}  // namespace wochlauf::win32
