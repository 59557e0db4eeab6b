// What the file system answered a machine view, for the lines the seven day
// runs of one check ask again and again: keyed by the view's state and the
// line, so a hit is exactly what asking again would give, the state after
// the line included. Bounded, so a schedule of a million different lines
// costs no more memory than one of a few thousand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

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
  static std::uint64_t word64(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
  }
  static std::uint32_t word32(const char* at) {
    std::uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
  }
  static std::uint64_t mixed(std::uint64_t hash, std::uint64_t word) {
    hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
    return hash ^ (hash >> 29);
  }
  // A line's hash, read eight bytes at a time: a command line is a few
  // dozen bytes, and the library's hash costs more than the lookup itself.
  static std::uint64_t hashOf(std::string_view text) {
    std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ text.size();
    const char* at = text.data();
    std::size_t left = text.size();
    for (; left > 8; left -= 8, at += 8) hash = mixed(hash, word64(at));
    // The last bytes in at most two reads, which may overlap: a hit still
    // compares the text, so a hash need only spread the lines.
    std::uint64_t tail = 0;
    if (left == 8) {
      tail = word64(at);
    } else if (left >= 4) {
      tail = word32(at) | static_cast<std::uint64_t>(word32(at + left - 4)) << 32;
    } else if (left > 0) {
      tail = static_cast<std::uint64_t>(static_cast<unsigned char>(at[0])) |
             static_cast<std::uint64_t>(static_cast<unsigned char>(at[left / 2])) << 8 |
             static_cast<std::uint64_t>(static_cast<unsigned char>(at[left - 1])) << 16;
    }
    hash = mixed(hash, tail);
    return hash ^ (hash >> 32);
  }

  // The lines asked in one state: open addressing in a power-of-two table,
  // each slot with its line's hash, so a miss compares no text and a hit
  // compares one.
  class Lines {
   public:
    const Known* find(std::string_view line, std::uint64_t hash) const {
      if (slots_.empty()) return nullptr;
      for (std::size_t at = hash & mask();; at = (at + 1) & mask()) {
        const Slot& slot = slots_[at];
        if (!slot.known) return nullptr;
        if (slot.hash == hash && sameText(slot.line, line)) return &*slot.known;
      }
    }
    // True when the line was not held before.
    bool insertOrAssign(std::string line, std::uint64_t hash, Known known) {
      if (2 * (used_ + 1) > slots_.size()) grow();
      for (std::size_t at = hash & mask();; at = (at + 1) & mask()) {
        Slot& slot = slots_[at];
        if (slot.known && (slot.hash != hash || slot.line != line)) continue;
        const bool added = !slot.known;
        slot.hash = hash;
        slot.line = std::move(line);
        slot.known.emplace(std::move(known));
        used_ += added ? 1 : 0;
        return added;
      }
    }

   private:
    // Empty while it holds no line.
    struct Slot {
      std::uint64_t hash = 0;
      std::string line;
      std::optional<Known> known;
    };
    std::size_t mask() const { return slots_.size() - 1; }
    void grow() {
      std::vector<Slot> old(slots_.empty() ? 8 : 2 * slots_.size());
      old.swap(slots_);
      for (Slot& slot : old) {
        if (!slot.known) continue;
        std::size_t at = slot.hash & mask();
        while (slots_[at].known) at = (at + 1) & mask();
        slots_[at] = std::move(slot);
      }
    }
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
  };

  struct StateHash {
    std::size_t operator()(const std::string& key) const noexcept {
      return static_cast<std::size_t>(hashOf(key));
    }
  };

 public:
  // Whether a kept line is `text`. Most lines are under sixteen bytes: they
  // are compared in at most two reads a side, which may overlap, instead of
  // a library call.
  static bool sameText(std::string_view kept, std::string_view text) {
    const std::size_t size = text.size();
    if (kept.size() != size) return false;
    const char* const a = kept.data();
    const char* const b = text.data();
    if (size > 16) return std::memcmp(a, b, size) == 0;
    if (size >= 8)
      return word64(a) == word64(b) && word64(a + size - 8) == word64(b + size - 8);
    if (size >= 4)
      return word32(a) == word32(b) && word32(a + size - 4) == word32(b + size - 4);
    for (std::size_t at = 0; at != size; ++at)
      if (a[at] != b[at]) return false;
    return true;
  }

  // A view's state and where the lines asked in it were last found. Most
  // lines leave the state as it was: the next one then hashes only its own
  // text, and the state is not compared again until the view enters one.
  // A memo emptied since makes the place look its state up again.
  class Place {
   public:
    // The view is in `state` from now on; the same state keeps its lines.
    void enter(const std::string& state) {
      if (state == state_) return;
      state_.assign(state);
      lines_ = nullptr;
    }
    const std::string& state() const { return state_; }

   private:
    friend class MachineAnswers;
    Lines* lines_ = nullptr;
    std::uint64_t generation_ = 0;
    std::string state_;
  };

  // What the line met in the state the place was last entered in.
  const Known* find(Place& place, const std::string& line) {
    return linesOf(place).find(line, hashOf(line));
  }
  void keep(Place& place, std::string line, Known known) {
    if (size_ >= kLimit) {
      states_.clear();
      size_ = 0;
      ++generation_;
    }
    const std::uint64_t hash = hashOf(line);
    if (linesOf(place).insertOrAssign(std::move(line), hash, std::move(known))) ++size_;
  }
  // The same for a view that tells its state with each line.
  const Known* find(Place& place, const std::string& state, const std::string& line) {
    place.enter(state);
    return find(place, line);
  }
  void keep(Place& place, const std::string& state, std::string line, Known known) {
    place.enter(state);
    keep(place, std::move(line), std::move(known));
  }

 private:
  Lines& linesOf(Place& place) {
    if (place.lines_ == nullptr || place.generation_ != generation_) {
      // A node's value keeps its address while the table grows.
      place.lines_ = &states_[place.state_];
      place.generation_ = generation_;
    }
    return *place.lines_;
  }

  static constexpr std::size_t kLimit = 4096;  // lines, over all states
  std::unordered_map<std::string, Lines, StateHash> states_;
  std::size_t size_ = 0;
  std::uint64_t generation_ = 1;
};

}  // namespace wochlauf
