// Date and time texts of the local clock (TZ honoured).
#pragma once

#include <ctime>
#include <string>

namespace wochlauf::posix {

struct ClockTexts {
  std::string date;  // "mm-dd-yyyy"
  std::string time;  // "hh:mm:ss", rounded to the nearest second
};

// `local` is a broken-down local time and `nanoseconds` the fraction of its
// second. The time is rounded half up; the last half second of a day reads
// "24:00:00" while the date is still that day's, as on the old PC clock.
ClockTexts clockTexts(const std::tm& local, long nanoseconds);

// The texts of an instant in the local time zone, as TZ says at this call.
ClockTexts localClockTexts(std::time_t seconds, long nanoseconds);

// The texts of now, in the time zone found at the first reading; the instant
// read goes to `readAt` when one is given.
ClockTexts currentClockTexts(timespec* readAt = nullptr);

// A clock reading in nanoseconds, and back.
constexpr long long nanosecondsOf(const timespec& t) {
  return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}
constexpr timespec timespecOf(long long nanoseconds) {
  return timespec{static_cast<std::time_t>(nanoseconds / 1'000'000'000LL),
                  static_cast<long>(nanoseconds % 1'000'000'000LL)};
}

// The first instant, on CLOCK_REALTIME, at which the time text reads
// `secondOfDay` when the clock stands at `now`; `now` itself when it reads
// that second already or went past it (host/clock_reading.h). Should the
// zone's offset change before then (summer time), the instant of the
// reading's next change instead, so that a wait looks again.
timespec momentOfReading(long secondOfDay, const timespec& now);

}  // namespace wochlauf::posix
