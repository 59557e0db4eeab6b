#include "check/report.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <exception>
#include <memory>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "check/console_text.h"
#include "check/day_preview.h"
#include "check/json_stream.h"
#include "check/machine_check.h"
#include "check/text.h"
#include "check/week_table.h"
#include "host/platform_host.h"
#include "log/log_format.h"

namespace wochlauf::check {
namespace {

using nlohmann::json;

// A step of the host on the file `name`; its failure names the file.
template <typename Step>
auto onFile(const std::string& name, Step step) {
  try {
    return step();
  } catch (const HostFailure& failure) {
    throw FileFailure(name, failure.what());
  }
}

// Reads a whole file through the host in pieces, so memory stays flat.
template <typename Feed>
void readThrough(HostServices& host, const std::string& name, Feed feed,
                 std::size_t piece = std::size_t{1} << 16) {
  const FileId file = onFile(name, [&] { return host.openForReading(name); });
  try {
    const std::unique_ptr<FileBlocks> blocks = host.readBlocks(file, piece);
    for (;;) {
      const std::string_view block = onFile(name, [&] { return blocks->next(); });
      if (block.empty()) break;
      feed(block);
    }
  } catch (...) {
    host.closeFile(file);
    throw;
  }
  host.closeFile(file);
}

// The report for a reader: the findings alone, or the views asked for.
class TextReport final : public Report {
 public:
  TextReport(const Request& request, std::ostream& out)
      : request_(request), out_(out), views_(request.day || request.week || request.logName) {
    if (request.day) preview_.emplace(out, request.day->index, request.day->title, request.today);
    if (request.week) table_.emplace(out, request.today);
  }

  bool wantsLines() const override { return preview_ || table_; }
  void begin() override {}

  void finding(const Finding& finding) override {
    if (views_) return;
    out_ << shown(request_.file);
    if (finding.editorLine > 0) out_ << ':' << finding.editorLine;
    out_ << ": " << levelText(finding.level) << ": " << finding.text;
    // An editor jumps to its own line; the run's own count follows.
    if (finding.line != finding.editorLine) out_ << " (f\x81r den Lauf Zeile " << finding.line << ')';
    out_ << '\n';
  }

  // With the week the day comes after it, from a pass of its own.
  void line(long number, std::string_view text, bool entryLine,
            const Outcomes& outcomes) override {
    if (table_)
      table_->line(number, text, entryLine, outcomes);
    else if (preview_)
      preview_->line(number, text, outcomes);
  }

  void scheduleEnd(const ScheduleCheck& checker) override {
    if (table_) table_->finish(checker);
    if (!preview_) return;
    if (table_) {
      out_ << '\n';
      dayPass_(request_.day->index, [&](long number, std::string_view text, bool,
                                        const Outcomes& outcomes) {
        preview_->line(number, text, outcomes);
      });
    }
    preview_->finish(checker);
  }

  void logBegin() override {
    if (request_.day || request_.week) out_ << '\n';
    out_ << "Protokoll " << shown(*request_.logName) << ":\n"
         << "  Beginn               Tag   Eintr\x84ge  Ende\n";
  }

