#include "host/posix/clock.h"

#include <string>

#include "host/clock_reading.h"

namespace wochlauf::posix {
namespace {

constexpr long kHalfSecond = 500'000'000L;

// `value` with at least `width` characters, zeros after a minus sign, as
// printf's "%0*ld" writes it. By hand: the texts are made for every log
// line and every countdown tick, and the formatting engine of the C
// library costs more than all the rest of a reading.
void appendPadded(std::string& out, long value, int width) {
  char digits[24];
  int n = 0;
  unsigned long rest = value < 0 ? 0UL - static_cast<unsigned long>(value)
                                 : static_cast<unsigned long>(value);
  do {
    digits[n++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (value < 0) out.push_back('-');
  for (int pad = width - n - (value < 0 ? 1 : 0); pad > 0; --pad) out.push_back('0');
  while (n > 0) out.push_back(digits[--n]);
}

long roundedSecond(const std::tm& local, long nanoseconds) {
  long second = local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
  if (nanoseconds >= kHalfSecond) ++second;
  // A leap second (tm_sec 60) or the rounding may reach the next day; the
  // texts never go beyond 24:00:00.
  return second > 86400 ? 86400 : second;
}

}  // namespace

ClockTexts clockTexts(const std::tm& local, long nanoseconds) {
  const long second = roundedSecond(local, nanoseconds);

  ClockTexts texts;
  appendPadded(texts.date, local.tm_mon + 1L, 2);
  texts.date.push_back('-');
  appendPadded(texts.date, local.tm_mday, 2);
  texts.date.push_back('-');
  appendPadded(texts.date, local.tm_year + 1900L, 4);
  appendPadded(texts.time, second / 3600, 2);
  texts.time.push_back(':');
  appendPadded(texts.time, second / 60 % 60, 2);
  texts.time.push_back(':');
  appendPadded(texts.time, second % 60, 2);
  return texts;
}

ClockTexts localClockTexts(std::time_t seconds, long nanoseconds) {
  tzset();  // a changed TZ counts from the next reading on
  std::tm local{};
  localtime_r(&seconds, &local);
  return clockTexts(local, nanoseconds);
}

ClockTexts currentClockTexts(timespec* readAt) {
  // The zone is read once: a tzset at every reading would look at the zone
  // file again each time, many times a second in a countdown, and nothing
  // in a run changes TZ.
  static const bool zoneRead = (tzset(), true);
  (void)zoneRead;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  if (readAt != nullptr) *readAt = now;
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  return clockTexts(local, now.tv_nsec);
}

timespec momentOfReading(long secondOfDay, const timespec& now) {
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  const long readings = readingsUntil(roundedSecond(local, now.tv_nsec), secondOfDay);
  if (readings == 0) return now;
  // The reading changes at each half second of the clock.
  const timespec next{now.tv_sec + (now.tv_nsec < kHalfSecond ? 0 : 1), kHalfSecond};
  const timespec moment{next.tv_sec + readings - 1, kHalfSecond};
  std::tm there{};
  localtime_r(&moment.tv_sec, &there);
  return roundedSecond(there, kHalfSecond) % 86400 == secondOfDay ? moment : next;
}

}  // namespace wochlauf::posix
