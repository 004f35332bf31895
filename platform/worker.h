// Worker: one thread that does work when woken and stops in order.
//
// The owner starts it with a step; the thread sleeps on a condition variable
// until Wake() (never by polling), then calls the step outside its lock. A
// step answers true to be called again at once (more work is waiting) or
// false to sleep until the next Wake(). A Wake() that comes while a step runs
// is not lost: the step runs again after it.
//
// Stop() sets the stop flag under the lock, wakes the thread, waits for the
// step in flight to end, then joins. With a bound, a step that does not end in
// time (a read stuck on a dead network file system) is left to finish alone:
// the thread is detached and keeps only what it co-owns, that is the step
// (and what the step captured) and the worker's own shared state. A step that
// may outlive its owner this way must therefore capture shared ownership of
// what it uses, never a plain pointer to the owner. The destructor stops
// without a bound.
//
// A step sees the stop flag and should end soon after it is set. An exception
// that escapes a step is caught at the thread's edge; its text is kept
// (LastFailure) and the thread waits for the next Wake().
//
// Start, Wake, Stop and the queries are safe from any thread but the worker's
// own (Stop from inside a step would wait for itself).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/status.h"

namespace qv {

class Worker {
 public:
  using Step = std::function<bool(const std::atomic<bool>& stopRequested)>;

  Worker();
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Starts the thread (named `name`, at most 15 characters show) with the
  // step. The step first runs at the first Wake(). False when already started.
  bool Start(Step step, const std::string& name = {});
  // Asks for a run of the step.
  void Wake();
  // See the header paragraph. True when the thread ended (within the bound);
  // false when it was left to finish alone. A worker never started, or
  // already stopped, answers true.
  bool Stop(std::optional<std::chrono::milliseconds> bound = std::nullopt);

  bool StopRequested() const;
  // Whether a step is running now.
  bool Busy() const;
  // How many steps have ended (for tests and status texts).
  std::uint64_t StepCount() const;
  // The text of the last exception that escaped a step; ok when none.
  Status LastFailure() const;

 private:
  struct State;
  static void Run(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace qv
