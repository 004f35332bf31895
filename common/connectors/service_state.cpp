#include "common/connectors/service_state.h"

#include <mutex>

namespace qv {

ServiceState::ServiceState(std::string serviceName, uint32_t versionWord, bool pollingEnabled,
                           ServiceStateOptions options)
    : pollingEnabled_(pollingEnabled ? 1 : 0),
      versionWord_(versionWord),
      serviceLock_(options.serviceLock),
      syncOptions_(std::move(options.sync)),
      serviceName_(std::move(serviceName)) {
  if (serviceLock_ == nullptr) {
    ownServiceLock_ = std::make_unique<OrderedMutex>(LockRank::kServices);
    serviceLock_ = ownServiceLock_.get();
  }
  if (pollingEnabled_) Refresh(false);
}

ServiceState::~ServiceState() {
  if (thread_) {
    thread_->RequestStop();
    thread_.reset();  // waits for the thread, and for a poll in progress
  }
}

void ServiceState::Refresh(bool pollNow) {
  std::lock_guard<OrderedMutex> hold(lock_);
  if (!thread_) {
    thread_ = std::make_unique<ServiceSync>(*serviceLock_, lock_, versionWord_, libraryLogging_, serviceName_, server_,
                                            syncOptions_);
    thread_->Hand(pollingEnabled_ != 0, server_, interval_);
    // The new thread waits for this lock before its first round.
    thread_->Start();
    return;
  }
  if (pollNow) thread_->AskPollNowLocked();
  if (thread_->pollCount > copiedPolls_) {
    errorText_ = thread_->errorText;
    runAsAccount_ = thread_->runAsAccount;
    state_ = thread_->state;
    startMode_ = thread_->startMode;
    lastPoll_ = thread_->lastPoll;
    copiedPolls_ = thread_->pollCount;
  }
  thread_->Hand(pollingEnabled_ != 0, server_, interval_);
}

std::string ServiceState::StateTextOf(uint8_t state) {
  static const char* const kTexts[] = {"Not installed", "Idle",             "Stop pending",  "Paused",
                                       "Pause pending", "Continue pending", "Start pending", "Running"};
  return state < 8 ? kTexts[state] : "Unknown";
}

std::string ServiceState::StartModeTextOf(uint8_t startMode) {
  static const char* const kTexts[] = {"Boot", "System", "Auto", "Manual", "Disabled"};
  return startMode >= 1 && startMode <= 5 ? kTexts[startMode - 1] : "Unknown";
}

int ServiceState::ImageIndexOf(uint8_t state, uint8_t startMode) {
  if (startMode == 5) return 19;
  switch (state) {
    case 1:
    case 2: return 17;
    case 3:
    case 4:
    case 5:
    case 6: return 16;
    case 7: return 15;
    default: return 19;
  }
}

std::string ServiceState::StateText() { return StateTextOf(State()); }

std::string ServiceState::StartModeText() { return StartModeTextOf(StartMode()); }

int ServiceState::ImageIndex() {
  Refresh(false);
  std::lock_guard<OrderedMutex> hold(lock_);
  return ImageIndexOf(state_, startMode_);
}

DateTime ServiceState::LastPollTime() {
  Refresh(false);
  std::lock_guard<OrderedMutex> hold(lock_);
  return lastPoll_;
}

uint8_t ServiceState::State() {
  Refresh(false);
  std::lock_guard<OrderedMutex> hold(lock_);
  return state_;
}

uint8_t ServiceState::StartMode() {
  Refresh(false);
  std::lock_guard<OrderedMutex> hold(lock_);
  return startMode_;
}

std::string ServiceState::RunAsAccount() {
  Refresh(false);
  std::lock_guard<OrderedMutex> hold(lock_);
  return runAsAccount_;
}

std::string ServiceState::ErrorText() {
  Refresh(false);
  std::lock_guard<OrderedMutex> hold(lock_);
  return errorText_;
}

std::string ServiceState::Server() {
  std::lock_guard<OrderedMutex> hold(lock_);
  return server_;
}

void ServiceState::SetServer(const std::string& server) {
  std::lock_guard<OrderedMutex> hold(lock_);
  if (server != server_) errorText_.clear();
  server_ = server;
}

void ServiceState::SetPollingEnabled(bool enabled) {
  std::lock_guard<OrderedMutex> hold(lock_);
  pollingEnabled_ = enabled ? 1 : 0;
}

uint32_t ServiceState::PollCount() {
  std::lock_guard<OrderedMutex> hold(lock_);
  if (!thread_) return 0;
  return thread_->pollCount;
}

uint32_t ServiceState::RoundCount() {
  std::lock_guard<OrderedMutex> hold(lock_);
  if (!thread_) return 0;
  return thread_->roundCount;
}

}  // namespace qv