  // A log holds a row for every run: they are made here and go out in large
  // pieces, not one stream write each.
  void loggedRun(const LoggedRun& run) override {
    using namespace std::string_view_literals;
    constexpr std::string_view ended = "  ENDE"sv, early = "  vorzeitig beendet"sv,
                               damaged = ", besch\x84" "digt"sv;
    // The row is made in its piece, its parts copied at sizes known here
    // where they can be: a copy of a size known only at run time is a call.
    const std::string_view begin = run.begin;
    const std::string_view day = run.day.empty() ? "?"sv : std::string_view(run.day);
    char count[24];
    // Most runs start fewer than ten entries: their digit needs no call.
    const auto digits =
        run.entries >= 0 && run.entries < 10
            ? (count[0] = static_cast<char>('0' + run.entries), std::size_t{1})
            : static_cast<std::size_t>(
                  std::to_chars(count, count + sizeof count, run.entries).ptr - count);
    const std::size_t most = 2 + begin.size() + 2 + day.size() + 3 + 2 + 9 + sizeof count +
                             early.size() + damaged.size() + 1;
    std::unique_ptr<char[]> spill;  // for texts longer than any the log gives
    if (most > kRowRoom) spill.reset(new char[most]);
    char* const row = spill ? spill.get() : rows_.get() + rowsUsed_;
    char* out = row;
    auto put = [&](std::string_view text, std::size_t usual) {
      if (text.size() == usual)
        std::memcpy(out, text.data(), usual);
      else
        std::memcpy(out, text.data(), text.size());
      out += text.size();
    };
    // Sixteen blanks, of which the row keeps what it needs: what follows
    // overwrites the rest.
    auto blanks = [&](std::size_t n) { out = static_cast<char*>(std::memset(out, ' ', 16)) + n; };
    blanks(2);
    put(begin, log_format::kStampSize);
    blanks(2);
    put(day, log_format::kDayCodeSize);
    blanks((day.size() < 3 ? 3 - day.size() : 0) + 2 + (digits < 9 ? 9 - digits : 0));
    std::memcpy(out, count, sizeof count);  // the row has the room
    out += digits;
    put(run.ended ? ended : early, ended.size());
    if (run.damaged) put(damaged, damaged.size());
    *out++ = '\n';
    if (spill) {
      flushRows();
      out_.write(row, out - row);
    }
    rowsUsed_ += spill ? 0 : static_cast<std::size_t>(out - row);
    if (rowsUsed_ >= kRowsPiece) flushRows();
  }

  void abandon(const std::string&, const std::optional<std::string>&) override { flushRows(); }

  void damagedLine(const DamagedLine& line) override {
    flushRows();
    out_ << shown(*request_.logName) << ':' << line.line
         << ": Warnung: besch\x84" "digte oder fremde Zeile (" << line.reason
         << "), \x81" "bersprungen";
    if (line.length > DamagedLine::kQuoted)
      out_ << ": \"" << asScheduleBytes(line.start) << '"' << cutLength(line.length);
    else if (line.length > 0)
      out_ << ": \"" << asScheduleBytes(line.start) << '"';
    out_ << ".\n";
  }

  void logEnd(const LogSummary& summary, const MissedDays& missed) override;
  void end(const ScheduleCheck& checker) override;

 private:
  void lastRuns(const LogSummary& summary);
  void earlyRuns(const LogSummary& summary);
  void missedDays(const MissedDays& missed);
  void flushRows() {
    if (rowsUsed_ == 0) return;
    out_.write(rows_.get(), static_cast<std::streamsize>(std::exchange(rowsUsed_, 0)));
  }

