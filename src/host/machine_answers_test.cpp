#include "host/machine_answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wochlauf {
namespace {

using Answers = MachineAnswers<std::string>;

Answers::Known missingProgram(const std::string& name, const std::string& after) {
  return {MachineAnswer{CommandOutcome::Ran, MachineAnswer::Missing::Program, name}, after, false};
}

TEST(MachineAnswers, AHitNeedsTheSameStateAndTheSameLine) {
  Answers answers;
  Answers::Place place;
  answers.keep(place, "C:/a", "prog", missingProgram("prog", "C:/a"));
  struct Case {
    const char* state;
    const char* line;
    bool hit;
  };
  for (const Case& c : {Case{"C:/a", "prog", true}, Case{"C:/b", "prog", false},
                        Case{"C:/a", "prog2", false}, Case{"C:/a", "", false},
                        Case{"C:/a", "prog", true}}) {
    const Answers::Known* known = answers.find(place, c.state, c.line);
    EXPECT_EQ(known != nullptr, c.hit) << c.state << " " << c.line;
    if (known != nullptr) {
      EXPECT_EQ(known->answer.name, "prog");
    }
  }
}

// Two day runs' views stand in different directories and ask the same line.
TEST(MachineAnswers, ViewsInOtherStatesKeepTheirOwnAnswers) {
  Answers answers;
  Answers::Place first;
  Answers::Place second;
  answers.keep(first, "C:/a", "cd x", missingProgram("in a", "C:/a/x"));
  answers.keep(second, "C:/b", "cd x", missingProgram("in b", "C:/b/x"));
  for (int round = 0; round < 2; ++round) {
    const Answers::Known* a = answers.find(first, "C:/a", "cd x");
    const Answers::Known* b = answers.find(second, "C:/b", "cd x");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->answer.name, "in a");
    EXPECT_EQ(a->after, "C:/a/x");
    EXPECT_EQ(b->answer.name, "in b");
    EXPECT_EQ(b->after, "C:/b/x");
  }
}

// Past its bound the memo starts afresh; a view that found its state's
// lines before that must not reach into what was dropped.
TEST(MachineAnswers, PastItsBoundOldLinesAreForgottenAndEveryViewLooksAgain) {
  Answers answers;
  Answers::Place filling;
  Answers::Place other;
  answers.keep(other, "C:/b", "early", missingProgram("early", "C:/b"));
  ASSERT_NE(answers.find(other, "C:/b", "early"), nullptr);
  const int lines = 5000;
  for (int i = 0; i < lines; ++i)
    answers.keep(filling, "C:/a", "line " + std::to_string(i),
                 missingProgram(std::to_string(i), "C:/a"));
  EXPECT_EQ(answers.find(filling, "C:/a", "line 0"), nullptr);
  EXPECT_EQ(answers.find(other, "C:/b", "early"), nullptr);
  const Answers::Known* last = answers.find(filling, "C:/a", "line " + std::to_string(lines - 1));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->answer.name, std::to_string(lines - 1));
  answers.keep(other, "C:/b", "late", missingProgram("late", "C:/b"));
  const Answers::Known* late = answers.find(other, "C:/b", "late");
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->answer.name, "late");
}


// A hit compares the line itself, whatever its hash: every length around the
// one- and two-word reads, equal, of another length, and with one byte
// changed at each place.
TEST(MachineAnswers, TextsAreTheSameOnlyByteForByte) {
  for (std::size_t size = 0; size <= 40; ++size) {
    std::string kept;
    for (std::size_t at = 0; at != size; ++at) kept += static_cast<char>('a' + at % 26);
    SCOPED_TRACE(kept);
    EXPECT_TRUE(Answers::sameText(kept, std::string(kept)));
    EXPECT_FALSE(Answers::sameText(kept, kept + "a"));
    if (size > 0) {
      EXPECT_FALSE(Answers::sameText(kept, kept.substr(0, size - 1)));
    }
    for (std::size_t at = 0; at != size; ++at) {
      std::string changed = kept;
      changed[at] = '\x80';
      EXPECT_FALSE(Answers::sameText(kept, changed)) << "changed at " << at;
    }
  }
}

