// What the file system answered a machine view, for the lines the seven day
// runs of one check ask again and again: keyed by the view's state and the
// line, so a hit is exactly what asking again would give, the state after
// the line included. Bounded, so a schedule of a million different lines
// costs no more memory than one of a few thousand.
#pragma once

#include <cstddef>
#include <cstdint>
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

 private:
  // The library's own string hash makes a small table compare the key with
  // every one it holds; a hash of our own naming it is looked up by hash
  // from the first entry on.
  struct KeyHash {
    std::size_t operator()(const std::string& key) const noexcept {
      return std::hash<std::string_view>{}(key);
    }
  };
  using Lines = std::unordered_map<std::string, Known, KeyHash>;

 public:
  // Where a view last found the lines asked in its state. Most lines leave
  // the state as it was: the next one then hashes only its own text. A memo
  // emptied since makes the view look its state up again.
  class Place {
    friend class MachineAnswers;
    Lines* lines_ = nullptr;
    std::uint64_t generation_ = 0;
    std::string state_;
  };

  const Known* find(Place& place, const std::string& state, const std::string& line) {
    const Lines& lines = linesOf(place, state);
    const auto it = lines.find(line);
    return it == lines.end() ? nullptr : &it->second;
  }
  void keep(Place& place, const std::string& state, std::string line, Known known) {
    if (size_ >= kLimit) {
      states_.clear();
      size_ = 0;
      ++generation_;
    }
    if (linesOf(place, state).insert_or_assign(std::move(line), std::move(known)).second) ++size_;
  }

 private:
  Lines& linesOf(Place& place, const std::string& state) {
    if (place.lines_ == nullptr || place.generation_ != generation_ || place.state_ != state) {
      // A node's value keeps its address while the table grows.
      place.lines_ = &states_[state];
      place.generation_ = generation_;
      place.state_.assign(state);
    }
    return *place.lines_;
  }

  static constexpr std::size_t kLimit = 4096;  // lines, over all states
  std::unordered_map<std::string, Lines, KeyHash> states_;
  std::size_t size_ = 0;
  std::uint64_t generation_ = 1;
};

}  // namespace wochlauf