  // A row is made where it goes out: a piece not yet full has room for one.
  static constexpr std::size_t kRowsPiece = 1 << 16, kRowRoom = 128;
  const Request& request_;
  std::ostream& out_;
  const bool views_;
  std::unique_ptr<char[]> rows_{new char[kRowsPiece + kRowRoom]};
  std::size_t rowsUsed_ = 0;
  std::optional<DayPreview> preview_;
  std::optional<WeekTable> table_;
};

void TextReport::logEnd(const LogSummary& summary, const MissedDays& missed) {
  flushRows();
  if (summary.runs() == 0) out_ << "  (keine L\x84ufe)\n";
  lastRuns(summary);
  earlyRuns(summary);
  missedDays(missed);
  out_ << "Summe: " << summary.runs() << (summary.runs() == 1 ? " Lauf, " : " L\x84ufe, ")
       << summary.earlyEnds() << " vorzeitig beendet, " << summary.damagedLines()
       << (summary.damagedLines() == 1 ? " besch\x84" "digte Zeile.\n" : " besch\x84" "digte Zeilen.\n");
}

void TextReport::lastRuns(const LogSummary& summary) {
  out_ << "Letzter Lauf je Wochentag:\n";
  for (int i = 0; i < kDays; ++i) {
    const auto& run = summary.lastPerDay()[static_cast<std::size_t>(i)];
    out_ << "  " << weekCodes()[static_cast<std::size_t>(i)] << "  ";
    if (run)
      out_ << run->begin << "  " << run->entries
           << (run->entries == 1 ? " Eintrag, " : " Eintr\x84ge, ")
           << (run->ended ? "ENDE" : "vorzeitig beendet") << '\n';
    else
      out_ << "-\n";
  }
}

void TextReport::earlyRuns(const LogSummary& summary) {
  out_ << "Vorzeitig beendet (ohne ENDE: \"a\", Wartezeit \x81" "ber 1 Stunde, "
          "Unterbrechung oder Absturz):\n";
  if (summary.early().empty()) out_ << "  keiner\n";
  if (summary.earlyEnds() > static_cast<long>(summary.early().size()))
    out_ << "  (die letzten " << summary.early().size() << " von " << summary.earlyEnds()
         << "; alle stehen oben in der Liste der L\x84ufe)\n";
  for (const LoggedRun& run : summary.early())
    out_ << "  " << run.begin << "  " << (run.day.empty() ? "?" : run.day) << "  (Zeile "
         << run.line << ")\n";
}

std::string daysText(long days) { return std::to_string(days) + (days == 1 ? " Tag" : " Tagen"); }

void TextReport::missedDays(const MissedDays& missed) {
  out_ << "Letzter Lauf bis zum ENDE je Wochentag mit Eintr\x84gen";
  if (missed.spanStart) out_ << " (Zeitraum ab " << isoText(*missed.spanStart) << ")";
  out_ << ":\n";
  bool any = false;
  for (int i = 0; i < kDays; ++i) {
    const WeekdayWatch& day = missed.days[static_cast<std::size_t>(i)];
    if (!day.scheduled) continue;
    any = true;
    out_ << "  " << weekCodes()[static_cast<std::size_t>(i)] << "  "
         << (day.lastEnded ? isoText(*day.lastEnded) : std::string("keiner"));
    if (day.idleDays && day.lastEnded && *day.lastEnded >= *missed.spanStart)
      out_ << (*day.idleDays == 0 ? ", heute" : ", vor " + daysText(*day.idleDays));
    else if (day.idleDays)
      out_ << " im Zeitraum von " << daysText(*day.idleDays);
    out_ << (day.missed ? "  VERS\x8EUMT\n" : "\n");
  }
  if (!any) out_ << "  (kein Wochentag hat Eintr\x84ge)\n";
  for (int i = 0; i < kDays; ++i) {
    const WeekdayWatch& day = missed.days[static_cast<std::size_t>(i)];
    if (day.missed)
      out_ << *request_.logName << ": " << levelText(Level::Warning) << ": " << missedText(i, day)
           << '\n';
  }
}

void TextReport::end(const ScheduleCheck& checker) {
  const long errors = checker.count(Level::Error);
  const long warnings = checker.count(Level::Warning);
  const long notes = checker.count(Level::Note);
  if (views_) out_ << '\n';
  out_ << shown(request_.file) << ": " << checker.lineCount()
       << (checker.lineCount() == 1 ? " Zeile, " : " Zeilen, ") << checker.entryLineCount()
       << (checker.entryLineCount() == 1 ? " Eintragszeile; " : " Eintragszeilen; ");
  if (errors + warnings + notes == 0)
    out_ << "keine Befunde.\n";
  else
    out_ << errors << " Fehler, " << warnings << (warnings == 1 ? " Warnung, " : " Warnungen, ")
         << notes << (notes == 1 ? " Hinweis.\n" : " Hinweise.\n")
         << (views_ ? "Die Befunde zeigt wochlauf-pruefen ohne Option.\n" : "");
}

// Schedule texts by their start, as every view quotes them; a cut line
// says its length.
json stepJson(const Step& step, std::string_view text, std::optional<Date> next) {
  json commands = json::array();
  for (const std::string& command : step.commands) commands.push_back(startOf(command));
  json out = {{"zeile", step.line},
              {"naechster_lauf", next ? json(isoText(*next)) : json(nullptr)},
              {"nummer", step.number},
              {"text", startOf(text)},
              {"kommandos", std::move(commands)},
              {"warte", static_cast<double>(step.wait)}};
  if (text.size() > kQuotedBytes) out["laenge"] = text.size();
  if (!step.refusals.empty()) {
    std::string refused;
    for (const std::string& refusal : step.refusals)
      refused += (refused.empty() ? "" : " | ") + refusal;
    out["verweigert"] = refused;
  }
  if (step.missing.missing != MachineAnswer::Missing::Nothing)
    out["fehlt"] = {{"art", missingKey(step.missing.missing)},
                    {"name", startOf(step.missing.name)}};
  out["gestartet"] =
      !step.programRefused && step.missing.missing == MachineAnswer::Missing::Nothing;
  return out;
}

// A run's members, for the list of all runs and for the few shown again.
std::array<JsonStream::Member, 6> runMembers(const LoggedRun& run) {
  using Scalar = JsonStream::Scalar;
  return {{{"beginn", Scalar(std::string_view(run.begin))},
           {"beschaedigt", Scalar(run.damaged)},
           {"eintraege", Scalar(run.entries)},
           {"ende", Scalar(run.ended)},
           {"tag", run.day.empty() ? Scalar(nullptr) : Scalar(std::string_view(run.day))},
           {"zeile", Scalar(run.line)}}};
}

json runJson(const LoggedRun& run) {
  json out = json::object();
  for (const auto& [name, scalar] : runMembers(run))
    out[std::string(name)] = std::visit([](auto v) { return json(v); }, scalar);
  return out;
}

json weekdayJson(const WeekdayWatch& day) {
  return {{"eintraege", day.scheduled},
          {"letzter_mit_ende", day.lastEnded ? json(isoText(*day.lastEnded)) : json(nullptr)},
          {"tage_ohne_lauf", day.idleDays ? json(*day.idleDays) : json(nullptr)},
          {"versaeumt", day.missed}};
}

// The report for scripts: one JSON object, written as the results come. Its
// members stand in the order of their names, as they always have; what comes
// later in the document than it is found (each day's steps, the log's runs
// beside its damaged lines) is read again when its place is reached.
class JsonReport final : public Report {
 public:
  JsonReport(const Request& request, std::ostream& out)
      : request_(request), out_(out), json_(out, 0, platformScheduleUtf8) {}

