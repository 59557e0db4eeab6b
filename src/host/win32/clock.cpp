#include "host/win32/clock.h"

#include <cstdio>

namespace wochlauf::win32 {

std::string dateTextOf(const SYSTEMTIME& time) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u-%02u-%04u", unsigned{time.wMonth}, unsigned{time.wDay},
                unsigned{time.wYear});
  return text;
}

std::string timeTextOf(const SYSTEMTIME& time) {
  unsigned seconds = time.wHour * 3600u + time.wMinute * 60u + time.wSecond;
  if (time.wMilliseconds >= 500) ++seconds;
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}

}  // namespace wochlauf::win32
