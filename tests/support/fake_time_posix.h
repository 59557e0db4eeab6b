// Where Debian's faketime package keeps libfaketime. The whole-binary tests
// preload it themselves (LD_PRELOAD and FAKETIME) rather than through the
// faketime wrapper, so every run of the tool falls on a day of their choice.
#pragma once

#include <glob.h>

#include <string>

namespace wochlauf::posix::testing {

// "" when the library is not installed.
inline std::string fakeTimeLibrary() {
  for (const char* pattern : {"/usr/lib/*/faketime/libfaketime.so.1",
                              "/usr/lib*/faketime/libfaketime.so.1",
                              "/usr/local/lib/faketime/libfaketime.so.1"}) {
    glob_t found{};
    const bool any = glob(pattern, 0, nullptr, &found) == 0 && found.gl_pathc > 0;
    std::string path = any ? found.gl_pathv[0] : "";
    globfree(&found);
    if (any) return path;
  }
  return "";
}

}  // namespace wochlauf::posix::testing
