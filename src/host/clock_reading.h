// The clock as timeText() shows it: a reading in whole seconds of the day
// that changes at each half second of the clock, since it is rounded.
// Every host turns "wake when the reading is S" into a moment of its own
// clock with the same rule.
#pragma once

namespace wochlauf {

// How many more changes of the reading it takes from `reading` until it is
// `wanted` (seconds of the day; 86400, the "24:00:00" of a day's last half
// second, is 0 of the next day). 0 when the reading is `wanted` already or
// went past it less than half a day ago: a clock set forward beyond the
// wanted second has reached it.
long readingsUntil(long reading, long wanted);

}  // namespace wochlauf
