// ServiceState: the console's live view of one service of the system (the
// control service or the engine service) on the machine that holds the
// database: the last known state and start mode (codes of
// audit_code_texts.h: state 0 not installed, 1 idle, 2 stop pending, 3
// paused, 4 pause pending, 5 continue pending, 6 start pending, 7 running,
// 255 unknown; start mode 1 boot, 2 system, 3 auto, 4 manual, 5 disabled,
// 255 unknown), the run-as account and the error text of the last failed
// poll. Its ServiceSync thread (service_sync.h) polls; every accessor first
// copies newer poll results from the thread (Refresh(false)).
//
// Before the first completed poll a state reads "Not installed" with last
// poll 0. The thread starts on the first Refresh (at once when polling is
// enabled) and runs until the state is destroyed; destruction waits for a
// poll in progress.
//
// Locks: the state's own lock (rank kServiceState) guards the values and is
// shared with the thread; the process-wide service lock (rank kServices) is
// the owner's (ServiceInformation), or the state's own when it stands alone.
// Every value, the copies included, is read and written under the state's
// lock, so that the user-interface thread may read a state while a service
// action refreshes it on a worker (the service page's); its polling thread
// is its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/connectors/service_sync.h"
#include "platform/date_time.h"
#include "platform/lock_order.h"

namespace qv {

struct ServiceStateOptions {
  // The process-wide service lock; null: a lock of the state's own.
  OrderedMutex* serviceLock = nullptr;
  ServiceSyncOptions sync;
};

class ServiceState {
 public:
  ServiceState(std::string serviceName, uint32_t versionWord, bool pollingEnabled, ServiceStateOptions options = {});
  ~ServiceState();
  ServiceState(const ServiceState&) = delete;
  ServiceState& operator=(const ServiceState&) = delete;

  // First call: starts the thread. Later calls: asks for a poll now when
  // `pollNow`, copies newer results, hands enabled flag, server and interval
  // to the thread.
  void Refresh(bool pollNow);

  std::string StateText();
  std::string StartModeText();
  // 19 when disabled; else 17 for idle and stop pending, 16 for paused and
  // the pending states, 15 running, 19 otherwise (not installed, unknown).
  int ImageIndex();
  DateTime LastPollTime();
  // The same from given codes.
  static std::string StateTextOf(uint8_t state);
  static std::string StartModeTextOf(uint8_t startMode);
  static int ImageIndexOf(uint8_t state, uint8_t startMode);
  uint8_t State();
  uint8_t StartMode();
  std::string RunAsAccount();
  std::string ErrorText();

  const std::string& ServiceName() const { return serviceName_; }
  std::string Server();
  // A new server clears the error text (until the next poll copies the
  // thread's again).
  void SetServer(const std::string& server);
  void SetPollingEnabled(bool enabled);

  std::string programFile;
  std::string displayName;

  // Tests: the thread's counts (0 before it exists).
  uint32_t PollCount();
  uint32_t RoundCount();

 private:
  uint8_t pollingEnabled_;
  uint8_t libraryLogging_ = 0;
  uint32_t interval_ = 10;
  uint32_t versionWord_;
  std::string runAsAccount_;
  std::string server_ = ".";
  std::string errorText_;
  DateTime lastPoll_;
  uint32_t copiedPolls_ = 0;
  uint8_t startMode_ = 0;
  uint8_t state_ = 0;
  std::unique_ptr<OrderedMutex> ownServiceLock_;
  OrderedMutex* serviceLock_;
  OrderedMutex lock_{LockRank::kServiceState};
  ServiceSyncOptions syncOptions_;
  std::unique_ptr<ServiceSync> thread_;
  std::string serviceName_;
};

}  // namespace qv
