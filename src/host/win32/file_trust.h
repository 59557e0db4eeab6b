// The Windows host's HostFiles::trustworthy: the file's owner and its access
// list, the part of the rule that Windows makes cheap to read.
#pragma once

#include <string>

#include "host/file_trust.h"

namespace wochlauf::win32 {

// The file must belong to the user who runs the tool, to the Administrators
// group or to SYSTEM, and no entry of its access list that applies to the
// file itself may let Everyone or Users write it, delete it or change its
// rights. A missing access list lets everyone do everything. The first gap
// found.
FileTrust trustOf(const std::string& name);

}  // namespace wochlauf::win32
