// One pass over a schedule file: the lines as the run's line reader cuts them,
// each line through the seven weekdays' runs, and findings about everything a
// user would only learn on the day it bites.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "check/day_run.h"
#include "check/finding_kinds.h"
#include "host/platform_host.h"
#include "host/product.h"
#include "schedule/crlf_line_reader.h"

namespace wochlauf::check {

// Where a finding stands: the line as the run counts it, and as an editor
// or grep -n counts it (one line per LF) where the run's line begins. They
// part after a line ended by an LF or a CR alone; 0 for the whole file.
struct Finding {
  long line = 0;
  long editorLine = 0;
  Level level = Level::Note;
  std::string kind;  // stable, for scripts: "nur-lf", "stopp", ...
  std::string text;
};

inline constexpr int kDays = 7;
using Outcomes = std::array<LineOutcome, kDays>;

// Monday first, as the run log's day codes.
const std::array<WeekdayCode, kDays>& weekCodes();

// Every line, in file order, with what each weekday's run does with it. The
// line is a view into the reader's buffer, valid for the call: a giant line
// is not copied only to be quoted by its start. A sink that takes the line
// as a string gets a copy of its own.
class LineSink {
 public:
  LineSink() = default;
  template <class Sink>
    requires(!std::same_as<std::remove_cvref_t<Sink>, LineSink> &&
             std::is_invocable_v<Sink&, long, std::string_view, bool, const Outcomes&>)
  LineSink(Sink sink) : call_(std::move(sink)) {}
  template <class Sink>
    requires(!std::is_invocable_v<Sink&, long, std::string_view, bool, const Outcomes&> &&
             std::is_invocable_v<Sink&, long, const std::string&, bool, const Outcomes&>)
  LineSink(Sink sink)
      : call_([sink = std::move(sink)](long line, std::string_view text, bool entryLine,
                                       const Outcomes& outcomes) mutable {
          sink(line, std::string(text), entryLine, outcomes);
        }) {}

  explicit operator bool() const { return static_cast<bool>(call_); }
  void operator()(long line, std::string_view text, bool entryLine,
                  const Outcomes& outcomes) const {
    call_(line, text, entryLine, outcomes);
  }

 private:
  std::function<void(long, std::string_view, bool, const Outcomes&)> call_;
};

class ScheduleCheck {
 public:
  using FindingSink = std::function<void(const Finding&)>;
  using LineSink = check::LineSink;

  // `fileName` is only used in the texts of findings; `files` is what the
  // day runs see of the platform's files; with `machine` each day's run is
  // followed through a view of this machine of its own.
  ScheduleCheck(const std::string& startDirectory, FileView& files, FindingSink findings,
                LineSink lines = {}, std::string fileName = product::kScheduleFileName,
                HostMachine* machine = nullptr);
  ~ScheduleCheck();

  // The platform's unless told otherwise: a test of the other platform's
  // reading says which.
  void readAs(ScheduleEncoding encoding) { encoding_ = encoding; }

  // A later pass for a view written after the first one: only `day`'s run is
  // followed, and of the days in `fatesOf` (Monday as bit 0) only which lines
  // they select, without this machine, as the next run of a step needs. No
  // findings; the line sink gets only the lines `day`'s run selects or stops
  // at. Before the first feed().
  void followOnly(int day, unsigned fatesOf);

  void feed(std::string_view bytes);
  // Test hook: every line through the line reader's splitter, without the
  // lane for plain lines that shortcuts it, and every step through the day
  // runs' whole selection and launch.
  void fullPathOnly() {
    lane_ = false;
    for (const std::unique_ptr<DayRun>& day : days_) day->fullPathOnly();
  }
  // The end of the file: findings that need the whole file, and the end of
  // every weekday's run.
  void finish();

  const DayRun& day(int index) const { return *days_[static_cast<std::size_t>(index)]; }
  // After finish(): the return to the start directory of that day's run.
  const std::vector<std::string>& returnCommands(int index) const {
    return returns_[static_cast<std::size_t>(index)];
  }
  long lineCount() const { return lineCount_; }
  long entryLineCount() const { return entryLines_; }
  long count(Level level) const { return counts_[static_cast<std::size_t>(level)]; }

