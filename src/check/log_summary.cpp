#include "check/log_summary.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "check/text.h"
#include "log/log_format.h"

namespace wochlauf::check {
namespace {

// Asked once a run: the codes are taken once, as pairs of bytes, and held
// against the pair all at once (a loop that stopped at the day found would
// guess wrong whenever the day changes, which is every run).
int dayIndex(std::string_view code) {
  using Pair = std::uint16_t;
  static_assert(sizeof(Pair) == log_format::kDayCodeSize && kDays <= 8);
  static const std::array<Pair, 8> codes = [] {
    std::array<Pair, 8> pairs{};
    for (std::size_t i = 0; i < kDays; ++i)
      if (weekCodes()[i].size() == sizeof pairs[i])
        std::memcpy(&pairs[i], weekCodes()[i].data(), sizeof pairs[i]);
    return pairs;
  }();
  if (code.size() != sizeof(Pair)) return -1;
  Pair pair;
  std::memcpy(&pair, code.data(), sizeof pair);
  constexpr unsigned kDayLanes = (1u << (2 * kDays)) - 1;  // two mask bits a code
#if defined(__SSE2__)
  const __m128i all = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes.data()));
  const __m128i same = _mm_cmpeq_epi16(all, _mm_set1_epi16(static_cast<short>(pair)));
  const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(same)) & kDayLanes;
#else
  unsigned found = 0;
  for (std::size_t i = 0; i < kDays; ++i)
    if (pair == codes[i]) found |= 3u << (2 * i);
#endif
  return found != 0 ? std::countr_zero(found) / 2 : -1;
}

// The place of the last blank, npos without one. Asked of every line: the
// bytes after the last blank are passed over eight at a time.
std::size_t lastBlankIn(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  std::size_t end = text.size();
  for (std::uint64_t word; end >= sizeof word; end -= sizeof word) {
    std::memcpy(&word, text.data() + end - sizeof word, sizeof word);
    const std::uint64_t blanks = word ^ (kOnes * ' ');  // a zero byte where a blank is
    if (((blanks - kOnes) & ~blanks & (kOnes << 7)) != 0) break;
  }
  for (; end > 0; --end)
    if (text[end - 1] == ' ') return end - 1;
  return std::string_view::npos;
}

// Where a START line begins inside `text` after other bytes: an old run
// killed in the middle of a line left it without a line end, and the next
// run wrote its START right behind it, so the START line runs to the end,
// its version one word. npos when there is none.
std::size_t startInside(std::string_view text) {
  static const std::string start = log_format::startText("");
  // The blank before the version is the line's last.
  const std::size_t lastBlank = lastBlankIn(text);
  if (lastBlank == std::string_view::npos || lastBlank + 1 < start.size())
    return std::string_view::npos;
  const std::size_t at = lastBlank + 1 - start.size();
  if (at <= log_format::kStampSize || text.substr(at, start.size()) != start ||
      text.find('$', lastBlank) != std::string_view::npos)
    return std::string_view::npos;
  const std::size_t from = at - log_format::kStampSize;
  return log_format::beginsWithStamp(text.substr(from)) ? from : std::string_view::npos;
}

}  // namespace

LogSummary::LogSummary(RunSink runs, DamageSink damage)
    : runSink_(std::move(runs)),
      damageSink_(std::move(damage)),
      lines_([this](const LogLine& read) { line(read); }) {
  lastSlot_.fill(-1);
  lastEndedSlot_.fill(-1);
}

// The lines of one block carry the stamp of its START line, or one a second
// or so later: a line that begins with the last stamp found good needs no new
// look at its shape. Two loads of 16 bytes, the second overlapping the
// first, or three words.
inline bool LogSummary::knownStamp(std::string_view text) const {
  static_assert(log_format::kStampSize > 16 && log_format::kStampSize <= 24);
  if (text.size() < log_format::kStampSize) return false;
#if defined(__SSE2__)
  auto equal = [&](std::size_t at) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(stamp_.data() + at)));
  };
  return _mm_movemask_epi8(_mm_and_si128(equal(0), equal(log_format::kStampSize - 16))) == 0xFFFF;
