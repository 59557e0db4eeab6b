// The drive letters of the POSIX host, and the paths they stand for.
//
// Drives: C: is the root of the file system unless WOCHLAUF_DRIVE_C says
// otherwise; WOCHLAUF_DRIVE_<LETTER>=<dir> maps further letters. A directory
// is shown under the drive whose directory is its longest prefix, so with
// D: = /srv/data the directory /srv/data/in reads D:\in however it was reached.
// A path that starts with a forward slash is the POSIX path itself; a
// directory outside every drive is shown that way.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace wochlauf::posix {

class DriveMap {
 public:
  // C: = "/", then every WOCHLAUF_DRIVE_<LETTER>=<absolute dir> of `environment`
  // (a null-terminated array like environ).
  static DriveMap fromEnvironment(char** environment);

  // `root` must be absolute; it is normalised (no trailing slash, no . or ..).
  void map(char letter, const std::string& root);
  // The directory of drive `letter` (either case), if the drive exists.
  std::optional<std::string> root(char letter) const;
  // "/home/ann" -> "C:\home\ann"; nothing when no drive holds the path.
  std::optional<std::string> toDriveForm(const std::string& posixPath) const;
  // The letter that shows `posixPath` (as in toDriveForm).
  std::optional<char> driveShowing(const std::string& posixPath) const;

 private:
  std::map<char, std::string> roots_;  // upper-case letter -> directory
};

// "a/./b/../c" -> "/a/c" style normalisation of an absolute POSIX path, by
// the text alone, as a DOS interpreter treats "..".
std::string normalisePosixPath(const std::string& path);

// `path` is `root` or lies below it (both normalised); every absolute path
// lies below "/".
bool isUnder(const std::string& path, const std::string& root);

}  // namespace wochlauf::posix
