// An alarm at a moment of the system clock that a wait can sleep on beside
// the keyboard and the interruption event: it rings at the moment itself
// rather than after a wait timed in milliseconds by another clock.
#pragma once

#include <windows.h>

namespace wochlauf::win32 {

class WakeTimer {
 public:
  WakeTimer() = default;
  ~WakeTimer();
  WakeTimer(const WakeTimer&) = delete;
  WakeTimer& operator=(const WakeTimer&) = delete;

  // Sets the alarm to `moment` (system time as win32/clock.h counts it) and
  // gives the handle to wait on, or nullptr when there is no alarm to be
  // had: the caller times its wait itself. Made at the first call.
  HANDLE set(ULONGLONG moment);

 private:
  HANDLE timer_ = nullptr;
  bool unusable_ = false;
};

}  // namespace wochlauf::win32
