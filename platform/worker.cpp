#include "platform/worker.h"

#include <pthread.h>

#include <condition_variable>
#include <exception>
#include <mutex>

namespace qv {

struct Worker::State {
  std::mutex lock;
  std::condition_variable changed;
  Step step;
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> busy{false};
  std::atomic<std::uint64_t> steps{0};
  bool wake = false;  // guarded by `lock`
  bool ended = false;  // guarded by `lock`
  Status lastFailure;  // guarded by `lock`
};

Worker::Worker() : state_(std::make_shared<State>()) {}

Worker::~Worker() { Stop(); }

bool Worker::Start(Step step, const std::string& name) {
  if (thread_.joinable() || state_->stopRequested.load()) return false;
  state_->step = std::move(step);
  thread_ = std::thread(&Worker::Run, state_);
  if (!name.empty()) {
    // The kernel keeps 15 characters of a thread's name.
    ::pthread_setname_np(thread_.native_handle(), name.substr(0, 15).c_str());
  }
  return true;
}

void Worker::Run(std::shared_ptr<State> state) {
  std::unique_lock<std::mutex> hold(state->lock);
  while (true) {
    state->changed.wait(hold, [&] { return state->stopRequested.load() || state->wake; });
    if (state->stopRequested.load()) break;
    state->wake = false;
    state->busy.store(true);
    hold.unlock();
    bool again = false;
    Status failure;
    try {
      again = state->step(state->stopRequested);
    } catch (const std::exception& e) {
      failure = Status(StatusCode::kIo, "", std::string("a worker step failed: ") + e.what());
    } catch (...) {
      failure = Status(StatusCode::kIo, "", "a worker step failed with an unknown exception");
    }
    hold.lock();
    state->busy.store(false);
    state->steps.fetch_add(1);
    if (!failure.IsOk()) state->lastFailure = failure;
    if (again) state->wake = true;
    state->changed.notify_all();
  }
  // What the step captured goes with the thread that used it.
  Step finished = std::move(state->step);
  state->ended = true;
  state->changed.notify_all();
  hold.unlock();
  finished = nullptr;
}

void Worker::Wake() {
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->wake = true;
  }
  state_->changed.notify_all();
}

bool Worker::Stop(std::optional<std::chrono::milliseconds> bound) {
  if (!thread_.joinable()) {
    state_->stopRequested.store(true);
    return true;
  }
  bool ended = true;
  {
    std::unique_lock<std::mutex> hold(state_->lock);
    state_->stopRequested.store(true);
    state_->changed.notify_all();
    const auto done = [&] { return state_->ended; };
    if (bound) {
      ended = state_->changed.wait_for(hold, *bound, done);
    } else {
      state_->changed.wait(hold, done);
    }
  }
  if (ended) {
    thread_.join();
  } else {
    thread_.detach();  // it holds its own reference to the state
  }
  return ended;
}

bool Worker::StopRequested() const { return state_->stopRequested.load(); }

bool Worker::Busy() const { return state_->busy.load(); }

std::uint64_t Worker::StepCount() const { return state_->steps.load(); }

Status Worker::LastFailure() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->lastFailure;
}

}  // namespace qv
