#include "platform/parallel_jobs.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace qv {

void RunInParallel(std::size_t count, std::size_t threads,
                   const std::function<void(std::size_t index, std::size_t thread)>& job) {
  threads = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(count, 1));
  if (threads == 1) {
    for (std::size_t i = 0; i < count; ++i) job(i, 0);
    return;
  }
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex failureLock;
  std::exception_ptr failure;
  const auto run = [&](std::size_t thread) {
    while (!failed.load(std::memory_order_relaxed)) {
      const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
      if (index >= count) return;
      try {
        job(index, thread);
      } catch (...) {
        std::lock_guard hold(failureLock);
        if (!failure) failure = std::current_exception();
        failed.store(true, std::memory_order_relaxed);
      }
    }
  };
  std::vector<std::thread> started;
  started.reserve(threads - 1);
  for (std::size_t t = 1; t < threads; ++t) {
    try {
      started.emplace_back(run, t);
    } catch (const std::system_error&) {
      break;  // the threads already running and the caller do its share
    }
  }
  run(0);
  for (std::thread& thread : started) thread.join();
  if (failure) std::rethrow_exception(failure);
}

std::size_t ParallelThreads(std::size_t most) {
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(processors, 1, std::max<std::size_t>(most, 1));
}

}  // namespace qv
