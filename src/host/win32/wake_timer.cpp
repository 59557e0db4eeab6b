#include "host/win32/wake_timer.h"

#include <initializer_list>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace wochlauf::win32 {
namespace {

HANDLE newTimer(DWORD flags) {
  return CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_MANUAL_RESET | flags,
                                TIMER_ALL_ACCESS);
}

bool setTimer(HANDLE timer, ULONGLONG moment) {
  // A positive due time is a moment of the system clock, not a span.
  LARGE_INTEGER due;
  due.QuadPart = static_cast<LONGLONG>(moment);
  return SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) != 0;
}

}  // namespace

WakeTimer::~WakeTimer() {
  if (timer_ != nullptr) CloseHandle(timer_);
}

HANDLE WakeTimer::set(ULONGLONG moment) {
  if (timer_ != nullptr) return setTimer(timer_, moment) ? timer_ : nullptr;
  if (unusable_) return nullptr;
  // The high-resolution kind rings to the millisecond, the plain one at the
  // system's tick; older systems have only the plain one.
  for (const DWORD kind : {DWORD{CREATE_WAITABLE_TIMER_HIGH_RESOLUTION}, DWORD{0}}) {
    timer_ = newTimer(kind);
    if (timer_ != nullptr && setTimer(timer_, moment)) return timer_;
    if (timer_ != nullptr) CloseHandle(timer_);
    timer_ = nullptr;
  }
  unusable_ = true;
  return nullptr;
}

}  // namespace wochlauf::win32
