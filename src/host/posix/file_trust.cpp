#include "host/posix/file_trust.h"

#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace wochlauf::posix {
namespace {

// As ls shows it: "-rw-rw-rw-", "drwxrwxrwt".
std::string modeText(mode_t mode) {
  std::string text = S_ISDIR(mode) ? "d" : "-";
  const char letters[] = "rwxrwxrwx";
  for (unsigned bit = 0; bit < 9; ++bit)
    text += (mode & (0400u >> bit)) != 0 ? letters[bit] : '-';
  if ((mode & S_ISUID) != 0) text[3] = (mode & S_IXUSR) != 0 ? 's' : 'S';
  if ((mode & S_ISGID) != 0) text[6] = (mode & S_IXGRP) != 0 ? 's' : 'S';
  if ((mode & S_ISVTX) != 0) text[9] = (mode & S_IXOTH) != 0 ? 't' : 'T';
  return text;
}

std::string accountName(uid_t uid) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
    return found->pw_name;
  return std::to_string(uid);
}

std::string absolute(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

std::string directoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool trustedOwner(uid_t owner, uid_t user) { return owner == user || owner == 0; }

bool othersWrite(mode_t mode) { return (mode & (S_IWGRP | S_IWOTH)) != 0; }

FileTrust gap(TrustGap kind, std::string where, const struct stat& info) {
  FileTrust trust;
  trust.gap = kind;
  trust.where = std::move(where);
  trust.owner = accountName(info.st_uid);
  trust.rights = modeText(info.st_mode);
  trust.user = accountName(geteuid());
  return trust;
}

}  // namespace

FileTrust trustOf(const std::string& name) {
  // For a name that is no link lstat says all that stat would. Nothing
  // there, or nothing that can be looked at: the run's own steps say what is
  // wrong with the name.
  struct stat link{};
  if (lstat(name.c_str(), &link) != 0) return {};
  const bool linked = S_ISLNK(link.st_mode);
  struct stat file = link;
  if (linked && stat(name.c_str(), &file) != 0) return {};
  const uid_t user = geteuid();
  if (!trustedOwner(file.st_uid, user)) return gap(TrustGap::FileOwner, name, file);
  if (othersWrite(file.st_mode)) return gap(TrustGap::FileWritable, name, file);

  // The directory's absolute name is made only where it is compared (a
  // link's) or shown (a finding): finding it costs more than the look.
  std::vector<std::string> directories{directoryOf(name)};
  if (linked) {
    directories.front() = absolute(directories.front());
    const std::string target = directoryOf(absolute(name));
    if (target != directories.front()) directories.push_back(target);
  }
  for (const std::string& directory : directories) {
    struct stat info{};
    if (stat(directory.c_str(), &info) != 0) continue;
    if (!trustedOwner(info.st_uid, user))
      return gap(TrustGap::DirectoryOwner, absolute(directory), info);
    if (othersWrite(info.st_mode) && (info.st_mode & S_ISVTX) == 0)
      return gap(TrustGap::DirectoryWritable, absolute(directory), info);
  }
  return {};
}

}  // namespace wochlauf::posix
