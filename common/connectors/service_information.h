// ServiceInformation: the console's handle on the two services of the
// system, the control service "QuorvantisController2" (program "hallowet",
// display name "Quorvantis Service Control", installed automatic under the
// system account) and the engine service "QuorvantisEngine2" ("mosswick",
// "Quorvantis Engine", installed manual under the given account, which
// receives the service-logon right). It owns their two ServiceState objects
// and the process-wide service lock, answers what the windows ask
// (installed? running? which icon? which status line?) and runs the service
// actions (install, remove, start, stop) as WMI method calls of the
// interface library on this machine ("\\.\root\cimv2").
//
// Service selectors: -1 both, 0 the control service, 1 the engine service.
//
// One action on one service: under the service lock, bind the library (-1
// when it cannot be bound), refuse a service whose server is not "." (-2),
// call LaunchWMIControl with the logging flag set (the library never logs a
// password), read the outcome from the out-parameters or else the log, and
// put a failure into the message; 0 when the request ran, whatever its
// outcome. An engine install that succeeds grants the account (as given,
// without the ".\" prefix) the service-logon right through ModifyACL.
// The public actions answer 1; the message holds the outcome ("" after
// success) of every service they touched, failures joined by a blank.
//
// The states may be read from any thread. The actions, Message and
// LastAnswer belong to one thread at a time: the user-interface thread, or
// the service page's worker, which hands the outcome back with its result.
// The two polling threads are the states'. Lock order: the service lock
// before a state's lock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/connectors/service_state.h"
#include "platform/date_time.h"
#include "platform/lock_order.h"
#include "platform/service_manager.h"

namespace qv {


struct ServiceInformationOptions {
  ServiceSyncOptions sync;  // clock, round and where the library is found
  // Where the library is found for the service-logon right; none: as `sync`.
  std::optional<InterfaceLibraryLocation> aclLibrary;
};

class ServiceInformation {
 public:
  // `programFolder` ends with "/" (the folder of the services' programs).
  ServiceInformation(std::string programFolder, uint32_t versionWord, bool pollingEnabled,
                     ServiceInformationOptions options = {});
  ~ServiceInformation();
  ServiceInformation(const ServiceInformation&) = delete;
  ServiceInformation& operator=(const ServiceInformation&) = delete;

  ServiceState& State(int which);
  void Refresh(int which, bool pollNow);
  void SetServerName(const std::string& name, int which);

  bool HasPolledBoth();
  bool IsEngineRunning();
  bool AreBothInstalled();
  bool IsControlInstalled();
  bool HasEngineError();
  int CombinedImageIndex();
  bool PolledSince(DateTime time);

  int InstallServices(int which, const std::string& account, const std::string& password, bool grantRight = true);
  int RemoveServices(int which);
  int StartServices(int which);
  int StopServices(int which);

  // The outcome of the last public action: "" after success.
  const std::string& Message() const { return message_; }
  // The first answer of a service action of the last public action that was
  // not 0 (-1 no library, -2 another server, -9999 an install that threw),
  // else 0.
  int LastAnswer() const { return lastAnswer_; }

 private:
  enum class Action { kInstall, kRemove, kStart, kStop };
  int RunAction(Action action, ServiceState& state, bool engine, const std::string& account,
                const std::string& password, bool grantRight);
  int Act(Action action, ServiceState& state, bool engine, const std::string& account, const std::string& password,
          bool grantRight);
  void BeginAction();
  void Note(int answer, const std::string& message);

  uint32_t versionWord_;
  std::string programFolder_;
  std::string message_;
  int lastAnswer_ = 0;
  ServiceSyncOptions syncOptions_;
  InterfaceLibraryLocation aclLibrary_;
  OrderedMutex serviceLock_{LockRank::kServices};
  std::unique_ptr<ServiceState> control_;
  std::unique_ptr<ServiceState> engine_;
};

// What the status line reads of one service: its state code (0 not
// installed, 1 idle ... 7 running, as ServiceState keeps it), its start-mode
// code (1 to 5; 0 unknown) and its error text.
struct ServiceLineFacts {
  uint8_t state = 0;
  uint8_t startMode = 0;
  std::string errorText;
};

// The status line of the services page and the setup wizard, from the two
// services' facts; ServiceStatusLine reads them from the polled states.
std::string ServiceStatusLineOf(const ServiceLineFacts& control, const ServiceLineFacts& engine, bool detailed);
std::string ServiceStatusLine(ServiceInformation& information, bool detailed);

}  // namespace qv