  bool wantsLines() const override { return false; }

  void begin() override {
    begun_ = true;
    json_.openObject();
    json_.key("befunde");
    json_.openArray();
  }

  // The text mixes the checker's words and schedule bytes: decoded here,
  // each part by its own rule, and written as it is.
  void finding(const Finding& finding) override {
    json_.openObject();
    json_.key("art");
    json_.value(finding.kind);
    json_.key("editor_zeile");
    json_.value(finding.editorLine);
    json_.key("stufe");
    json_.value(levelKey(finding.level));
    json_.key("text");
    json_.raw(json(forJson(finding.text)).dump(-1, ' ', false, json::error_handler_t::replace));
    json_.key("zeile");
    json_.value(finding.line);
    json_.close();
  }

  void line(long, std::string_view, bool, const Outcomes&) override {}

  void scheduleEnd(const ScheduleCheck& checker) override {
    json_.close();
    json_.key("datei");
    json_.value(request_.file);
    json_.key("eintragszeilen");
    json_.value(checker.entryLineCount());
  }

  void logBegin() override {
    json_.key("protokoll");
    json_.openObject();
    json_.key("beschaedigt");
    json_.openArray();
  }

  // The damaged lines come first in the document; both lists may be long.
  bool damageBeforeRuns() const override { return true; }

  void damagedLine(const DamagedLine& line) override {
    json_.value(
        {{"zeile", line.line}, {"grund", line.reason}, {"anfang", line.start}, {"laenge", line.length}});
  }

  void runsBegin() override {
    json_.close();
    json_.key("datei");
    json_.value(*request_.logName);
    json_.key("heute");
    json_.value(request_.today ? json(isoText(*request_.today)) : json(nullptr));
    json_.key("laeufe");
    json_.openArray();
  }

