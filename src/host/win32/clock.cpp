#include "host/win32/clock.h"

#include <cstdio>

#include "host/clock_reading.h"

namespace wochlauf::win32 {

namespace {

constexpr ULONGLONG kSecond = 10'000'000;  // in 100 ns units

unsigned roundedSecondOf(const SYSTEMTIME& time) {
  const unsigned seconds = time.wHour * 3600u + time.wMinute * 60u + time.wSecond;
  return time.wMilliseconds >= 500 ? seconds + 1 : seconds;
}

FILETIME fileTimeOf(ULONGLONG value) {
  return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

}  // namespace

std::string dateTextOf(const SYSTEMTIME& time) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u-%02u-%04u", unsigned{time.wMonth}, unsigned{time.wDay},
                unsigned{time.wYear});
  return text;
}

std::string timeTextOf(const SYSTEMTIME& time) {
  const unsigned seconds = roundedSecondOf(time);
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}

ULONGLONG systemTimeNow() {
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  return (ULONGLONG{now.dwHighDateTime} << 32) | now.dwLowDateTime;
}

SYSTEMTIME localTimeOf(ULONGLONG systemTime) {
  const FILETIME utc = fileTimeOf(systemTime);
  FILETIME local{};
  SYSTEMTIME time{};
  FileTimeToLocalFileTime(&utc, &local);
  FileTimeToSystemTime(&local, &time);
  return time;
}

ULONGLONG momentOfReading(long secondOfDay, ULONGLONG now) {
  const long readings =
      readingsUntil(static_cast<long>(roundedSecondOf(localTimeOf(now))), secondOfDay);
  if (readings == 0) return now;
  // The reading changes at each half second of the clock; the zone's offset
  // is whole minutes, so local and system time share their fraction.
  const ULONGLONG fraction = now % kSecond;
  const ULONGLONG next = now - fraction + (fraction < kSecond / 2 ? 1 : 3) * (kSecond / 2);
  const ULONGLONG moment = next + static_cast<ULONGLONG>(readings - 1) * kSecond;
  // The zone's rules for that day, not the offset of today.
  SYSTEMTIME utc{}, there{};
  const FILETIME at = fileTimeOf(moment);
  if (!FileTimeToSystemTime(&at, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &there))
    return moment;
  return static_cast<long>(roundedSecondOf(there) % 86400) == secondOfDay ? moment : next;
}

}  // namespace wochlauf::win32
