#include "platform/parallel_jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace qv {
namespace {

TEST(ParallelJobs, EveryJobRunsOnceOnAThreadOfItsShare) {
  struct Case {
    std::size_t jobs;
    std::size_t threads;
  };
  for (const Case c : {Case{0, 4}, Case{1, 4}, Case{7, 1}, Case{100, 3}, Case{3, 8}}) {
    SCOPED_TRACE(testing::Message() << c.jobs << " jobs on " << c.threads << " threads");
    std::vector<std::atomic<int>> runs(c.jobs);
    std::mutex lock;
    std::set<std::thread::id> threadIds;
    std::set<std::size_t> threadNumbers;
    RunInParallel(c.jobs, c.threads, [&](std::size_t index, std::size_t thread) {
      ++runs[index];
      std::lock_guard hold(lock);
      threadIds.insert(std::this_thread::get_id());
      threadNumbers.insert(thread);
    });
    for (std::size_t i = 0; i < c.jobs; ++i) EXPECT_EQ(runs[i].load(), 1) << "job " << i;
    EXPECT_LE(threadIds.size(), std::max<std::size_t>(1, std::min(c.jobs, c.threads)));
    for (std::size_t number : threadNumbers) EXPECT_LT(number, c.threads);
    // Thread 0 is the caller's, and no two threads share a number.
    if (threadNumbers.count(0) != 0) {
      EXPECT_EQ(threadIds.count(std::this_thread::get_id()), 1u);
    }
    EXPECT_EQ(threadIds.size(), threadNumbers.size());
  }
}

TEST(ParallelJobs, OneThreadRunsTheJobsInOrderOnTheCaller) {
  std::vector<std::size_t> order;
  RunInParallel(5, 1, [&](std::size_t index, std::size_t thread) {
    EXPECT_EQ(thread, 0u);
    order.push_back(index);
  });
  EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
}

// A job that throws stops the handing out: the caller gets the exception
// once every thread has ended, and jobs not yet handed out never run. Each
// job takes a millisecond, so running them all would take seconds: the
// count stays under the total even when the thread that threw is held off
// the processor for a while before it records the failure.
TEST(ParallelJobs, TheFirstExceptionReachesTheCallerAfterEveryThreadEnded) {
  constexpr std::size_t kJobs = 10000;
  std::atomic<std::size_t> ran{0};
  std::atomic<int> running{0};
  try {
    RunInParallel(kJobs, 4, [&](std::size_t index, std::size_t) {
      ++running;
      ++ran;
      if (index == 3) {
        --running;
        throw std::runtime_error("job 3 failed");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      --running;
    });
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "job 3 failed");
  }
  EXPECT_EQ(running.load(), 0) << "a job still ran after the call returned";
  EXPECT_LT(ran.load(), kJobs);
}

}  // namespace
}  // namespace qv
