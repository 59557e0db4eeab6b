#include "check/log_summary.h"

#include "log/log_format.h"

namespace wochlauf::check {
namespace {

int dayIndex(std::string_view code) {
  for (int i = 0; i < kDays; ++i)
    if (code == weekCodes()[static_cast<std::size_t>(i)]) return i;
  return -1;
}

}  // namespace

LogSummary::LogSummary(RunSink runs, DamageSink damage)
    : runSink_(std::move(runs)), damageSink_(std::move(damage)) {}

void LogSummary::feed(std::string_view bytes) {
  if (splitter_.inputDone()) return;
  splitter_.feed(bytes);
  takeLines();
}

void LogSummary::finish() {
  splitter_.finish();
  takeLines();
  if (open_) close(false);
}

void LogSummary::takeLines() {
  std::string_view text;
  while (splitter_.next(text) == LineSplitter::Next::Line) line(std::string(text));
}

void LogSummary::damage(long line, const std::string& reason) {
  ++damaged_;
  if (damageSink_) damageSink_(line, reason);
}

void LogSummary::close(bool ended) {
  LoggedRun run = std::move(*open_);
  open_.reset();
  run.ended = ended;
  ++runs_;
  if (!ended) {
    ++earlyEnds_;
    early_.push_back(run);
    if (early_.size() > kKeptEarly) early_.pop_front();
  }
  const int day = dayIndex(run.day);
  if (day >= 0) last_[static_cast<std::size_t>(day)] = run;
  if (runSink_) runSink_(run);
}

void LogSummary::line(std::string text) {
  const long number = ++lineNumber_;
  // The empty line that closes a block; blank lines between blocks harm nothing.
  if (text == log_format::kBlockEnd) {
    if (open_) damage(number, "leere Zeile mitten in einem Lauf");
    return;
  }
  if (!log_format::beginsWithStamp(text)) {
    damage(number, "keine Zeitangabe am Zeilenanfang");
    return;
  }
  const std::string_view rest = std::string_view(text).substr(log_format::kStampSize);
  if (log_format::isStartText(rest)) {
    if (open_) close(false);
    open_ = LoggedRun{number, text.substr(0, log_format::kStampSize), "", 0, false};
    headerLines_ = 0;
    return;
  }
  if (!open_) {
    damage(number, "gehoert zu keinem Lauf (keine START-Zeile davor)");
    return;
  }
  if (headerLines_ < log_format::kHeaderLines) {
    ++headerLines_;
    if (headerLines_ == log_format::kHeaderLines) {
      const auto code = log_format::dayCodeIn(rest);
      if (code && dayIndex(*code) >= 0)
        open_->day = std::string(*code);
      else
        damage(number, "Tageszeile erwartet");
    }
    return;
  }
  if (rest == log_format::endText()) {
    close(true);
    return;
  }
  if (rest == log_format::noneSelectedText()) return;
  const long entry = log_format::entryNumberIn(rest).value_or(-1);
  if (entry > open_->entries) open_->entries = entry;
  // Anything else stamped is one of the plan lines of a directory-mode start.
}

}  // namespace wochlauf::check
