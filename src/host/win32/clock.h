// Date and time texts from a local-time reading of the system clock.
#pragma once

#include <windows.h>

#include <string>

namespace wochlauf::win32 {

// "mm-dd-yyyy".
std::string dateTextOf(const SYSTEMTIME& time);
// "hh:mm:ss", rounded to the nearest second from the milliseconds. The last
// half second of a day reads "24:00:00": the date is read on its own and must
// not be carried into the next day by the time's rounding.
std::string timeTextOf(const SYSTEMTIME& time);

}  // namespace wochlauf::win32
