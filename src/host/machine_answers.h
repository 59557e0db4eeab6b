// What the file system answered a machine view, for the lines the seven day
// runs of one check ask again and again: keyed by the view's state and the
// line, so a hit is exactly what asking again would give, the state after
// the line included. Bounded, so a schedule of a million different lines
// costs no more memory than one of a few thousand.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "host/machine_view.h"

namespace wochlauf {

template <class State>
class MachineAnswers {
 public:
  struct Known {
    MachineAnswer answer;
    State after;
    // False when the line left the state as it was: a hit need not copy it.
    bool moved = true;
  };
  const Known* find(const std::string& key) const {
    const auto it = known_.find(key);
    return it == known_.end() ? nullptr : &it->second;
  }
  void keep(std::string key, Known known) {
    if (known_.size() >= kLimit) known_.clear();
    known_.insert_or_assign(std::move(key), std::move(known));
  }

 private:
  static constexpr std::size_t kLimit = 4096;
  // The library's own string hash makes a small table compare the key with
  // every one it holds; a hash of our own naming it is looked up by hash
  // from the first entry on.
  struct KeyHash {
    std::size_t operator()(const std::string& key) const noexcept {
      return std::hash<std::string_view>{}(key);
    }
  };
  std::unordered_map<std::string, Known, KeyHash> known_;
};

}  // namespace wochlauf
