/*
 * Wakes a wait at a wall-clock moment through a timerfd: set() arms it and returns the descriptor,
 * afterWait() compares it with the clock, and after a mismatch set() returns -1.
 */
#include "host/posix/wake_timer.h"

#include <cstdint>
#include <unistd.h>

#include "host/posix/clock.h"

#ifdef __linux__
#include <sys/timerfd.h>
#endif

namespace wochlauf::posix {

WakeTimer::~WakeTimer() {
  if (fd_ >= 0) close(fd_);
}

#ifdef __linux__

int WakeTimer::set(const timespec& moment) {
  if (unusable_) return -1;
  if (fd_ < 0) fd_ = timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK);
  // The zero interval makes it ring once per set().
  const itimerspec alarm{{0, 0}, moment};
  if (fd_ < 0 ||
      timerfd_settime(fd_, TFD_TIMER_ABSTIME, &alarm, nullptr) != 0) {
    unusable_ = true;
    return -1;
  }
  moment_ = moment;
  return fd_;
}

void WakeTimer::afterWait() {
  if (unusable_ || fd_ < 0) return;
  std::uint64_t rings = 0;
  const ssize_t n = read(fd_, &rings, sizeof rings);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const long long late = nanosecondsOf(now) - nanosecondsOf(moment_);
  // Ringing early, or silence half a second past the moment, rules the timer out; silence at 499
  // ms is tolerated.
  if (n > 0 ? late < 0 : late >= 500'000'000LL) unusable_ = true;
}

#else

int WakeTimer::set(const timespec&) { return -1; }
void WakeTimer::afterWait() {}

#endif

}  // namespace wochlauf::posix
