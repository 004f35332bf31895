// ServiceActionWorker: runs the service page's actions (install, remove,
// start, stop) on a thread of their own, one at a time, so that the window
// never waits for a service: an engine stop waits for the running scan
// cycle, an install for the administrator's authentication.
//
// The action's outcome comes back as a queued call through the poster (a
// call run later on the user-interface thread); an outcome that arrives
// after the worker is gone (its window closed) is dropped. Without a poster
// the action runs at once on the caller's thread and its outcome is handed
// over before Run returns.
//
// Run and Busy belong to the user-interface thread. The action runs on the
// worker's thread and must touch only what is safe there; the destructor
// does not wait for an action in progress.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace qv {

class ServiceActionWorker {
 public:
  using Poster = std::function<void(std::function<void()>)>;
  using Action = std::function<std::string()>;
  using Done = std::function<void(const std::string& outcome)>;

  explicit ServiceActionWorker(Poster post = {}) : post_(std::move(post)) {}
  ~ServiceActionWorker() = default;
  ServiceActionWorker(const ServiceActionWorker&) = delete;
  ServiceActionWorker& operator=(const ServiceActionWorker&) = delete;

  void SetPoster(Poster post) { post_ = std::move(post); }
  bool Busy() const { return busy_; }
  // Starts the action unless one is running (false). `done` gets the
  // action's outcome (an action that throws: "The action failed").
  bool Run(Action action, Done done);

 private:
  Poster post_;
  bool busy_ = false;
  // Expires with the worker: a queued outcome checks it before it is handed
  // over.
  std::shared_ptr<ServiceActionWorker*> self_ = std::make_shared<ServiceActionWorker*>(this);
};

}  // namespace qv
