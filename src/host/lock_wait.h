// Waiting for a file that another program holds: a lock on the run log, a
// sharing violation on Windows, the scratch file of another run. Every such
// wait ends: it sleeps between its tries and gives up after its patience.
// A wait for the log tells the user after a second what it waits for; the
// scratch file's wait says nothing, as the probe never speaks but for its
// directory line. Shared by the hosts so both wait and speak alike.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace wochlauf {

// How long the run log is waited for unless WOCHLAUF_LOCK_WAIT says
// otherwise, and the scratch file always.
inline constexpr std::chrono::seconds kLogPatience{60};
inline constexpr std::chrono::seconds kScratchPatience{5};
inline constexpr std::chrono::seconds kLongestLogPatience{3600};

// The run log's patience from the text of WOCHLAUF_LOCK_WAIT (nullptr when
// it is not set): whole seconds from 0 to 3600; anything else is ignored.
std::chrono::seconds logPatienceFrom(const char* setting);

// "WOCHLAUF.LOG ist gesperrt; warte bis zu 60 s ..."
std::string lockNoticeText(std::string_view name, std::chrono::seconds patience);

// One wait for one file. The caller tries, and after each try that found the
// file held asks next() how long to sleep before the next one.
class LockWait {
 public:
  using Clock = std::chrono::steady_clock;
  using Notice = std::function<void(const std::string&)>;

  LockWait(std::string_view name, std::chrono::seconds patience, Notice notice,
           Clock::time_point start = Clock::now());

  // The pause before the next try, or nothing once the patience is spent.
  // Writes the notice once the wait has lasted a second. The pauses grow
  // from a millisecond (another run holds a lock for one write only) to a
  // quarter of a second, so a long wait wakes four times a second.
  std::optional<std::chrono::milliseconds> next(Clock::time_point now = Clock::now());

 private:
  std::string noticeText_;
  Notice notice_;
  Clock::time_point start_;
  Clock::time_point giveUp_;
  std::chrono::milliseconds pause_{1};
  bool noticed_ = false;
};

}  // namespace wochlauf
