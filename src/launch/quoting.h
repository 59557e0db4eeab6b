// How directories and program names are written. The run log and the start
// directory keep their long-standing form (wrapped only for a blank); what
// goes to the interpreter is wrapped for every character it reads specially,
// so that a name can never turn into a second command or a redirection.
#pragma once

#include <string>
#include <string_view>

#include "host/ascii.h"
#include "host/host_services.h"

namespace wochlauf {


// The drive of a directory text: its first two characters (the whole text
// when shorter), whatever they are; isDriveDesignation tells whether they
// name one.
std::string driveOf(std::string_view directory);

// `name` as the interpreter must get it to read exactly that name.
std::string quotedForInterpreter(std::string_view name, const NameQuoting& quoting);

}  // namespace wochlauf