 private:
  void line(std::string_view text);
  void plainLine(std::string_view text, bool others, bool pairedLineFeed);
  void lineBody(long number, std::string_view text, unsigned kinds);
  void cutLines(std::string_view bytes);
  // The LFs of CR LF line ends so far, the splitter's and the lane's.
  std::uint64_t pairedLineFeeds() const { return splitter_.pairedLineFeeds() + lanePairs_; }
  struct DaysOfLine {
    const Step* step = nullptr;            // the first day's step, if any
    const std::string* command = nullptr;  // its command text
    unsigned stopDays = 0;  // the days whose run stops at the line, Monday as bit 0
    bool missing = false;   // some day's step meets something missing
    unsigned named = 0;     // the two-letter codes of its day field
    // The fields as a day's run read them, when one selected or stopped.
    const LineReading* reading = nullptr;
  };
  DaysOfLine feedDays(long number, std::string_view text);
  // Day `day`'s run takes the line, and what it made of it joins `days`.
  void feedDay(DaysOfLine& days, std::size_t day, long number, std::string_view text);
  void noteFate(DaysOfLine& days, std::size_t day);
  // The runs in `days` (Monday as bit 0) pass the line over unseen.
  void passOver(unsigned days);
  // Every outcome as of the line that only the runs in `looked` took.
  void outcomesOfLine(unsigned looked);
  bool plainEntry(long number, std::string_view text);
  void unusualEntry(std::string_view text);
  void entryChecks(std::string_view line, unsigned kinds, const DaysOfLine& days);
  void followedLine(long number, std::string_view text);
  void takeLines();
  // Where the line being read stands, or the end mark.
  struct Place {
    long line;
    long editorLine;
  };
  Place here() const { return {lineCount_, editorLine_}; }
  static constexpr Place kWholeFile{0, 0};
  // Findings come in the order of their lines; those about the whole file
  // last, since some of them are known only at its end.
  void emit(Place at, Level level, FindingKind kind, std::string text);
  void lineFeedsOnly(std::string_view text, long feeds);
  // Most lines are plain: one code, a whole number, a command handed over
  // as it stands, none of the bytes some check looks for. Each condition is
  // what lets the check named beside it find nothing, so a plain line skips
  // them all, told by what the byte pass and the day runs know of it:
  // checkFields() is not even called for it.
  static bool plainFields(unsigned kinds, const DaysOfLine& of) {
    return kinds == 0 && of.step != nullptr &&  // tab, bereich, bat-gross, kodierung
           plainStep(*of.step, *of.reading, of.named, of.stopDays);
  }
  // A day's run selected the line: it has cut the fields and read the wait.
  static bool plainStep(const Step& step, const LineReading& reading, unsigned named,
                        unsigned stopDays) {
    const LineFields& fields = reading.fields;
    return fields.blankAfterDay &&                       // kein-feld
           fields.day.size() == 2 && named != 0 &&           // kein-tag, wort
           stopDays == 0 &&                                  // stopp
           plainAfterDayField(step, reading);
  }

  // `line` without its leading blanks.
  void checkFields(std::string_view line, unsigned kinds, const DaysOfLine& days);
  struct EntryLine;  // the checks of one entry line's fields

  FileView& files_;
  std::string startDirectory_;
  ScheduleEncoding encoding_ = platformScheduleEncoding();
  FindingSink findings_;
  LineSink lines_;
  std::string fileName_;
  unsigned notPairs_;  // codesThatAreNoPairs()
  const std::uint8_t* byPair_;  // codesByPair()
  std::array<std::unique_ptr<DayRun>, kDays> days_;
  std::array<std::vector<std::string>, kDays> returns_;
  LineSplitter splitter_;
  bool lane_ = true;            // plain lines pass the splitter by
  std::uint64_t lanePairs_ = 0;  // the LFs of line ends the lane took
  // Kept from line to line, so that its room is reused.
  Outcomes outcomes_;
  // The days whose runs took a line since their outcome last said they
  // passed one over; every other run's outcome already says what passing
  // the next line over would.
  unsigned lookedBefore_ = (1u << kDays) - 1;  // Monday as bit 0
  long lineCount_ = 0;
  long entryLines_ = 0;
  int onlyDay_ = -1;  // with followOnly()
  unsigned followed_ = 0;
  long selectable_ = 0;  // lines that some day's run selects or stops at
  std::array<long, 3> counts_{};
  long nulsInLine_ = 0;
  bool markSeen_ = false;
  Place mark_{0, 0};
  std::uint64_t bytesAfterMark_ = 0;
  bool lfSeen_ = false;
  std::uint64_t feedsInLines_ = 0;  // the LFs that are characters of lines
  long editorLine_ = 0;             // where the line being read begins
  bool bom_ = false;
  std::string head_;  // the first bytes, for the byte order mark
  std::uint64_t bytes_ = 0;
  bool finished_ = false;
};

}  // namespace wochlauf::check
