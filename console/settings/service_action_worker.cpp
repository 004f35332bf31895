#include "console/settings/service_action_worker.h"

#include <exception>
#include <thread>

namespace qv {
namespace {

std::string Outcome(const ServiceActionWorker::Action& action) {
  try {
    return action();
  } catch (const std::exception& failure) {
    return std::string("The action failed: ") + failure.what();
  } catch (...) {
    return "The action failed";
  }
}

}  // namespace

bool ServiceActionWorker::Run(Action action, Done done) {
  if (busy_) return false;
  if (!post_) {
    const std::string outcome = Outcome(action);
    done(outcome);
    return true;
  }
  busy_ = true;
  std::thread([post = post_, action = std::move(action), done = std::move(done),
               self = std::weak_ptr<ServiceActionWorker*>(self_)]() mutable {
    std::string outcome = Outcome(action);
    post([self, done = std::move(done), outcome = std::move(outcome)] {
      // On the user-interface thread, where the worker is destroyed.
      const std::shared_ptr<ServiceActionWorker*> worker = self.lock();
      if (!worker) return;
      (*worker)->busy_ = false;
      done(outcome);
    });
  }).detach();
  return true;
}

}  // namespace qv
