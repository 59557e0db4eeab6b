/*
 * Paces a caller that retries a lock: next() gives the pause before each retry, reports the wait
 * once through the notice, and returns nothing when the patience is used up.
 */
#include "host/lock_wait.h"

#include <algorithm>
#include <utility>

namespace wochlauf {

namespace {

constexpr std::chrono::seconds kQuietWait{1};
constexpr std::chrono::milliseconds kLongestPause{250};

}  // namespace

// Anything but plain digits within the limit gives the default. Checking the limit after each
// digit also keeps a long number from overflowing.
std::chrono::seconds logPatienceFrom(const char* setting) {
  if (setting == nullptr || *setting == '\0') return kLogPatience;
  long long seconds = 0;
  for (const char* c = setting; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return kLogPatience;
    seconds = seconds * 10 + (*c - '0');
    if (seconds > kLongestLogPatience.count()) return kLogPatience;
  }
  return std::chrono::seconds(seconds);
}

std::string lockNoticeText(std::string_view name, std::chrono::seconds patience) {
  // ASCII only, as every text of the error output.
  std::string text(name);
  text += " ist gesperrt; warte bis zu ";
  text += std::to_string(patience.count());
  text += " s ...";
  return text;
}

LockWait::LockWait(std::string_view name, std::chrono::seconds patience, Notice notice,
                   Clock::time_point start)
    : noticeText_(lockNoticeText(name, patience)),
      notice_(std::move(notice)),
      start_(start),
      giveUp_(start + patience) {}

std::optional<std::chrono::milliseconds> LockWait::next(Clock::time_point now) {
  if (now >= giveUp_) return std::nullopt;
  if (!noticed_ && now - start_ >= kQuietWait) {
    noticed_ = true;
    if (notice_) notice_(noticeText_);
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp_ - now);
  // The cast drops fractions, so 10.4 ms left becomes 10; the added millisecond carries the last
  // pause past the deadline.
  const auto pause = std::min(pause_, left + std::chrono::milliseconds(1));
  // Pauses double up to the cap, for example 100, 200, 250.
  pause_ = std::min(pause_ * 2, kLongestPause);
  return pause;
}

}  // namespace wochlauf
