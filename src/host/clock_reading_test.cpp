#include "host/clock_reading.h"

#include <gtest/gtest.h>

namespace wochlauf {
namespace {

TEST(ReadingsUntil, CountsForwardAcrossMidnightAndTakesWhatIsPastAsReached) {
  const struct {
    long reading, wanted, readings;
  } cases[] = {
      {36000, 36001, 1},
      {36000, 36125, 125},
      {36000, 36000, 0},
      {36005, 36001, 0},     // the clock went past it (set forward, or a slow pass)
      {86399, 0, 1},         // 24:00:00 is the next reading after 23:59:59
      {86400, 0, 0},         // and it is the same second as 00:00:00
      {86400, 1, 1},
      {86395, 5, 10},
      {10, 86395, 0},        // just after midnight, 23:59:55 is past
      {0, 43200, 43200},     // half a day ahead is still ahead
      {0, 43201, 0},         // more than that is the past
  };
  for (const auto& c : cases)
    EXPECT_EQ(readingsUntil(c.reading, c.wanted), c.readings) << c.reading << " -> " << c.wanted;
}

}  // namespace
}  // namespace wochlauf
