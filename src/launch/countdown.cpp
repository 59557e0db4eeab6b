#include "launch/countdown.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "host/ascii.h"
#include "run/run_context.h"
#include "schedule/select_entry.h"

namespace wochlauf {
namespace {

constexpr const char* kHint = "(a) Abbruch Wochlauf, sonstige Taste sofort weiter";
constexpr long kSecondsPerDay = 86400;

long twoDigits(std::string_view text, std::size_t pos) {
  long value = 0;
  for (std::size_t i = pos; i < pos + 2 && i < text.size(); ++i) {
    if (!isAsciiDigit(text[i])) break;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

long firstSecondAbove(float value) { return static_cast<long>(std::floor(value)) + 1; }

// The elapsed second of the next pass that can write or end anything. A
// pass writes one dot at most, so a reading that has left the threshold
// behind (a clock set forward) gets its dots one reading after another.
long nextDueSecond(long elapsed, float threshold, float wait) {
  return std::max(elapsed + 1, std::min(firstSecondAbove(threshold), firstSecondAbove(wait)));
}

}  // namespace

long secondOfDay(std::string_view timeText) {
  return twoDigits(timeText, 0) * 3600 + twoDigits(timeText, 3) * 60 +
         twoDigits(timeText, 6);
}

void runCountdown(RunContext& ctx, const ScheduleEntry& entry) {
  HostServices& host = ctx.host;
  const long start = secondOfDay(host.timeText());
  const std::string hint = kHint;
  host.writeText(hint);

  // Single precision on purpose: the running float sum of the threshold
  // decides on which second each dot appears (100 s gives its 30th dot at
  // 100, not 101), and the dots must fill at most the 80th column.
  const float dotBudget = static_cast<float>(79 - static_cast<long>(hint.size()));
  float threshold = 0.0f;
  const float wait = ctx.confirmationMode ? 2.0f : entry.waitSeconds;
  float secondsPerDot = wait / dotBudget;
  if (secondsPerDot < 1.0f) secondsPerDot = 1.0f;

  // A key typed while the program ran must not end this wait.
  flushKeyboard(ctx);
  for (;;) {
    honourBreak(ctx);
    long now = secondOfDay(host.timeText());
    if (now < start) now += kSecondsPerDay;  // past midnight (or clock set back)
    const float elapsed = static_cast<float>(now - start);
    if (elapsed > threshold) {
      host.writeText(".");
      threshold += secondsPerDot;
    }
    const std::string key = lowerAscii(host.pollKey());
    if (key == "a") abortRun(ctx);
    if (!key.empty()) break;
    if (elapsed > wait) break;
    // Nothing can change before that reading or a key.
    host.waitForKeyOrSecond((start + nextDueSecond(now - start, threshold, wait)) %
                            kSecondsPerDay);
  }
  host.writeLine("");
}

}  // namespace wochlauf
