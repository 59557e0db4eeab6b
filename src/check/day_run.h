// What one weekday's run does with each schedule line, worked out by the run's
// own selection and launch code against a host that starts nothing: the
// commands a run would hand to the interpreter are recorded instead.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/weekday.h"
#include "host/host_services.h"
#include "host/machine_view.h"
#include "schedule/select_entry.h"

namespace wochlauf::check {

// One selected entry: what the run hands over and how long it waits after.
struct Step {
  long line = 0;    // as the line reader counts lines, from 1
  long number = 0;  // the entry's number, as the run log counts it
  // Exactly the texts for the interpreter. A day run that keeps no texts
  // fills them for a "+" entry only, whose check quotes what it hands over.
  std::vector<std::string> commands;
  bool emptyHandedOver = false;  // one of them is empty, kept texts or not
  // Each refusal as the run shows it, three lines joined by " / ".
  std::vector<std::string> refusals;
  // The program is not started: its call was refused, or a drive or
  // directory change before it failed.
  bool programRefused = false;
  // What the run meets missing on this machine (the failed change, or the
  // program the interpreter will not find); Nothing without a machine view.
  MachineAnswer missing;
  float wait = 0;
  bool directoryMode = false;  // the entry as the run selected it
  // The entry's command; a day run that keeps no texts leaves it as it
  // was, and commandOf() gives it.
  std::string commandText;
};

enum class LineFate { Passed, Step, Stop, Unreached };

// For a step whose line's day field is known to be one code and a blank:
// the rest of what lets each field check named beside it find nothing.
inline bool plainAfterDayField(const Step& step, const LineReading& reading) {
  const LineFields& fields = reading.fields;
  return fields.blankAfterWait &&                      // kein-feld
         step.wait > 0.0f &&                           // aus
         reading.wait.length == fields.wait.size() &&  // zahl
         step.refusals.empty() &&                      // nie-erreicht, zu-lang
         !step.directoryMode && !step.emptyHandedOver;  // plus-ohne-pfad, leer
}

struct LineOutcome {
  LineFate fate = LineFate::Passed;
  // Meaningful for LineFate::Step only. It is filled in place, so its texts
  // keep their room from one line to the next; for any other fate it may
  // still hold the step of an earlier line.
  Step step;
};

class DayRun {
 public:
  // `startDirectory` is what the host reports as its current directory; the
  // run's probe takes it from there when the interpreter gives no listing.
  // `files` is the platform's view of the files, which the run never changes.
  // With `machine`, every drive and directory change succeeds or fails as it
  // would on this machine, and programs are looked for; without one, every
  // change is taken to succeed.
  DayRun(WeekdayCode day, const std::string& startDirectory, FileView& files,
         std::unique_ptr<MachineView> machine = nullptr);
  ~DayRun();
  DayRun(const DayRun&) = delete;
  DayRun& operator=(const DayRun&) = delete;

  // Whether each step keeps its texts; a check that shows no step wants
  // none but what a "+" entry hands over. They are kept unless told
  // otherwise.
  void keepTexts(bool keep) { keepTexts_ = keep; }
  // The command text of `step`, the step this run made last, kept or not;
  // until this run's next line.
  const std::string& commandOf(const Step& step) const;

  // What the run does with the line, written into `outcome`. Most lines name
  // other days: the run's own quick day test settles them here, inline.
  void feed(long lineNumber, std::string_view line, LineOutcome& outcome) {
    if (stopped()) {
      outcome.fate = LineFate::Unreached;
      return;
    }
    outcome.fate = LineFate::Passed;
    // day_ is the code this run's context was given as today.
    if (passedOverByDay(line, day_)) return;
    select(lineNumber, line, outcome);
  }
  // A line whose day field the caller found with this run's code: the quick
  // day test would let it through, so the selection looks at it at once.
  void feedNamed(long lineNumber, std::string_view line, LineOutcome& outcome) {
    if (stopped()) {
      outcome.fate = LineFate::Unreached;
      return;
    }
    outcome.fate = LineFate::Passed;
    select(lineNumber, line, outcome);
  }
  // As feedNamed(), and whether the line became a step that is plain after
  // its day field (plainAfterDayField()) with nothing missing.
  bool feedNamedPlain(long lineNumber, std::string_view line, LineOutcome& outcome) {
    if (stopped()) {
      outcome.fate = LineFate::Unreached;
      return false;
    }
    outcome.fate = LineFate::Passed;
    if (!keepTexts_ && lane_) {
      const Lane taken = usualStep(lineNumber, line, outcome);
      if (taken != Lane::NotTaken) return taken == Lane::Plain;
    }
    return select(lineNumber, line, outcome);
  }
  // Test hook: every line through the run's whole selection and launch,
  // without the lane for the usual step of a run that keeps no texts.
  void fullPathOnly() { lane_ = false; }
  // A line whose day field the caller found without this run's code: what
  // feed() would make of it, without looking again.
  void passOver(LineOutcome& outcome) const {
    outcome.fate = stopped() ? LineFate::Unreached : LineFate::Passed;
  }
  // The end of the schedule: the commands of the return to the start
  // directory, empty when the run stopped or selected nothing.
  std::vector<std::string> finish();

  // The fields and the wait of the line fed last, as the selection read
  // them; to be trusted only for a line whose fate was Step or Stop.
  const LineReading& lastReading() const { return reading_; }

  const WeekdayCode& day() const { return day_; }
  bool stopped() const { return stopLine_ != 0; }
  long stopLine() const { return stopLine_; }
  long entries() const;
  // The programs that will start: neither refused nor missing.
  long starts() const { return starts_; }
  double waitSum() const { return waitSum_; }
  // True when the run ends with the return to the start directory.
  bool returns() const;

 private:
  // True for a step plain after its day field with nothing missing.
  bool select(long lineNumber, std::string_view line, LineOutcome& outcome);
  // The usual entry line with the usual command, for a run that keeps no
  // texts; NotTaken, before anything is counted or looked at, for any other.
  enum class Lane { NotTaken, Plain, Unusual };
  Lane usualStep(long lineNumber, std::string_view line, LineOutcome& outcome);
  // What a step ends with, whichever way it was made.
  bool endStep(long lineNumber, LineOutcome& outcome);

  class Recorder;
  struct State;
  WeekdayCode day_;
  std::unique_ptr<Recorder> host_;
  std::unique_ptr<State> state_;
  LineReading reading_;
  long stopLine_ = 0;
  bool keepTexts_ = true;
  bool lane_ = true;
  bool laneCode_ = false;
  long starts_ = 0;
  double waitSum_ = 0;
};

}  // namespace wochlauf::check
