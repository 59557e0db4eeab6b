// The Windows host's HostFiles::trustworthy: the file's owner and its access
// list, the part of the rule that Windows makes cheap to read.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "host/file_trust.h"

namespace wochlauf::win32 {

// The file must belong to the user who runs the tool, to the Administrators
// group or to SYSTEM, and no entry of its access list that applies to the
// file itself may let Everyone or Users write it, delete it or change its
// rights. A missing access list lets everyone do everything. The first gap
// found.
FileTrust trustOf(const std::string& name);

// The first entry of `acl` that lets Everyone or Users change the file, by
// its account's name. An inherit-only entry is for the children of a
// directory, not for the object itself. Authenticated Users is not counted:
// Windows gives it Modify on everything made below C:\ by default, and
// refusing it would refuse nearly every schedule outside the user's profile.
std::optional<std::string> othersWhoMayChange(PACL acl);

}  // namespace wochlauf::win32
