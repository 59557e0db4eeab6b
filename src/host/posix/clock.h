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

// The texts of now, in the time zone found at the first reading.
ClockTexts currentClockTexts();

}  // namespace wochlauf::posix
