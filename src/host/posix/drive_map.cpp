/*
 * Shows POSIX paths under drive letters by comparing texts; the file system is not asked, so
 * symbolic links are not followed. Roots are stored normalised under upper-case letters, and the
 * prefix test and the choice of the longest root rely on that. A path is first given its letter,
 * then that drive's root is cut off its front.
 */
#include "host/posix/drive_map.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "host/ascii.h"

namespace wochlauf::posix {

// The slash after the prefix keeps /srv/database from counting as below /srv/data. "/" needs its
// own case because it already ends in that slash.
bool isUnder(const std::string& path, const std::string& root) {
  if (root == "/") return !path.empty() && path.front() == '/';
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

std::string normalisePosixPath(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= path.size()) {
    // After the last slash find gives npos, cut here to the size; i then becomes size + 1 and ends
    // the loop.
    const std::size_t slash = std::min(path.find('/', i), path.size());
    const std::string part = path.substr(i, slash - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = slash + 1;
  }
  std::string out;
  for (const auto& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

DriveMap DriveMap::fromEnvironment(char** environment) {
  DriveMap drives;
  // The default goes in first, so that an entry for C replaces it.
  drives.map('C', "/");
  static constexpr std::string_view kPrefix = "WOCHLAUF_DRIVE_";
  for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view e(*entry);
    if (e.size() < kPrefix.size() + 3 || e.substr(0, kPrefix.size()) != kPrefix) continue;
    const char letter = e[kPrefix.size()];
    if (!isAsciiLetter(letter) || e[kPrefix.size() + 1] != '=') continue;
    const std::string_view dir = e.substr(kPrefix.size() + 2);
    if (dir.empty() || dir.front() != '/') continue;  // only absolute directories
    drives.map(letter, std::string(dir));
  }
  return drives;
}

void DriveMap::map(char letter, const std::string& root) {
  roots_[toUpperAscii(letter)] = normalisePosixPath(root);
}

std::optional<std::string> DriveMap::root(char letter) const {
  const auto it = roots_.find(toUpperAscii(letter));
  if (it == roots_.end()) return std::nullopt;
  return it->second;
}

std::optional<char> DriveMap::driveShowing(const std::string& posixPath) const {
  std::optional<char> best;
  std::size_t bestLength = 0;
  for (const auto& [letter, root] : roots_) {
    if (!isUnder(posixPath, root)) continue;
    const std::size_t length = root == "/" ? 0 : root.size();
    // The test for no letter yet lets a root of "/" win with length 0. Of two letters with the
    // same root the first in the alphabet stays.
    if (!best || length > bestLength) {
      best = letter;
      bestLength = length;
    }
  }
  return best;
}

std::optional<std::string> DriveMap::toDriveForm(const std::string& posixPath) const {
  const auto letter = driveShowing(posixPath);
  if (!letter) return std::nullopt;
  const std::string& r = roots_.at(*letter);
  std::string rest = r == "/" ? posixPath.substr(1) : posixPath.substr(r.size());
  if (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
  std::replace(rest.begin(), rest.end(), '/', '\\');
  return std::string{*letter, ':', '\\'} + rest;
}

}  // namespace wochlauf::posix
