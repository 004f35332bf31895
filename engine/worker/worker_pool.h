// WorkerPool: the threads the scan workers run on, reused from one device to
// the next. A job goes to a thread that has nothing to do, or to a new
// thread when every thread is busy, so the pool never limits or reorders
// anything: the scan phase still decides how many workers run and in which
// order they start, and a worker that waits (on a request, at run level 99
// without its thread, or abandoned and still running) keeps only what it
// holds. Threads that stayed idle for a minute end.
//
// A job has two halves: `run`, then `then`, which runs after the thread
// already counts as idle. A worker announces its end in `then`, so the
// service thread that reacts by starting the next worker finds this thread
// free instead of creating another.
//
// Thread-safety: Run may be called from any thread. The pool's state lives
// as long as its last thread: destroying the pool lets idle threads end and
// busy ones end after their job.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace qv {

class WorkerPool {
 public:
  explicit WorkerPool(std::chrono::milliseconds idleLimit = std::chrono::seconds(60));
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The process's pool, which workers use unless their environment names
  // another.
  static const std::shared_ptr<WorkerPool>& Shared();

  // Runs `run` and then `then` (either may be empty) on an idle thread, or
  // on a new one; the functions are destroyed on that thread before it takes
  // its next job. Throws std::system_error when no thread can be created.
  void Run(std::function<void()> run, std::function<void()> then = {});

  // How many threads the pool has created, and how many are alive now.
  uint64_t ThreadsCreated() const;
  int ThreadsAlive() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace qv
