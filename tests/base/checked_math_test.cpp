#include "common/base/checked_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qv {
namespace {

TEST(CheckedMath, FailingCallsAnswerZero) {
  EXPECT_EQ(CheckedMath::Log(-1), 0.0);
  EXPECT_EQ(CheckedMath::Log(0), 0.0);
  EXPECT_EQ(CheckedMath::Log10(-5), 0.0);
  EXPECT_EQ(CheckedMath::Sqrt(-4), 0.0);
  EXPECT_EQ(CheckedMath::Pow(10, 400), 0.0);
  EXPECT_EQ(CheckedMath::Pow(-8, 1.0 / 3.0), 0.0);
  EXPECT_EQ(CheckedMath::Pow(0, -1), 0.0);
  EXPECT_EQ(CheckedMath::Exp(1000), 0.0);
  EXPECT_EQ(CheckedMath::Div(1, 0), 0.0);
  EXPECT_EQ(CheckedMath::Div(0, 0), 0.0);
  EXPECT_EQ(CheckedMath::Mul(1e300, 1e300), 0.0);
  EXPECT_EQ(MathErrorHandler(std::numeric_limits<double>::quiet_NaN()), 0.0);
  EXPECT_EQ(MathErrorHandler(-std::numeric_limits<double>::infinity()), 0.0);
}

TEST(CheckedMath, GoodCallsAnswerTheirResult) {
  EXPECT_DOUBLE_EQ(CheckedMath::Log(std::exp(2.0)), 2.0);
  EXPECT_DOUBLE_EQ(CheckedMath::Log10(1000), 3.0);
  EXPECT_DOUBLE_EQ(CheckedMath::Sqrt(16), 4.0);
  EXPECT_DOUBLE_EQ(CheckedMath::Pow(2, 10), 1024.0);
  EXPECT_DOUBLE_EQ(CheckedMath::Div(1, 4), 0.25);
  EXPECT_EQ(CheckedMath::Exp(-1000), 0.0);  // underflow keeps its (zero) result
  EXPECT_EQ(MathErrorHandler(-2.5), -2.5);
}

}  // namespace
}  // namespace qv
