// What the file system answered a machine view, for the lines the seven day
// runs of one check ask again and again: keyed by the view's state and the
// line, so a hit is exactly what asking again would give, the state after
// the line included. Bounded, so a schedule of a million different lines
// costs no more memory than one of a few thousand.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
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
  // A state's or a long line's hash, read eight bytes at a time: the
  // library's costs more than the lookup itself.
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

  // Lines up to this long are their own key; most command lines are.
  static constexpr std::size_t kShort = 16;
  // No line is this long: it marks an empty slot, so a probe that compares
  // a key need not look whether the slot holds one.
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
  static constexpr unsigned kFirstShift = 61;  // eight slots

  // A line as the table compares it. Up to kShort bytes, the two words hold
  // every byte, read as at most two overlapping loads a side: with the
  // size, equal keys are equal lines. A longer line's words are a hash and
  // its first bytes, and a hit compares its text as well.
  struct Key {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::uint32_t size = 0;  // saturated below kEmpty; a long line's text decides
  };
  static Key keyOf(std::string_view text) {
    const char* const a = text.data();
    const std::size_t size = text.size();
    if (size > kShort) [[unlikely]]
      return longKey(text);
    const auto small = static_cast<std::uint32_t>(size);
    if (size >= 8) return {word64(a), word64(a + size - 8), small};
    if (size >= 4)
      return {word32(a) | static_cast<std::uint64_t>(word32(a + size - 4)) << 32, 0, small};
    if (size == 0) return {};
    return {static_cast<std::uint64_t>(static_cast<unsigned char>(a[0])) |
                static_cast<std::uint64_t>(static_cast<unsigned char>(a[size / 2])) << 8 |
                static_cast<std::uint64_t>(static_cast<unsigned char>(a[size - 1])) << 16,
            0, small};
  }
  [[gnu::noinline]] static Key longKey(std::string_view text) {
    const std::size_t size = text.size();
    return {hashOf(text), word64(text.data()),
            static_cast<std::uint32_t>(size < kEmpty ? size : kEmpty - 1)};
  }
  // Where a key's probe starts in a table of 2^(64 - shift) slots: the top
  // bits of one product, which every bit of the key reaches.
  static std::size_t startOf(const Key& key, unsigned shift) {
    const std::uint64_t mixed = (key.low ^ key.size) + std::rotl(key.high, 32);
    return static_cast<std::size_t>((mixed * 0x9E3779B97F4A7C15ull) >> shift);
  }

  // What a line met, apart from the slots so that a probe reads only keys.
  // The text is kept only where the key does not hold it all; the key of
  // the state after it only where the line moved the view.
  struct Entry : Known {
    std::string line;
    std::string stateAfter;
  };
  // Empty while it holds no line.
  struct Slot {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::uint32_t size = kEmpty;
    Entry* entry = nullptr;
    bool holds(const Key& key, std::string_view line) const {
      return low == key.low && high == key.high && size == key.size &&
             (line.size() <= kShort || sameText(entry->line, line));
    }
  };

  // The lines asked in one state: open addressing in a power-of-two table,
  // never empty, so a place can probe it without asking.
  class Lines {
   public:
    Lines() : slots_(std::size_t{1} << (64 - kFirstShift)) {}
    const Slot* slots() const { return slots_.data(); }
    std::size_t mask() const { return slots_.size() - 1; }
    unsigned shift() const { return shift_; }
    bool full() const { return 2 * (used_ + 1) > slots_.size(); }
    std::size_t used() const { return used_; }
    Entry& insertOrAssign(const Key& key, std::string line, Known known, std::string stateAfter) {
      if (!known.moved) stateAfter.clear();
      for (std::size_t at = startOf(key, shift_);; at = (at + 1) & mask()) {
        Slot& slot = slots_[at];
        if (slot.size != kEmpty && !slot.holds(key, line)) continue;
        if (slot.size != kEmpty) {
          static_cast<Known&>(*slot.entry) = std::move(known);
          slot.entry->stateAfter = std::move(stateAfter);
          return *slot.entry;
        }
        if (line.size() <= kShort) line.clear();
        entries_.push_back(Entry{std::move(known), std::move(line), std::move(stateAfter)});
        slot = Slot{key.low, key.high, key.size, &entries_.back()};
        ++used_;
        return entries_.back();
      }
    }
    void grow() {
      std::vector<Slot> old(2 * slots_.size());
      old.swap(slots_);
      --shift_;
      for (const Slot& slot : old) {
        if (slot.size == kEmpty) continue;
        std::size_t at = startOf({slot.low, slot.high, slot.size}, shift_);
        while (slots_[at].size != kEmpty) at = (at + 1) & mask();
        slots_[at] = slot;
      }
    }

   private:
    std::vector<Slot> slots_;
    std::deque<Entry> entries_;  // keep their addresses while slots move
    std::size_t used_ = 0;
    unsigned shift_ = kFirstShift;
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
  // The place keeps its table's slots at hand; a memo grown or emptied
  // since makes it look them up again. A place belongs to one memo.
  class Place {
   public:
    // The view is in `state` from now on; the same state keeps its lines.
    void enter(const std::string& state) {
      if (state == state_) return;
      state_.assign(state);
      lines_ = nullptr;
      layout_ = 0;
    }
    const std::string& state() const { return state_; }

   private:
    friend class MachineAnswers;
    const Slot* slots_ = nullptr;
    std::size_t mask_ = 0;
    unsigned shift_ = 0;
    std::uint64_t layout_ = 0;  // slots_ holds while it is the memo's
    Lines* lines_ = nullptr;
    std::uint64_t generation_ = 0;
    std::string state_;
  };

  // What the line met in the state the place was last entered in.
  const Known* find(Place& place, const std::string& line) {
    if (place.layout_ != layout_) refresh(place);
    return probe(place, line);
  }
  // The same for the usual short line in a place whose slots still hold;
  // nothing for any other, which find() then looks up. It calls nothing, so
  // a view's hit need save no registers.
  const Known* findQuickly(const Place& place, const std::string& line) const {
    if (place.layout_ != layout_ || line.size() > kShort) [[unlikely]]
      return nullptr;
    return probe(place, line);
  }
  void keep(Place& place, std::string line, Known known) {
    store(place, std::move(line), std::move(known), {});
  }
  // For a view, which knows the key of the state the line leaves it in: a
  // line that moved it enters the place there, and a hit on it follow()s.
  void keepAndFollow(Place& place, std::string line, Known known, std::string stateAfter) {
    const Entry& entry = store(place, std::move(line), std::move(known), std::move(stateAfter));
    if (entry.moved) place.enter(entry.stateAfter);
  }
  // A hit that moved the view: the place is in the state after it from now
  // on. Only for what a view kept with keepAndFollow().
  static void follow(Place& place, const Known& known) {
    place.enter(static_cast<const Entry&>(known).stateAfter);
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
  [[gnu::always_inline]] const Known* probe(const Place& place, std::string_view line) const {
    const Key key = keyOf(line);
    for (std::size_t at = startOf(key, place.shift_);; at = (at + 1) & place.mask_) {
      const Slot& slot = place.slots_[at];
      if (slot.holds(key, line)) return slot.entry;
      if (slot.size == kEmpty) return nullptr;
    }
  }
  Entry& store(Place& place, std::string line, Known known, std::string stateAfter) {
    if (size_ >= kLimit) {
      states_.clear();
      size_ = 0;
      ++generation_;
      ++layout_;
    }
    if (place.layout_ != layout_) refresh(place);
    Lines& lines = *place.lines_;
    if (lines.full()) {
      lines.grow();
      ++layout_;
    }
    const Key key = keyOf(line);
    const std::size_t before = lines.used();
    Entry& entry =
        lines.insertOrAssign(key, std::move(line), std::move(known), std::move(stateAfter));
    size_ += lines.used() - before;
    return entry;
  }
  void refresh(Place& place) {
    if (place.lines_ == nullptr || place.generation_ != generation_) {
      // A node's value keeps its address while the table grows.
      place.lines_ = &states_[place.state_];
      place.generation_ = generation_;
    }
    place.slots_ = place.lines_->slots();
    place.mask_ = place.lines_->mask();
    place.shift_ = place.lines_->shift();
    place.layout_ = layout_;
  }

  static constexpr std::size_t kLimit = 4096;  // lines, over all states
  std::unordered_map<std::string, Lines, StateHash> states_;
  std::size_t size_ = 0;
  std::uint64_t generation_ = 1;
  std::uint64_t layout_ = 1;  // changes whenever any table's slots move
};

// A machine view that asks its machine's memo before the file system. The
// view says what a line meets (asked), which state it is in (state and its
// stateKey) and takes a kept state back (restore); once it stands where it
// starts it calls started().
template <class View, class State>
class RememberingView : public MachineView {
 public:
  // Most lines change no directory: their hit copies no state, and the next
  // line is looked up in the same place. A hit's answer is the kept one.
  const MachineAnswer& look(const std::string& commandLine) final {
    const Known* known = answers_.findQuickly(place_, commandLine);
    if (known == nullptr || known->moved) [[unlikely]]
      return lookedFurther(commandLine, known);
    return known->answer;
  }

 protected:
  using Answers = MachineAnswers<State>;
  explicit RememberingView(Answers& answers) : answers_(answers) {}
  void started() { place_.enter(self().stateKey()); }

 private:
  using Known = typename Answers::Known;
  View& self() { return static_cast<View&>(*this); }

  // Any other line: a long one, one the memo's tables moved under, one that
  // changes the state, one never asked.
  [[gnu::noinline]] const MachineAnswer& lookedFurther(const std::string& commandLine,
                                                       const Known* known) {
    if (known == nullptr) known = answers_.find(place_, commandLine);
    if (known == nullptr) return askedAndKept(commandLine);
    if (known->moved) {
      self().restore(known->after);
      Answers::follow(place_, *known);
    }
    return known->answer;
  }
  // Kept under the state the line was asked in, with the state it leaves.
  const MachineAnswer& askedAndKept(const std::string& commandLine) {
    asked_ = self().asked(commandLine);
    std::string after = self().stateKey();
    const bool moved = after != place_.state();
    answers_.keepAndFollow(place_, commandLine, {asked_, self().state(), moved}, std::move(after));
    return asked_;
  }

  Answers& answers_;
  typename Answers::Place place_;  // entered in the view's state, kept in step with it
  MachineAnswer asked_;            // the answer of the line asked last
};

}  // namespace wochlauf
