/*
 * Turns what one schedule line meets on each weekday into findings about a drive, directory or
 * program this machine lacks. machineFindings first groups the days by the kind and name of the
 * missing thing, then describe words each group once. missingText and missingKey render a single
 * answer as short text or as a key, and nothing here keeps state between calls.
 */
#include "check/machine_check.h"

#include <cstddef>

#include "check/text.h"

namespace wochlauf::check {
namespace {

using Missing = MachineAnswer::Missing;

// `ownDirectory`: the entry changes into its program's directory ("+"); a
// plain change entry has no program, the entries after it run elsewhere.
MachineFinding describe(const MachineAnswer& missing, const std::string& days,
                        bool ownDirectory) {
  const std::string name = quoted(missing.name);
  const std::string when = "an " + days;
  // The escape \x84 ends before the g because g is no hex digit; a letter from a to f right after
  // it would be read as part of the escape.
  const std::string effect = ownDirectory
                                 ? " und startet das Programm des Eintrags nicht."
                                 : "; die folgenden Eintr\x84ge laufen, wo der Lauf gerade steht.";
  // Nothing would fall through to the wording for a missing program, so callers must sort it out
  // first, as machineFindings does.
  switch (missing.missing) {
    case Missing::Drive:
      return {Level::Error, "laufwerk-fehlt",
              "Laufwerk " + name + " gibt es auf diesem Rechner nicht: der Lauf wechselt " +
                  when + " nicht dorthin" + effect};
    case Missing::Directory:
      return {Level::Error, "verzeichnis-fehlt",
              "Verzeichnis " + name +
                  " gibt es auf diesem Rechner nicht oder es l\x84sst sich nicht betreten: der "
                  "Lauf wechselt " + when + " nicht hinein" + effect};
    case Missing::Program:
    case Missing::Nothing: break;
  }
  return {Level::Warning, "programm-fehlt",
          "Programm " + name +
              " findet der Kommandointerpreter auf diesem Rechner nicht (weder im aktuellen "
              "Verzeichnis noch im Suchpfad): " + when +
              " wird es nicht gestartet, falls es bis dahin nicht da ist."};
}

}  // namespace

std::vector<MachineFinding> machineFindings(const Outcomes& outcomes) {
  // The days that meet the same thing missing share one finding.
  std::vector<std::pair<const Step*, std::string>> seen;
  // Going through the days in index order keeps the codes in week order and the findings in the
  // order they are first met: the same directory missing on Mo and Di leaves one entry with "Mo,
  // Di".
  for (std::size_t day = 0; day < kDays; ++day) {
    const LineOutcome& outcome = outcomes[day];
    if (outcome.fate != LineFate::Step || outcome.step.missing.missing == Missing::Nothing)
      continue;
    const MachineAnswer& missing = outcome.step.missing;
    bool joined = false;
    for (auto& [step, days] : seen) {
      // Kind and name must both match exactly, so two spellings of one name give two findings.
      if (step->missing.missing == missing.missing && step->missing.name == missing.name) {
        days += ", " + weekCodes()[day];
        joined = true;
      }
    }
    // The pointer refers into the caller's outcomes, not into seen, so it stays valid when seen
    // grows. The first day's step also decides directoryMode for the whole group.
    if (!joined) seen.emplace_back(&outcome.step, weekCodes()[day]);
  }
  std::vector<MachineFinding> findings;
  for (const auto& [step, days] : seen)
    findings.push_back(describe(step->missing, days, step->directoryMode));
  return findings;
}

std::string missingText(const MachineAnswer& missing) {
  const std::string name = shownCut(missing.name);
  switch (missing.missing) {
    case Missing::Drive: return "Laufwerk " + name + " fehlt";
    case Missing::Directory: return "Verzeichnis " + name + " fehlt";
    case Missing::Program: return "Programm " + name + " fehlt";
    case Missing::Nothing: break;
  }
  return {};
}

std::string missingKey(Missing missing) {
  switch (missing) {
    case Missing::Drive: return "laufwerk";
    case Missing::Directory: return "verzeichnis";
    case Missing::Program: return "programm";
    case Missing::Nothing: break;
  }
  return {};
}

}  // namespace wochlauf::check
