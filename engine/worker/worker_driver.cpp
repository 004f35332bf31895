#include "engine/worker/worker_driver.h"

namespace qv {

bool DriveWorker(ComputerFinder& worker, const std::function<void(ComputerFinder&)>& answer,
                 std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  worker.Resume();
  while (std::chrono::steady_clock::now() < end) {
    if (!worker.WaitUntilPaused(std::chrono::milliseconds(50))) continue;
    if (worker.HasPendingRequest()) {
      // Resume only a request the callback left unanswered: an answered
      // worker may already be waiting on its next request, which a Resume
      // would settle as "not found" unseen.
      const uint64_t answers = worker.AnswerCount();
      if (answer) answer(worker);
      if (worker.AnswerCount() == answers) worker.Resume();
      continue;
    }
    if (worker.Ended()) return false;
    if (worker.GetRunLevel() == 99) return true;
  }
  return false;
}

}  // namespace qv
