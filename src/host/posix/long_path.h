// Directories and files whose absolute name is longer than the system takes
// in one piece (PATH_MAX): a run may start in such a directory, and must be
// able to list it and to come back to it.
#pragma once

#include <sys/types.h>

#include <string>

namespace wochlauf::posix {

// chdir(path) for an absolute path of any length: a name the system finds
// too long is walked one directory at a time. 0, or the errno of the step
// that failed; the current directory changes only when all steps succeed.
int enterDirectory(const std::string& path);

// open(path, flags, mode) for an absolute path of any length, the same way;
// -1 with errno set on failure.
int openLongPath(const std::string& path, int flags, mode_t mode);

}  // namespace wochlauf::posix
