#include "engine/worker/worker_pool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace qv {

struct WorkerPool::State {
  struct Job {
    std::function<void()> run;
    std::function<void()> then;
  };

  explicit State(std::chrono::milliseconds limit) : idleLimit(limit) {}

  // One thread: its first job, then whatever is queued, until it idled for
  // the limit or the pool is gone.
  static void Loop(const std::shared_ptr<State>& state, Job job) {
    for (;;) {
      if (job.run) job.run();
      job.run = nullptr;
      {
        std::lock_guard guard(state->lock);
        ++state->idle;
      }
      if (job.then) job.then();
      job.then = nullptr;
      std::unique_lock guard(state->lock);
      const bool got = state->wake.wait_for(guard, state->idleLimit,
                                            [&] { return !state->queue.empty() || state->closing; });
      if (!got || state->queue.empty()) {
        // Nothing queued: this thread's idle place goes with it.
        --state->idle;
        --state->alive;
        return;
      }
      job = std::move(state->queue.front());
      state->queue.pop_front();
    }
  }

  const std::chrono::milliseconds idleLimit;
  std::mutex lock;
  std::condition_variable wake;
  std::deque<Job> queue;
  // Threads that have finished their job's `run` and took no queued job
  // since; each queued job has taken one of them.
  int idle = 0;
  int alive = 0;
  uint64_t created = 0;
  bool closing = false;
};

WorkerPool::WorkerPool(std::chrono::milliseconds idleLimit) : state_(std::make_shared<State>(idleLimit)) {}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard guard(state_->lock);
    state_->closing = true;
  }
  state_->wake.notify_all();
}

const std::shared_ptr<WorkerPool>& WorkerPool::Shared() {
  static const auto pool = std::make_shared<WorkerPool>();
  return pool;
}

void WorkerPool::Run(std::function<void()> run, std::function<void()> then) {
  State::Job job{std::move(run), std::move(then)};
  {
    std::lock_guard guard(state_->lock);
    if (state_->idle > 0) {
      --state_->idle;
      state_->queue.push_back(std::move(job));
      state_->wake.notify_one();
      return;
    }
    ++state_->alive;
    ++state_->created;
  }
  try {
    std::thread([state = state_, first = std::move(job)]() mutable { State::Loop(state, std::move(first)); })
        .detach();
  } catch (...) {
    std::lock_guard guard(state_->lock);
    --state_->alive;
    --state_->created;
    throw;
  }
}

uint64_t WorkerPool::ThreadsCreated() const {
  std::lock_guard guard(state_->lock);
  return state_->created;
}

int WorkerPool::ThreadsAlive() const {
  std::lock_guard guard(state_->lock);
  return state_->alive;
}

}  // namespace qv
