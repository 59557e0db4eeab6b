// The POSIX host's HostFiles::trustworthy: the rule sshd's StrictModes and
// cron apply to the files they carry out.
#pragma once

#include <string>

#include "host/file_trust.h"

namespace wochlauf::posix {

// The file must belong to the effective user or to root and be writable by
// neither its group nor others; the directory holding the name (and, for a
// link, the one holding its target) must belong to the user or to root, and
// be writable by neither its group nor others unless its sticky bit keeps
// them off names that are not theirs. The first gap found.
FileTrust trustOf(const std::string& name);

}  // namespace wochlauf::posix
