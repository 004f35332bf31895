#include "tests/support/manual_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace qv {
namespace {

using namespace std::chrono_literals;

TEST(ManualClock, MovesOnlyWhenToldAndSleepsWithoutWaiting) {
  test::ManualClock clock(DateTime(46000.0));
  const auto start = clock.Steady();
  EXPECT_EQ(clock.Now().Value(), 46000.0);
  std::this_thread::sleep_for(5ms);
  EXPECT_EQ(clock.Steady(), start);

  const auto realBegin = std::chrono::steady_clock::now();
  clock.SleepFor(1h);
  clock.SleepFor(30min);
  EXPECT_LT(std::chrono::steady_clock::now() - realBegin, 1s);
  EXPECT_EQ(clock.Steady() - start, 90min);
  EXPECT_NEAR(clock.Now().Value(), 46000.0 + 1.5 / 24, 1e-9);
  EXPECT_EQ(clock.Sleeps().size(), 2u);
  EXPECT_EQ(clock.TotalSlept(), 90min);

  clock.Advance(12h);
  EXPECT_NEAR(clock.Now().Value(), 46000.0 + 13.5 / 24, 1e-9);
  clock.SetNow(DateTime(1.0));
  EXPECT_EQ(clock.Now().Value(), 1.0);
}

TEST(SystemClock, IsTheRealTime) {
  Clock& clock = SystemClock();
  EXPECT_NEAR(clock.Now().Value(), DateTime::Now().Value(), 1.0 / 86400);
  const auto before = clock.Steady();
  clock.SleepFor(2ms);
  EXPECT_GE(clock.Steady() - before, 2ms);
}

}  // namespace
}  // namespace qv