  // There is one for every run: written without a document.
  void loggedRun(const LoggedRun& run) override { json_.flatObject(runMembers(run)); }

  void logEnd(const LogSummary& summary, const MissedDays& missed) override;
  void end(const ScheduleCheck& checker) override;

  void abandon(const std::string& reason, const std::optional<std::string>& file) override {
    if (!begun_)
      begin();
    else if (json_.openLevels() == 0)
      return;
    while (json_.openLevels() > 1) json_.close();
    json_.key("abbruch");
    json_.raw(json(forJson(reason)).dump(-1, ' ', false, json::error_handler_t::replace));
    json_.key("abbruch_datei");
    json_.value(file ? json(*file) : json(nullptr));
    json_.close();
    out_ << '\n';
  }

 private:
  // With --tag only the day asked for.
  bool shows(int day) const { return !request_.day || request_.day->index == day; }
  void day(int index, const ScheduleCheck& checker);

  const Request& request_;
  std::ostream& out_;
  JsonStream json_;
  bool begun_ = false;
};

void JsonReport::logEnd(const LogSummary& summary, const MissedDays& missed) {
  json_.close();
  json last = json::object();
  for (int i = 0; i < kDays; ++i) {
    const auto& run = summary.lastPerDay()[static_cast<std::size_t>(i)];
    last[weekCodes()[static_cast<std::size_t>(i)]] = run ? runJson(*run) : json(nullptr);
  }
  json_.key("letzte");
  json_.value(last);
  json missedList = json::array();
  json weekdays = json::object();
  for (int i = 0; i < kDays; ++i) {
    const WeekdayWatch& day = missed.days[static_cast<std::size_t>(i)];
    const std::string& code = weekCodes()[static_cast<std::size_t>(i)];
    weekdays[code] = weekdayJson(day);
    if (day.missed)
      missedList.push_back({{"tag", code},
                            {"stufe", levelKey(Level::Warning)},
                            {"art", std::string(kMissedKind.name())},
                            {"text", missedText(i, day)}});
  }
  json_.key("versaeumt");
  json_.value(missedList);
  json early = json::array();
  for (const LoggedRun& run : summary.early()) early.push_back(runJson(run));
  json_.key("vorzeitig");
  json_.value(early);
  json_.key("vorzeitig_anzahl");
  json_.value(summary.earlyEnds());
  json_.key("wochentage");
  json_.value(weekdays);
  json_.key("zeitraum_ab");
  json_.value(missed.spanStart ? json(isoText(*missed.spanStart)) : json(nullptr));
  json_.close();
}

void JsonReport::day(int index, const ScheduleCheck& checker) {
  const DayRun& run = checker.day(index);
  json_.key(weekCodes()[static_cast<std::size_t>(index)]);
  json_.openObject();
  json_.key("eintraege");
  json_.value(run.entries());
  json_.key("rueckkehr");
  json_.value(run.returns());
  json_.key("rueckkehr_kommandos");
  json_.value(checker.returnCommands(index));
  json_.key("schritte");
  json_.openArray();
  // A schedule gone since the first pass still leaves the day whole, with
  // the steps read so far, before the document says why it ends.
  std::exception_ptr failed;
  try {
    dayPass_(index, [&](long, std::string_view text, bool, const Outcomes& outcomes) {
      const LineOutcome& outcome = outcomes[static_cast<std::size_t>(index)];
      if (outcome.fate != LineFate::Step) return;
      json_.value(stepJson(outcome.step, text,
                           request_.today ? nextRunOf(*request_.today, outcomes) : std::nullopt));
    });
  } catch (const HostFailure&) {
    failed = std::current_exception();
  }
  json_.close();
  json_.key("starts");
  json_.value(run.starts());
  json_.key("stopp");
  json_.value(run.stopped() ? json(run.stopLine()) : json(nullptr));
  json_.key("wartezeit");
  json_.value(run.waitSum());
  json_.close();
  if (failed) std::rethrow_exception(failed);
}

void JsonReport::end(const ScheduleCheck& checker) {
  std::array<int, kDays> byCode{};
  for (int i = 0; i < kDays; ++i) byCode[static_cast<std::size_t>(i)] = i;
  std::sort(byCode.begin(), byCode.end(), [](int a, int b) {
    return weekCodes()[static_cast<std::size_t>(a)] < weekCodes()[static_cast<std::size_t>(b)];
  });
  json_.key("tage");
  json_.openObject();
  for (const int i : byCode)
    if (shows(i)) day(i, checker);
  json_.close();
  json_.key("zeilen");
  json_.value(checker.lineCount());
  json_.key("zusammenfassung");
  json_.value({{"fehler", checker.count(Level::Error)},
               {"warnungen", checker.count(Level::Warning)},
               {"hinweise", checker.count(Level::Note)}});
  json_.close();
  out_ << '\n';
}

}  // namespace

namespace {

// A log may be years of runs, read at the speed of a copy: fewer, larger
// blocks cost the kernel fewer reads and a host that reads ahead fewer
// hand-overs.
constexpr std::size_t kLogPiece = std::size_t{1} << 19;

// A report that wants the damaged lines first gets them from a pass of their
// own: either list may be as long as the log, and neither is kept. A run that
// appends in between adds to the second pass only.
void gatherLog(const Request& request, HostServices& host, const ScheduleCheck& checker,
               Report& report) {
  const std::string& name = *request.logName;
  auto onDamage = [&](const DamagedLine& line) { report.damagedLine(line); };
  report.logBegin();
  const bool twice = report.damageBeforeRuns();
  if (twice) {
    LogSummary damage({}, onDamage);
    readThrough(host, name, [&](std::string_view bytes) { damage.feed(bytes); }, kLogPiece);
    damage.finish();
  }
  report.runsBegin();
  LogSummary summary([&](const LoggedRun& run) { report.loggedRun(run); },
                     twice ? LogSummary::DamageSink() : LogSummary::DamageSink(onDamage));
  readThrough(host, name, [&](std::string_view bytes) { summary.feed(bytes); }, kLogPiece);
  summary.finish();
  report.logEnd(summary, missedDays(checker, summary, request.today, request.since));
}

// A pass over the schedule for one day's lines: it costs a line of another
// day no more than the run's quick day test, and a step no more than the
// first pass did.
void passForDay(const Request& request, HostServices& host, int day,
                const ScheduleCheck::LineSink& lines) {
  ScheduleCheck pass(host.currentDirectory(), host, {}, lines, request.file, request.machine);
  pass.followOnly(day, request.today ? daysBefore(*request.today, day) : 0);
  readThrough(host, request.file, [&](std::string_view bytes) { pass.feed(bytes); });
  pass.finish();
}

}  // namespace

int gather(const Request& request, HostServices& host, Report& report) {
  // Both files must be readable before anything is reported.
  for (const std::string* name : {&request.file, request.logName ? &*request.logName : nullptr})
    if (name) host.closeFile(onFile(*name, [&] { return host.openForReading(*name); }));
  report.passesWith([&](int day, const ScheduleCheck::LineSink& lines) {
    passForDay(request, host, day, lines);
  });
  report.begin();

  auto onLine = [&](long number, std::string_view text, bool entryLine,
                    const Outcomes& outcomes) { report.line(number, text, entryLine, outcomes); };
  ScheduleCheck checker(
      host.currentDirectory(), host, [&](const Finding& finding) { report.finding(finding); },
      report.wantsLines() ? ScheduleCheck::LineSink(onLine) : ScheduleCheck::LineSink(),
      request.file, request.machine);
  readThrough(host, request.file, [&](std::string_view bytes) { checker.feed(bytes); });
  checker.finish();
  report.scheduleEnd(checker);

  if (request.logName) gatherLog(request, host, checker, report);
  report.end(checker);
  return checker.count(Level::Error) > 0 ? 1 : 0;
}

std::unique_ptr<Report> textReport(const Request& request, std::ostream& out) {
  return std::make_unique<TextReport>(request, out);
}

std::unique_ptr<Report> jsonReport(const Request& request, std::ostream& out) {
  return std::make_unique<JsonReport>(request, out);
}

}  // namespace wochlauf::check
