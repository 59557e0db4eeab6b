#include "schedule/wait_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace wochlauf {
namespace {

struct NumberCase {
  std::string text;
  float value;
};

void expectReadings(const NumberCase* begin, const NumberCase* end) {
  for (const NumberCase* c = begin; c != end; ++c) {
    SCOPED_TRACE("text: \"" + c->text + "\"");
    EXPECT_EQ(readWaitNumber(c->text), c->value);
  }
}

TEST(ReadWaitNumber, ReadsSignDigitsAndOneDecimalPoint) {
  const NumberCase cases[] = {
      {"10", 10.0f},    {"007", 7.0f},   {"+7", 7.0f},      {"-5", -5.0f},
      {"2.5", 2.5f},    {".5", 0.5f},    {"5.", 5.0f},      {"-.25", -0.25f},
      {"1.2.3", 1.2f},  {"0.1", 0.1f},   {"3600", 3600.0f}, {"65536", 65536.0f},
  };
  expectReadings(std::begin(cases), std::end(cases));
}

TEST(ReadWaitNumber, StopsAtTheFirstMisfitAndGivesZeroBeforeAnyDigit) {
  const NumberCase cases[] = {
      {"10s", 10.0f}, {"1,5", 1.0f}, {"12abc", 12.0f}, {"1+2", 1.0f},
      {"1-2", 1.0f},  {"abc", 0.0f}, {"x10", 0.0f},    {"--5", 0.0f},
      {"+-5", 0.0f},  {"", 0.0f},    {"+", 0.0f},      {"-", 0.0f},
      {".", 0.0f},    {"..5", 0.0f}, {"E5", 0.0f},     {".E5", 0.0f},
      {";5", 0.0f},   {"-&H10", 0.0f},
  };
  expectReadings(std::begin(cases), std::end(cases));
}

TEST(ReadWaitNumber, ReadsAnExponentWithEOrDInEitherCase) {
  const NumberCase cases[] = {
      {"1e3", 1000.0f},  {"1E3", 1000.0f},   {"1d3", 1000.0f},
      {"1D3", 1000.0f},  {"1E+2", 100.0f},   {"1E-2", 0.01f},
      {"2.5E1", 25.0f},  {"15d-1", 1.5f},    {".5e1", 5.0f},
      {"1e03", 1000.0f}, {"-2E2", -200.0f},  {"1E2E3", 100.0f},
      {"1E2.5", 100.0f},
      // A letter without digits adds nothing, with or without a sign.
      {"1E", 1.0f},      {"1E+", 1.0f},      {"1d-", 1.0f},
      {"1Ex", 1.0f},     {"1e+x5", 1.0f},    {"1Ee3", 1.0f},
  };
  expectReadings(std::begin(cases), std::end(cases));
}

TEST(ReadWaitNumber, ReadsHexAndOctalAsSigned16BitWhenTheyFit) {
  const NumberCase cases[] = {
      {"&H3C", 60.0f},         {"&h3c", 60.0f},         {"&HfF", 255.0f},
      {"&H7FFF", 32767.0f},    {"&H8000", -32768.0f},   {"&HFFFF", -1.0f},
      {"&H0FFFF", -1.0f},      {"&H10000", 65536.0f},   {"&O17", 15.0f},
      {"&o17", 15.0f},         {"&17", 15.0f},          {"&O177777", -1.0f},
      {"&O100000", -32768.0f}, {"&77777", 32767.0f},    {"&H10x", 16.0f},
      {"&H1G", 1.0f},          {"&O18", 1.0f},          {"&19", 1.0f},
      // No digit after the notation reads as 0.
      {"&", 0.0f},             {"&H", 0.0f},            {"&O", 0.0f},
      {"&8", 0.0f},            {"&HG", 0.0f},           {"&X1", 0.0f},
  };
  expectReadings(std::begin(cases), std::end(cases));
}

TEST(ReadWaitNumber, IgnoresTabLineFeedAndCarriageReturnWhereAllowed) {
  const NumberCase cases[] = {
      {"\t10", 10.0f},      {"\n\r\t10", 10.0f}, {"1\t0", 10.0f},
      {"3\n6\r0\t0", 3600.0f}, {"10\t\r\n", 10.0f}, {"-\t5", -5.0f},
      {"1.\t5", 1.5f},      {"1\t.5", 1.5f},     {"1\tE2", 100.0f},
      {"1E\t2", 100.0f},    {"1E-\t2", 0.01f},  {"1E\t-2", 0.01f},   {"1E2\t0", 1e20f},
      {"\t&H10", 16.0f},
      // Only before a hexadecimal or octal number, not inside it.
      {"&\tH10", 0.0f},     {"&H\t10", 0.0f},    {"&H1\t0", 1.0f},
      // Any other character is a misfit, also a vertical tab or form feed.
      {"\v10", 0.0f},       {"\f10", 0.0f},      {"1\v0", 1.0f},
  };
  expectReadings(std::begin(cases), std::end(cases));
}

// The length tells a field read to its end from one read only in part: the
// checker's note on "10s" or "1,5" rests on it.
TEST(ReadWaitNumber, ReportsHowManyCharactersItRead) {
  const struct {
    std::string text;
    std::size_t length;
    bool radix;
  } cases[] = {
      {"10", 2, false},       {"10s", 2, false},      {"1,5", 1, false},
      {"+2.5E+1", 7, false},  {"1.2.3", 3, false},    {".5", 2, false},
      {"5.", 2, false},       {"1E", 1, false},       {"1e+x5", 1, false},
      {"1E2E3", 3, false},    {"1d-", 1, false},      {"\t10", 3, false},
      {"10\t\r\n", 5, false}, {"1\tE2", 4, false},   {"1E\t-2\t", 6, false},
      {"1\te", 2, false},     {"abc", 0, false},      {"", 0, false},
      {"-", 0, false},        {"\t.", 0, false},      {"&H3C", 4, true},
      {"&H10x", 4, true},     {"\t&O17", 5, true},    {"&X1", 1, true},
      {"&H1\t0", 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text: \"" + c.text + "\"");
    const WaitNumber number = readWaitNumberAndLength(c.text);
    EXPECT_EQ(number.length, c.length);
    EXPECT_EQ(number.radix, c.radix);
  }
}

TEST(ReadWaitNumber, RoundsToSinglePrecision) {
  // Within half a step of single precision at 3600, so it becomes 3600.
  EXPECT_EQ(readWaitNumber("3600.0001"), 3600.0f);
  const float half = readWaitNumber("3600.5");
  EXPECT_EQ(half, 3600.5f);
  EXPECT_GT(half, 3600.0f);
  // The next single above 3600 is 3600 + 2^-12.
  EXPECT_GT(readWaitNumber("3600.0002"), 3600.0f);
  // Rounded once, from the number as written: just above the midpoint
  // between 3600 and the next single it is the upper one; the midpoint itself
  // goes to the even one, 3600.
  EXPECT_GT(readWaitNumber("3600.000122070312500001"), 3600.0f);
  EXPECT_EQ(readWaitNumber("3600.0001220703125"), 3600.0f);
  EXPECT_EQ(readWaitNumber("16777217"), 16777216.0f);
  EXPECT_EQ(readWaitNumber("3.4028235e38"), std::numeric_limits<float>::max());
  // A positive number below the smallest single becomes 0.
  EXPECT_EQ(readWaitNumber("1e-50"), 0.0f);
  const float huge = readWaitNumber("1e39");
  EXPECT_TRUE(std::isinf(huge));
  EXPECT_GT(huge, 0.0f);
  const float negativeHuge = readWaitNumber("-1D39");
  EXPECT_TRUE(std::isinf(negativeHuge));
  EXPECT_LT(negativeHuge, 0.0f);
  // Many digits are no trouble.
  EXPECT_EQ(readWaitNumber(std::string(400, '0') + "25"), 25.0f);
  EXPECT_EQ(readWaitNumber("0." + std::string(60, '0') + "1e62"), 10.0f);
}

}  // namespace
}  // namespace wochlauf