#else
  auto differs = [&](std::size_t at) {
    std::uint64_t seen, known;
    std::memcpy(&seen, text.data() + at, sizeof seen);
    std::memcpy(&known, stamp_.data() + at, sizeof known);
    return seen ^ known;
  };
  return (differs(0) | differs(8) | differs(log_format::kStampSize - 8)) == 0;
#endif
}

// Asked of nearly every line: the rare turns are calls of their own, and the
// rest stands in the loop that cuts the lines, which a compiler left to
// itself would not do for a function of this size.
[[gnu::always_inline]] inline void LogSummary::stamped(long number, std::string_view text,
                                                       std::uint64_t length) {
  // The empty line that closes a block; blank lines between blocks harm nothing.
  if (text == log_format::kBlockEnd) {
    if (open_) damage(number, "leere Zeile mitten in einem Lauf", text, 0);
    return;
  }
  if (!knownStamp(text)) {
    if (!log_format::beginsWithStamp(text)) [[unlikely]]
      return unstamped(number, text, length);
    std::memcpy(stamp_.data(), text.data(), stamp_.size());
  }
  const std::string_view after = text.substr(log_format::kStampSize);
  if (log_format::isStartText(after)) {
    if (open_) close(false);
    return startRun(number, text);
  }
  if (!open_) {
    damage(number, "geh\x94rt zu keinem Lauf (keine START-Zeile davor)", text, length);
    return;
  }
  // Within the header only a START has a kind that counts.
  if (headerLines_ < log_format::kHeaderLines) {
    if (++headerLines_ == log_format::kHeaderLines) dayLine(number, text, length);
    return;
  }
  using log_format::TextKind;
  const TextKind kind = log_format::kindOfText(after);
  if (kind.kind == TextKind::kEnd) return close(true);
  if (kind.kind == TextKind::kOther) return planLine(number, text, length);
  if (planLines_ > 0) planEnds();
  if (kind.kind == TextKind::kEntry && kind.entry > run().entries) run().entries = kind.entry;
}

void LogSummary::unstamped(long number, std::string_view text, std::uint64_t length) {
  damage(number, "keine Zeitangabe am Zeilenanfang", text, length);
}

// Anything else stamped is one of the plan lines of a directory-mode start,
// which come all together right after their entry line.
void LogSummary::planLine(long number, std::string_view text, std::uint64_t length) {
  if (++planLines_ > log_format::kPlanLines) {
    damage(number, "weder Eintrag noch Programmzeile", text, length);
    return;
  }
  lastPlan_.line = number;
  lastPlan_.start.assign(text.substr(0, DamagedLine::kQuoted));
  lastPlan_.length = length;
}

void LogSummary::feed(std::string_view bytes) {
  lines_.feedQuick(bytes, [this](const LogLine& read) {
    // Most lines are short, ended and hold no START after other text.
    if (!read.mayHoldStart && read.ended && read.whole()) {
      stamped(++lineNumber_, read.head, read.length);
    } else {
      // A copy: the line the cut made then never leaves its registers.
      const LogLine copy = read;
      line(copy);
    }
  });
}

void LogSummary::finish() {
  lines_.finish();
  if (open_) close(false);
  for (std::size_t day = 0; day < kDays; ++day) {
    for (auto [slot, out] : {std::pair{lastSlot_[day], &last_[day]},
                             std::pair{lastEndedSlot_[day], &lastEnded_[day]}}) {
      if (slot >= 0) *out = slots_[static_cast<std::size_t>(slot)];
    }
  }
}

void LogSummary::keep(int& slot) {
  if (slot >= 0) --uses_[static_cast<std::size_t>(slot)];
  slot = static_cast<int>(current_);
  ++uses_[current_];
}

void LogSummary::damage(long number, const std::string& reason, std::string_view text,
                        std::uint64_t length) {
  // A damaged line ends the plan lines before it, and they are told first.
  if (planLines_ > 0 && planLines_ < log_format::kPlanLines && number > lastPlan_.line)
    planEnds();
  ++damaged_;
  if (open_) run().damaged = true;
  if (!damageSink_) return;
  DamagedLine damaged{number, reason, visible(text.substr(0, DamagedLine::kQuoted)), length};
  if (length > DamagedLine::kQuoted) damaged.start += "...";
  damageSink_(damaged);
}

