#include "host/posix/read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace wochlauf::posix {
namespace {

constexpr std::size_t kBlock = 8;

// A source that gives the scripted pieces in turn (bytes, or an errno with
// none), then the end; every piece's bytes are its own letter, so a block
// overwritten while it was held shows.
struct FakeSource {
  struct Step {
    std::size_t size;
    int error;
  };
  std::vector<Step> steps;
  bool endless = false;  // every call a full block, never an end
  std::atomic<int> calls{0};
  std::atomic<bool> signalsBlocked{true};

  ReadAhead::Source source() {
    return [this](char* buffer, std::size_t capacity) {
      sigset_t mask{};
      pthread_sigmask(SIG_BLOCK, nullptr, &mask);
      if (sigismember(&mask, SIGINT) != 1 || sigismember(&mask, SIGTERM) != 1)
        signalsBlocked = false;
      const int index = calls.load();
      Step step{endless ? capacity : 0, 0};
      if (!endless && static_cast<std::size_t>(index) < steps.size())
        step = steps[static_cast<std::size_t>(index)];
      std::memset(buffer, 'a' + index % 26, step.size);
      ++calls;
      return ReadAhead::Piece{step.size, step.error};
    };
  }
};

std::string letters(int index, std::size_t size) {
  return std::string(size, static_cast<char>('a' + index % 26));
}

// Waits for the reading thread's state, not for a time: the bound only
// keeps a broken reader from hanging the tests.
bool waitForCalls(const FakeSource& fake, int wanted) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (fake.calls.load() < wanted) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(ReadAhead, HandsOutEveryPieceInOrderThenTheEndOrTheFailureForGood) {
  const struct {
    const char* name;
    std::vector<FakeSource::Step> steps;
    int error;  // of the last block
  } cases[] = {
      {"empty file", {}, 0},
      {"full blocks", {{kBlock, 0}, {kBlock, 0}, {kBlock, 0}}, 0},
      {"short reads mid-file", {{3, 0}, {kBlock, 0}, {1, 0}, {5, 0}}, 0},
      {"failure at once", {{0, EIO}}, EIO},
      {"failure after short and full reads", {{2, 0}, {kBlock, 0}, {7, 0}, {0, EISDIR}}, EISDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSource fake;
    fake.steps = c.steps;
    ReadAhead ahead(fake.source(), kBlock);
    std::size_t pieces = c.steps.size();
    if (c.error != 0) --pieces;  // the failing step gives no bytes
    for (std::size_t i = 0; i < pieces; ++i) {
      const ReadAhead::Block block = ahead.next();
      EXPECT_EQ(block.error, 0);
      EXPECT_EQ(block.bytes, letters(static_cast<int>(i), c.steps[i].size)) << "piece " << i;
    }
    for (int again = 0; again < 3; ++again) {
      const ReadAhead::Block last = ahead.next();
      EXPECT_TRUE(last.bytes.empty());
      EXPECT_EQ(last.error, c.error);
    }
    // Nothing is read past the end or the failure.
    EXPECT_EQ(fake.calls.load(), static_cast<int>(pieces) + 1);
    EXPECT_TRUE(fake.signalsBlocked) << "the reading thread must take no signal";
  }
}

TEST(ReadAhead, ReadsTheNextBlockWhileTheCallerHoldsOneAndNeverOverwritesIt) {
  FakeSource fake;
  fake.endless = true;
  ReadAhead ahead(fake.source(), kBlock);
  const std::string_view first = ahead.next().bytes;
  // Holding block 0, the reader gets block 1 ready, and then waits.
  ASSERT_TRUE(waitForCalls(fake, 2));
  EXPECT_EQ(first, letters(0, kBlock));
  const std::string_view second = ahead.next().bytes;
  EXPECT_EQ(second, letters(1, kBlock));
  // Block 0 given back, its room takes block 2; block 1 stays as it was.
  ASSERT_TRUE(waitForCalls(fake, 3));
  EXPECT_EQ(second, letters(1, kBlock));
  EXPECT_EQ(ahead.next().bytes, letters(2, kBlock));
}

TEST(ReadAhead, StopsWhereverTheCallerStopsWithNoMoreThanTwoBlocksRead) {
  for (int taken : {0, 1, 2, 5}) {
    SCOPED_TRACE(taken);
    FakeSource fake;
    fake.endless = true;
    {
      ReadAhead ahead(fake.source(), kBlock);
      for (int i = 0; i < taken; ++i) ASSERT_EQ(ahead.next().bytes, letters(i, kBlock));
    }  // an endless file: returning at all shows the reader was stopped and joined
    // The block held and the one read ahead, never a third.
    EXPECT_LE(fake.calls.load(), std::max(taken + 1, 2));
    EXPECT_GE(fake.calls.load(), taken);
  }
}

}  // namespace
}  // namespace wochlauf::posix
