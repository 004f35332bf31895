#include "platform/worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qv {
namespace {

using namespace std::chrono_literals;

// Waits (with a generous bound) until the condition holds.
template <typename F>
bool Eventually(F condition) {
  for (int i = 0; i < 5000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return condition();
}

TEST(Worker, RunsOnlyWhenWokenAndAgainWhileTheStepAsks) {
  Worker worker;
  std::atomic<int> runs{0};
  std::atomic<int> moreWanted{0};
  ASSERT_TRUE(worker.Start([&](const std::atomic<bool>&) {
    ++runs;
    return moreWanted.fetch_sub(1) > 0;
  }, "qv-test"));
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(runs.load(), 0) << "no step before the first Wake";

  worker.Wake();
  ASSERT_TRUE(Eventually([&] { return worker.StepCount() == 1; }));
  moreWanted = 3;  // the next wake runs 1 + 3 steps
  worker.Wake();
  ASSERT_TRUE(Eventually([&] { return worker.StepCount() == 5; }));
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(runs.load(), 5) << "an idle worker sleeps; it does not poll the step";
  EXPECT_FALSE(worker.Start([](const std::atomic<bool>&) { return false; }));
  EXPECT_TRUE(worker.Stop());
}

TEST(Worker, AWakeDuringAStepIsNotLost) {
  Worker worker;
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  std::atomic<int> runs{0};
  worker.Start([&](const std::atomic<bool>&) {
    if (++runs == 1) {
      std::unique_lock hold(m);
      cv.wait(hold, [&] { return release; });
    }
    return false;
  });
  worker.Wake();
  ASSERT_TRUE(Eventually([&] { return worker.Busy(); }));
  worker.Wake();  // while the first step runs
  {
    std::lock_guard hold(m);
    release = true;
  }
  cv.notify_all();
  EXPECT_TRUE(Eventually([&] { return runs.load() == 2; }));
  worker.Stop();
}

TEST(Worker, StopSetsTheFlagWaitsForTheStepInFlightThenJoins) {
  Worker worker;
  std::vector<std::string> events;
  std::mutex m;
  const auto note = [&](const std::string& e) {
    std::lock_guard hold(m);
    events.push_back(e);
  };
  worker.Start([&](const std::atomic<bool>& stop) {
    note("step begins");
    while (!stop.load()) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(20ms);  // work in flight finishes after the flag
    note("step ends");
    return true;  // asks for more, but the stop wins
  });
  worker.Wake();
  ASSERT_TRUE(Eventually([&] { return worker.Busy(); }));
  EXPECT_TRUE(worker.Stop());
  note("stopped");
  EXPECT_TRUE(worker.StopRequested());
  EXPECT_EQ(events, (std::vector<std::string>{"step begins", "step ends", "stopped"}));
  EXPECT_EQ(worker.StepCount(), 1u);
  EXPECT_TRUE(worker.Stop()) << "a second stop is harmless";
}

TEST(Worker, ABoundedStopLeavesAStuckStepToFinishWithWhatItOwns) {
  auto stuck = std::make_shared<std::atomic<bool>>(true);
  auto finished = std::make_shared<std::atomic<bool>>(false);
  {
    Worker worker;
    worker.Start([stuck, finished](const std::atomic<bool>&) {
      while (stuck->load()) std::this_thread::sleep_for(1ms);  // ignores the stop, like a hung read
      finished->store(true);
      return false;
    });
    worker.Wake();
    ASSERT_TRUE(Eventually([&] { return worker.Busy(); }));
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(worker.Stop(50ms));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
  }  // the worker object is gone; its thread is not
  EXPECT_FALSE(finished->load());
  stuck->store(false);
  EXPECT_TRUE(Eventually([&] { return finished->load(); }));
}

TEST(Worker, AnExceptionFromAStepIsKeptAndTheWorkerGoesOn) {
  Worker worker;
  std::atomic<int> runs{0};
  worker.Start([&](const std::atomic<bool>&) -> bool {
    if (++runs == 1) throw std::runtime_error("disk on fire");
    return false;
  });
  EXPECT_TRUE(worker.LastFailure().IsOk());
  worker.Wake();
  ASSERT_TRUE(Eventually([&] { return worker.StepCount() == 1; }));
  EXPECT_NE(worker.LastFailure().Text().find("disk on fire"), std::string::npos);
  worker.Wake();
  EXPECT_TRUE(Eventually([&] { return runs.load() == 2; }));
}

TEST(Worker, NeverStartedOrStoppedBeforeStart) {
  Worker idle;
  EXPECT_TRUE(idle.Stop(10ms));
  EXPECT_FALSE(idle.Start([](const std::atomic<bool>&) { return false; })) << "a stopped worker stays stopped";
}

}  // namespace
}  // namespace qv
