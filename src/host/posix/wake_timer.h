// An alarm at a moment of the system clock that a poll waits for beside the
// keyboard and the signals. It rings at the moment itself, timed by the
// clock that the time texts are read from, and at once when that clock is
// set, so that neither a margin nor a clock set back keeps a wait asleep.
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
