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

// The system clock in 100 ns units since 1601 (UTC, as a FILETIME counts),
// to the tick of the precise clock, and the local time of such a reading.
// Both texts and the countdown's alarm are read from it, so that an alarm
// set by this clock finds the text changed when it rings.
ULONGLONG systemTimeNow();
SYSTEMTIME localTimeOf(ULONGLONG systemTime);

// The first instant at which timeTextOf reads `secondOfDay` when the clock
// stands at `now` (both system time as above); `now` itself when it reads
// that second already or went past it (host/clock_reading.h). Should the
// zone's offset change before then (summer time), the instant of the
// reading's next change instead, so that a wait looks again.
ULONGLONG momentOfReading(long secondOfDay, ULONGLONG now);

}  // namespace wochlauf::win32
