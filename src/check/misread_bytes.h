// What the interpreter makes of a schedule's non-ASCII bytes, when that is
// not what the editor that wrote them showed.
#pragma once

#include <string>
#include <string_view>

#include "host/platform_host.h"

namespace wochlauf::check {

// The text of a "kodierung" finding for a command read as `encoding` reads
// it, "" when the interpreter reads it as written. `fileName` goes into the
// advice.
std::string misreadText(ScheduleEncoding encoding, std::string_view command,
                        const std::string& fileName);

// How to save a file that begins with a byte order mark.
const char* bomAdvice(ScheduleEncoding encoding);

}  // namespace wochlauf::check
