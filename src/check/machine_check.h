// Findings about what a line's steps meet missing on this machine: a drive,
// a directory, a program. One finding per missing thing, with the days on
// which the run meets it.
#pragma once

#include <string>
#include <vector>

#include "check/schedule_check.h"

namespace wochlauf::check {

struct MachineFinding {
  Level level;
  FindingKind kind;  // "laufwerk-fehlt", "verzeichnis-fehlt", "programm-fehlt"
  std::string text;
};

std::vector<MachineFinding> machineFindings(const Outcomes& outcomes);

// What the preview says of a step's missing thing: "Laufwerk D: fehlt".
std::string missingText(const MachineAnswer& missing);
// "laufwerk", "verzeichnis", "programm"; "" for nothing missing.
std::string missingKey(MachineAnswer::Missing missing);

}  // namespace wochlauf::check
