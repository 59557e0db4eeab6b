// Views of one machine that follow the same lines. The first asks the file
// system for each (the lines must not repeat one in the same state); the
// others meet what it kept. Each later view must meet exactly what the first
// met, its directory after every line included, also while another view of
// the machine stands elsewhere and takes turns with it line by line.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "host/machine_view.h"

namespace wochlauf::testing {

struct Met {
  CommandOutcome outcome;
  MachineAnswer::Missing missing;
  std::string name;
  std::string directory;  // the view's current directory afterwards
  bool operator==(const Met&) const = default;
};

inline Met metBy(MachineView& view, const std::string& line) {
  const MachineAnswer& answer = view.look(line);
  Met met{answer.outcome, answer.missing, answer.name, {}};
  met.directory = view.currentDirectory();
  return met;
}

inline void expectLaterViewsMeetWhatTheFirstMet(HostMachine& machine,
                                                const std::vector<std::string>& lines) {
  std::vector<Met> first;
  const auto asking = machine.viewFromStart();
  for (const std::string& line : lines) first.push_back(metBy(*asking, line));
  // The second view walks the lines from the start, the third three behind.
  const std::size_t behind = 3;
  const auto second = machine.viewFromStart();
  const auto third = machine.viewFromStart();
  for (std::size_t i = 0; i != lines.size() + behind; ++i) {
    if (i < lines.size()) {
      EXPECT_TRUE(metBy(*second, lines[i]) == first[i]) << "second view: " << lines[i];
    }
    if (i >= behind) {
      const std::size_t at = i - behind;
      EXPECT_TRUE(metBy(*third, lines[at]) == first[at]) << "third view: " << lines[at];
    }
  }
}

}  // namespace wochlauf::testing
