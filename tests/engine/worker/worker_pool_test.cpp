// The worker pool: a thread comes back for the next job, a job that cannot
// wait gets a thread of its own, a job handed over from the `then` half of
// another finds that thread free, idle threads end after their limit, and
// jobs outlive the pool.
#include "engine/worker/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace qv {
namespace {

using namespace std::chrono_literals;

// Waits until `done` holds, for at most ten seconds.
template <typename Done>
bool PoolTestWaitFor(Done done) {
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(WorkerPoolTest, JobsOneAfterAnotherShareOneThread) {
  WorkerPool pool;
  std::set<std::thread::id> threads;
  for (int i = 0; i < 20; ++i) {
    std::promise<std::thread::id> ran;
    std::promise<void> finished;
    pool.Run([&] { ran.set_value(std::this_thread::get_id()); }, [&] { finished.set_value(); });
    threads.insert(ran.get_future().get());
    finished.get_future().wait();
  }
  EXPECT_EQ(threads.size(), 1u);
  EXPECT_EQ(pool.ThreadsCreated(), 1u);
}

TEST(WorkerPoolTest, JobsThatWaitAtTheSameTimeGetAThreadEachAndTheThreadsComeBack) {
  WorkerPool pool;
  std::mutex lock;
  std::condition_variable wake;
  int round = 0;
  int waiting = 0;
  std::atomic<int> finished{0};
  std::set<std::thread::id> threads;
  // Five jobs that each wait until all five run.
  const auto runFive = [&] {
    for (int i = 0; i < 5; ++i) {
      pool.Run(
          [&] {
            std::unique_lock guard(lock);
            threads.insert(std::this_thread::get_id());
            ++waiting;
            wake.notify_all();
            const int mine = round;
            wake.wait(guard, [&] { return waiting >= 5 * (mine + 1); });
          },
          [&] { finished.fetch_add(1); });
    }
  };
  runFive();
  ASSERT_TRUE(PoolTestWaitFor([&] { return finished.load() == 5; }));
  EXPECT_EQ(threads.size(), 5u);
  EXPECT_EQ(pool.ThreadsCreated(), 5u);
  // All five are idle again: five more such jobs create no thread.
  {
    std::lock_guard guard(lock);
    ++round;
  }
  runFive();
  ASSERT_TRUE(PoolTestWaitFor([&] { return finished.load() == 10; }));
  EXPECT_EQ(threads.size(), 5u);
  EXPECT_EQ(pool.ThreadsCreated(), 5u);
}

// What the scan phase relies on: a worker announces its end in `then`, the
// service thread reacts by starting the next worker, and that worker runs on
// the thread just finished.
TEST(WorkerPoolTest, AJobStartedFromThenRunsOnTheFreedThread) {
  WorkerPool pool;
  constexpr int kChain = 50;
  std::vector<std::thread::id> threads(kChain);
  std::promise<void> done;
  std::function<void(int)> start = [&](int i) {
    pool.Run([&, i] { threads[i] = std::this_thread::get_id(); },
             [&, i] {
               if (i + 1 < kChain) {
                 start(i + 1);
               } else {
                 done.set_value();
               }
             });
  };
  start(0);
  done.get_future().wait();
  EXPECT_EQ(pool.ThreadsCreated(), 1u);
  for (const std::thread::id id : threads) EXPECT_EQ(id, threads[0]);
}

TEST(WorkerPoolTest, IdleThreadsEndAfterTheirLimitAndJobsOutliveThePool) {
  auto pool = std::make_unique<WorkerPool>(20ms);
  std::promise<void> first;
  pool->Run([&] { first.set_value(); });
  first.get_future().wait();
  EXPECT_TRUE(PoolTestWaitFor([&] { return pool->ThreadsAlive() == 0; }));
  // A new job after that gets a new thread.
  std::atomic<bool> release{false};
  std::atomic<bool> finished{false};
  pool->Run([&] {
    while (!release.load()) std::this_thread::sleep_for(1ms);
  },
            [&] { finished.store(true); });
  EXPECT_EQ(pool->ThreadsCreated(), 2u);
  pool.reset();
  release.store(true);
  EXPECT_TRUE(PoolTestWaitFor([&] { return finished.load(); }));
}

}  // namespace
}  // namespace qv
