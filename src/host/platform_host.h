// The host of the platform the tool was built for (host/posix/host.cpp or
// host/win32/host.cpp). It restores the console on every way out, including when
// it is destroyed.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/host_services.h"
#include "host/machine_view.h"

namespace wochlauf {

std::unique_ptr<HostServices> makePlatformHost(int argc, char** argv);

// The platform interpreter's HostServices::nameQuoting, also for a host that
// stands in for it (the checker's).
NameQuoting platformNameQuoting();
// The view of this machine that the checker follows each day's run through,
// from the directory the process stands in.
std::unique_ptr<HostMachine> makePlatformMachine();

// How the platform's interpreter reads the bytes of a schedule: cmd.exe in
// the code page of its console (the OEM one unless chcp changed it), a
// POSIX shell as they are, which under a UTF-8 locale means as UTF-8.
enum class ScheduleEncoding { OemCodePage, Utf8, Bytes };
ScheduleEncoding platformScheduleEncoding();

// Schedule bytes as UTF-8, read as the platform's interpreter reads them;
// bytes that are no UTF-8 where UTF-8 is read come out as code page 437
// characters. No byte is lost.
std::string platformScheduleUtf8(std::string_view bytes);

}  // namespace wochlauf
