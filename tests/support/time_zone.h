// Sets the time zone of the test process for the C library's local time and
// puts the old one back, so that a test of local time does not depend on the
// machine it runs on.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace wochlauf::testing {

class TimeZone {
 public:
  explicit TimeZone(const std::string& zone) {
    if (const char* before = std::getenv("TZ")) before_ = before;
    set(zone);
  }
  ~TimeZone() {
    if (before_)
      set(*before_);
    else
      set("");
  }
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;

  static void set(const std::string& zone) {
#ifdef _WIN32
    _putenv_s("TZ", zone.c_str());  // "" removes it
    _tzset();
#else
    if (zone.empty())
      unsetenv("TZ");
    else
      setenv("TZ", zone.c_str(), 1);
    tzset();
#endif
  }

 private:
  std::optional<std::string> before_;
};

}  // namespace wochlauf::testing