// Lines that the quick reads of a short line or the first bytes of a long
// one would take for each other: one byte repeated at every length, lines
// apart only in their middle, long lines with the same start and end. Kept in
// one state, enough to grow the table several times, each is found again
// with its own answer, by the quick look too where it is short, and none
// with one byte changed.
TEST(MachineAnswers, EachLineIsFoundByItsOwnBytesWhileTheTableGrows) {
  std::vector<std::string> lines;
  for (std::size_t size = 0; size <= 40; ++size) lines.push_back(std::string(size, 'a'));
  for (std::size_t size = 3; size <= 40; ++size)
    for (std::size_t at = 1; at + 1 < size; at += 3) {
      std::string line(size, 'a');
      line[at] = 'b';
      lines.push_back(line);
    }
  for (int i = 0; i < 20; ++i)
    lines.push_back("echo " + std::string(12, 'x') + std::to_string(i) + " ende");
  Answers answers;
  Answers::Place place;
  for (std::size_t i = 0; i != lines.size(); ++i)
    answers.keep(place, "C:/a", lines[i], missingProgram(std::to_string(i), "C:/a"));
  for (std::size_t i = 0; i != lines.size(); ++i) {
    const std::string& line = lines[i];
    SCOPED_TRACE(line);
    const Answers::Known* known = answers.find(place, "C:/a", line);
    ASSERT_NE(known, nullptr);
    EXPECT_EQ(known->answer.name, std::to_string(i));
    EXPECT_EQ(answers.findQuickly(place, line), line.size() <= 16 ? known : nullptr);
    for (std::size_t at = 0; at != line.size(); ++at) {
      std::string changed = line;
      changed[at] = '\x80';
      EXPECT_EQ(answers.find(place, "C:/a", changed), nullptr) << "changed at " << at;
      EXPECT_EQ(answers.findQuickly(place, changed), nullptr) << "changed at " << at;
    }
  }
}

// Up to three bytes, four to seven and eight to sixteen, lines of one byte
// repeated are read as the same words: only their length tells them apart.
// Each group shares a small table in a state of its own, so that a line
// asked probes past the others.
TEST(MachineAnswers, LinesOfTheSameWordsButAnotherLengthAreOthers) {
  struct Group {
    std::vector<std::size_t> kept;
    std::vector<std::size_t> asked;
  };
  const Group groups[] = {{{1, 2}, {3}},          {{2, 3}, {1}},
                          {{4, 5, 6}, {7}},       {{5, 6, 7}, {4}},
                          {{8, 9, 10}, {16, 12}}, {{13, 14, 16}, {8, 15}},
                          {{17, 18, 19}, {20}}};
  Answers answers;
  for (char byte = 'a'; byte <= 'z'; ++byte) {
    for (const Group& group : groups) {
      const std::string state = "C:/" + std::string(1, byte) + std::to_string(group.kept[0]);
      Answers::Place place;
      for (std::size_t size : group.kept)
        answers.keep(place, state, std::string(size, byte),
                     missingProgram(std::to_string(size), state));
      for (std::size_t size : group.kept) {
        const Answers::Known* known = answers.find(place, state, std::string(size, byte));
        ASSERT_NE(known, nullptr) << state << " " << size;
        EXPECT_EQ(known->answer.name, std::to_string(size)) << state;
      }
      for (std::size_t size : group.asked)
        EXPECT_EQ(answers.find(place, state, std::string(size, byte)), nullptr)
            << state << " " << size;
    }
  }
}

// Two views in the same state share its lines. One that looked there before
// the other's lines made the table grow, or before the memo started afresh,
// finds what is there now, never what was.
TEST(MachineAnswers, APlaceFindsWhatIsThereAfterTheTablesMoved) {
  Answers answers;
  Answers::Place early;
  Answers::Place filling;
  answers.keep(early, "C:/a", "first", missingProgram("first", "C:/a"));
  ASSERT_NE(answers.findQuickly(early, "first"), nullptr);
  const int lines = 300;
  for (int i = 0; i < lines; ++i) {
    answers.keep(filling, "C:/a", "line " + std::to_string(i),
                 missingProgram(std::to_string(i), "C:/a"));
    // Quickly it may say nothing, but never what the table no longer holds.
    if (const Answers::Known* quick = answers.findQuickly(early, "line " + std::to_string(i))) {
      EXPECT_EQ(quick, answers.find(filling, "line " + std::to_string(i))) << i;
    }
  }
  for (int i = 0; i < lines; ++i) {
    const Answers::Known* known = answers.find(early, "line " + std::to_string(i));
    ASSERT_NE(known, nullptr) << i;
    EXPECT_EQ(known->answer.name, std::to_string(i));
    EXPECT_EQ(answers.findQuickly(early, "line " + std::to_string(i)), known);
  }
  for (int i = 0; i < 5000; ++i)  // past the memo's bound
    answers.keep(filling, "C:/b", "more " + std::to_string(i), missingProgram("", "C:/b"));
  EXPECT_EQ(answers.findQuickly(early, "first"), nullptr);
  EXPECT_EQ(answers.find(early, "line 0"), nullptr);
  answers.keep(early, "C:/a", "late", missingProgram("late", "C:/a"));
  ASSERT_NE(answers.find(early, "late"), nullptr);
  EXPECT_EQ(answers.findQuickly(early, "late")->answer.name, "late");
}

}  // namespace
}  // namespace wochlauf