void LogSummary::close(bool ended) {
  planEnds();
  // The run stays in place for the next one to reuse its storage.
  LoggedRun& run = this->run();
  if (runDay_ < 0) run.day.clear();
  open_ = false;
  run.ended = ended;
  ++runs_;
  if (!ended) {
    ++earlyEnds_;
    early_.push_back(run);
    if (early_.size() > kKeptEarly) early_.pop_front();
  }
  const int day = runDay_;
  if (day >= 0) {
    keep(lastSlot_[static_cast<std::size_t>(day)]);
    if (ended) keep(lastEndedSlot_[static_cast<std::size_t>(day)]);
  }
  if (runSink_) runSink_(run);
}

// The run before is closed by the caller: without a call in it, this one
// saves few registers.
void LogSummary::startRun(long number, std::string_view stamp) {
  open_ = true;
  // A slot that no day keeps; there is always one.
  while (uses_[current_] != 0) current_ = current_ + 1 < kSlots ? current_ + 1 : 0;
  LoggedRun& fresh = run();
  fresh.line = number;
  // The day is left as the slot's last run had it and emptied at the close
  // when this run has none: its two letters are then only copied.
  runDay_ = -1;
  fresh.entries = 0;
  fresh.ended = false;
  fresh.damaged = false;
  headerLines_ = 0;
  planLines_ = 0;
  // Sized once for the slot's first run; a run's stamp is then only copied.
  if (fresh.begin.size() == log_format::kStampSize && !firstBegin_.empty()) [[likely]] {
    std::memcpy(fresh.begin.data(), stamp.data(), log_format::kStampSize);
    return;
  }
  firstStamps(stamp);
}

// Last, as a jump: the usual start then keeps few registers.
void LogSummary::firstStamps(std::string_view stamp) {
  run().begin.assign(stamp.substr(0, log_format::kStampSize));
  if (firstBegin_.empty()) firstBegin_ = run().begin;
}

void LogSummary::line(const LogLine& read) {
  const long number = ++lineNumber_;
  // A long line is known by its start and its end: a START stands at the
  // end of a torn line, the closing "$" at the end of an entry.
  const std::string_view text = read.whole() ? read.head : read.tail;
  const std::size_t inside = read.mayHoldStart ? startInside(text) : std::string_view::npos;
  if (inside != std::string_view::npos) {
    damage(number, "abgerissene Zeile, in ihr beginnt der n\x84" "chste Lauf", read.head,
           read.length - (text.size() - inside));
    if (open_) close(false);
    startRun(number, text.substr(inside));
    return;
  }
  if (!read.ended) {
    damage(number, "letzte Zeile ohne Zeilenende (abgerissen)", read.head, read.length);
    return;
  }
  if (read.whole()) return stamped(number, read.head, read.length);
  // The middle of a giant line says nothing about its form.
  stamped(number, std::string(read.head) + std::string(read.tail), read.length);
}

void LogSummary::dayLine(long number, std::string_view text, std::uint64_t length) {
  const auto code = log_format::dayCodeIn(text.substr(log_format::kStampSize));
  runDay_ = code ? dayIndex(*code) : -1;
  if (runDay_ >= 0) [[likely]] {
    // As the stamp: the slot's string has its size from an earlier run.
    std::string& day = run().day;
    if (day.size() != log_format::kDayCodeSize) [[unlikely]]
      day.resize(log_format::kDayCodeSize);
    std::memcpy(day.data(), code->data(), log_format::kDayCodeSize);
  } else {
    damage(number, "Tageszeile erwartet", text, length);
  }
}

// A directory-mode start writes all its plan lines; fewer mean that the last
// of them was torn (or that the run was killed between them).
void LogSummary::planEnds() {
  const std::size_t seen = std::exchange(planLines_, 0);
  if (seen == 0 || seen >= log_format::kPlanLines) return;
  damage(lastPlan_.line,
         "unvollst\x84ndig: " + std::to_string(seen) + " von " +
             std::to_string(log_format::kPlanLines) + " Programmzeilen",
         lastPlan_.start, lastPlan_.length);
}

}  // namespace wochlauf::check
