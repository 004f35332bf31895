// ServiceSync: the polling thread of one ServiceState (service_state.h).
// Every round (500 ms) it checks whether a poll is due: when polling is
// enabled and more whole seconds than the interval (10) have passed since
// the last poll, or when a poll was asked for. A poll runs the WQL query
//
//   SELECT StartName, State, StartMode FROM Win32_Service WHERE Name="<name>"
//
// through the interface library's QueryWMI on "\\<server>\root\cimv2",
// under the console user's own identity, and reads the row's StartName,
// State and StartMode into codes (audit_code_texts.h). No row with QueryWMI
// answering 0: not installed; no row with a positive answer: unknown; a
// negative answer (an unreachable server, a refused login) keeps state and
// start mode and sets the error text to that failure's texts. The error text
// holds the last failed poll's text only and a poll that succeeds clears it.
//
// Locks: a poll holds the process-wide service lock (rank kServices) for
// its whole length, so polls of both services and the service actions never
// overlap; it takes the state's lock (kServiceState) only to read the server
// and to publish what it found, so that a reader never waits for a slow
// server (a remote one, up to its time-out). Between rounds the thread waits on a condition variable over the
// state's lock, so that a stop or a poll request wakes it at once. A poll
// that throws ends the polling for good (Failed).
//
// The fields are guarded by the state's lock; ServiceState reads and hands
// them over while holding it. Time comes from the Clock (tests hand in a
// manual clock); the round's wait is real time of the given length.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "common/connectors/interface_binder.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/lock_order.h"

namespace qv {

struct ServiceSyncOptions {
  Clock* clock = nullptr;  // null: SystemClock()
  std::chrono::milliseconds round{500};
  InterfaceLibraryLocation library = InterfaceLibraryLocation::Default();
};

class ServiceSync {
 public:
  ServiceSync(OrderedMutex& serviceLock, OrderedMutex& stateLock, uint32_t versionWord, uint8_t libraryLogging,
              std::string serviceName, std::string server, ServiceSyncOptions options);
  // Stops the thread and waits for it (and for a poll in progress).
  ~ServiceSync();
  ServiceSync(const ServiceSync&) = delete;
  ServiceSync& operator=(const ServiceSync&) = delete;

  void Start();
  // Sets the stop flag (takes the state's lock) and wakes the thread.
  void RequestStop();

  // The rest is called with the state's lock held.
  void AskPollNowLocked();
  void Hand(bool enabled, const std::string& server, uint32_t interval);

  // Results, guarded by the state's lock.
  uint8_t state = 255;
  uint8_t startMode = 255;
  std::string errorText;
  std::string runAsAccount;
  DateTime lastPoll;             // 0 before the first poll
  uint32_t pollCount = 0;        // completed polls
  uint32_t roundCount = 0;       // rounds run (for tests)
  bool failed = false;

 private:
  // What one poll found; `ran` false when the library could not be bound
  // (the results stay as they are).
  struct PollOutcome {
    bool ran = false;
    std::optional<uint8_t> state;
    std::optional<uint8_t> startMode;
    std::optional<std::string> runAsAccount;
    std::string errorText;
  };

  void Execute();
  bool PollDue();
  PollOutcome Poll(const std::string& server);
  void Publish(const PollOutcome& outcome);

  OrderedMutex& serviceLock_;
  OrderedMutex& stateLock_;
  std::condition_variable_any wake_;
  Clock& clock_;
  ServiceSyncOptions options_;
  bool stop_ = false;
  bool enabled_ = false;
  bool pollNow_ = false;
  uint8_t libraryLogging_;
  uint32_t interval_ = 10;
  uint32_t versionWord_;
  bool polledOnce_ = false;
  Clock::TimePoint lastPollSteady_{};
  std::string server_;
  std::string serviceName_;
  std::thread thread_;
};

}  // namespace qv
