// An alarm at a moment of the system clock that a poll waits for beside the
// keyboard and the signals. It rings at the moment itself, timed by the
// clock that the time texts are read from, also when that clock is stepped
// or slewed against the one that times a poll's limit (on some virtual
// machines the two part by half a percent). It is not cancelled when the
// clock is set: where the clock is stepped many times a second, that would
// wake a wait each time. A clock set back is the poll limit's to notice.
#pragma once

#include <ctime>

namespace wochlauf::posix {

class WakeTimer {
 public:
  WakeTimer() = default;
  ~WakeTimer();
  WakeTimer(const WakeTimer&) = delete;
  WakeTimer& operator=(const WakeTimer&) = delete;

  // Sets the alarm to `moment` (CLOCK_REALTIME) and gives the descriptor to
  // poll for it, or -1 when there is no alarm to be had: the caller then
  // times its poll itself. Made at the first call, not before.
  int set(const timespec& moment);
  // After the poll: whether the alarm rang, and rang on time. One that rang
  // before its moment, or had not rung half a second after it, does not follow
  // the clock that is read here (a library that fakes the time, say): from
  // then on set() gives -1 rather than let a wait spin or sleep too long.
  void afterWait();

 private:
  int fd_ = -1;
  bool unusable_ = false;
  timespec moment_{};
};

}  // namespace wochlauf::posix
