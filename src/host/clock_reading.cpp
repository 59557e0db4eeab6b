/*
 * Wraps the distance into 0 to 86399, since % may be negative, and takes more than half a day as
 * past.
 */
#include "host/clock_reading.h"

namespace wochlauf {

long readingsUntil(long reading, long wanted) {
  constexpr long kDay = 86400;
  const long ahead = ((wanted - reading) % kDay + kDay) % kDay;
  return ahead <= kDay / 2 ? ahead : 0;
}

}  // namespace wochlauf
