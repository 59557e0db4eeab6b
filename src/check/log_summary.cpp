#include "check/log_summary.h"

#include "calendar/date_text.h"

namespace wochlauf::check {
namespace {

bool digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// "mm-dd-yyyy hh:mm:ss", as every stamped line of the log begins.
bool stamped(std::string_view line) {
  if (line.size() < 19) return false;
  return isDateText(line.substr(0, 10)) && line[10] == ' ' && digits(line.substr(11, 2)) &&
         line[13] == ':' && digits(line.substr(14, 2)) && line[16] == ':' &&
         digits(line.substr(17, 2));
}

int dayIndex(std::string_view code) {
  for (int i = 0; i < kDays; ++i)
    if (code == weekCodes()[static_cast<std::size_t>(i)]) return i;
  return -1;
}

// The number of an entry line (" " count " $" command "$" answer), or -1.
long entryNumber(std::string_view rest) {
  if (rest.size() < 5 || rest[0] != ' ') return -1;
  std::string_view count;
  std::size_t after;
  if (rest[1] == '%') {
    const auto end = rest.find(' ', 2);
    if (end == std::string_view::npos) return -1;
    count = rest.substr(2, end - 2);
    after = end;
  } else {
    count = rest.substr(1, 3);
    const auto first = count.find_first_not_of(' ');
    if (first == std::string_view::npos) return -1;
    count = count.substr(first);
    after = 4;
  }
  if (!digits(count) || count.size() > 9) return -1;
  if (rest.substr(after, 2) != " $" || rest.find('$', after + 2) == std::string_view::npos)
    return -1;
  return std::stol(std::string(count));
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
  if (text.empty()) {
    if (open_) damage(number, "leere Zeile mitten in einem Lauf");
    return;
  }
  if (!stamped(text)) {
    damage(number, "keine Zeitangabe am Zeilenanfang");
    return;
  }
  const std::string_view rest = std::string_view(text).substr(19);
  if (rest.rfind(" START ", 0) == 0) {
    if (open_) close(false);
    open_ = LoggedRun{number, text.substr(0, 19), "", 0, false};
    headerLines_ = 0;
    return;
  }
  if (!open_) {
    damage(number, "gehoert zu keinem Lauf (keine START-Zeile davor)");
    return;
  }
  if (headerLines_ < 3) {
    ++headerLines_;
    if (headerLines_ == 3) {
      if (rest.size() == 14 && rest[0] == ' ' && dayIndex(rest.substr(1, 2)) >= 0 &&
          rest[3] == ' ')
        open_->day = std::string(rest.substr(1, 2));
      else
        damage(number, "Tageszeile erwartet");
    }
    return;
  }
  if (rest == " ENDE") {
    close(true);
    return;
  }
  if (rest == "   0") return;  // the run selected nothing
  const long entry = entryNumber(rest);
  if (entry > open_->entries) open_->entries = entry;
  // Anything else stamped is one of the five lines of a directory-mode start.
}

}  // namespace wochlauf::check
