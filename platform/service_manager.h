// The service manager: what stands in for the Windows service control
// manager. One interface (install, remove, start, stop, query one, list)
// with two backends, chosen at run time by CreateServiceManager:
//
//   systemd (systemd_service_manager.h) where PID 1 is systemd: a unit file
//     per service, systemctl with fixed argument lists;
//   the plain runner (runner_service_manager.h) everywhere else: services
//     recorded in the registry store, a detached child per running service.
//
// Under systemd a process that is not root gets the elevated manager
// (elevated_service_manager.h): it reads in-process and changes through
// quorvantis-admin under pkexec.
//
// QUORVANTIS_SERVICE_BACKEND=runner or =systemd forces a backend (tests, and
// machines where systemd runs but must not be used).
//
// The outcomes are the return values of Win32_Service's methods, which the
// local WMI provider hands on unchanged. A password is never taken: Linux
// services run as their account without one, and nothing stores it.
//
// Implementations are safe from any thread; each call is one complete step
// (a stop waits for the program to end, up to its grace time).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The system's two services.
inline constexpr char kControlServiceName[] = "QuorvantisController2";
inline constexpr char kEngineServiceName[] = "QuorvantisEngine2";

// "engine" / "control", the words quorvantis-admin takes for the two
// services; nullopt for any other name.
std::optional<std::string_view> ServiceWord(std::string_view serviceName);

enum class ServiceRunState { kStopped, kStartPending, kRunning, kStopPending };
enum class ServiceStartMode { kAuto, kManual, kDisabled };

// "Running", "Start Pending", "Stop Pending", "Stopped" / "Auto", "Manual",
// "Disabled": the texts of Win32_Service's State and StartMode.
std::string_view ServiceRunStateText(ServiceRunState state);
std::string_view ServiceStartModeText(ServiceStartMode mode);

// Win32_Service's method return values.
enum class ServiceOutcome : int {
  kSuccess = 0,
  kAccessDenied = 2,      // e.g. a unit file or record that cannot be written
  kNotActive = 5,         // stop of a service that is not running
  kCannotStart = 8,       // the program could not be started (unknown failure)
  kAlreadyRunning = 10,
  kDisabled = 14,         // start of a disabled service
  kInvalidParameter = 21, // a definition without name or program, an unknown start mode
  kInvalidAccount = 22,   // no such account
  kExists = 23,
  kNotFound = -1,         // no such service (WMI's "Not found", not a return value)
};

struct ServiceDefinition {
  std::string name;
  std::string displayName;
  std::string programPath;  // absolute; the program runs without arguments
  ServiceStartMode startMode = ServiceStartMode::kManual;
  std::string account;      // empty: the system account (root)
  // The unit files shipped with the program as the caller already read and
  // checked them (file name, as "<name>.service", to text; empty: none is
  // shipped, the plain unit serves). nullopt: a backend that takes shipped
  // units reads them beside the program itself. Backends without units
  // ignore it.
  std::optional<std::map<std::string, std::string>> shippedUnits;
};

// One service as seen: what a backend cannot tell stays unset.
struct ServiceStatus {
  std::string name;
  std::optional<std::string> displayName;
  std::optional<std::string> description;
  std::optional<std::string> programPath;
  std::optional<ServiceStartMode> startMode;
  ServiceRunState state = ServiceRunState::kStopped;
  std::optional<std::string> account;  // the user name; "" for the system account
  std::optional<std::int64_t> processId;
};

class ServiceManager {
 public:
  virtual ~ServiceManager() = default;

  virtual ServiceOutcome Install(const ServiceDefinition& definition) = 0;
  // Stops a running service first, then removes it.
  virtual ServiceOutcome Remove(std::string_view name) = 0;
  virtual ServiceOutcome Start(std::string_view name) = 0;
  virtual ServiceOutcome Stop(std::string_view name) = 0;
  virtual std::optional<ServiceStatus> Query(std::string_view name) = 0;
  virtual std::vector<ServiceStatus> List() = 0;
  // "runner" or "systemd".
  virtual std::string_view BackendName() const = 0;
  // Why the last change was refused, where the backend can tell more than
  // its outcome (a refused authentication); empty otherwise.
  virtual std::string LastReason() const { return {}; }
};

// The backend for this machine (see the header paragraph).
std::shared_ptr<ServiceManager> CreateServiceManager();
// The backend CreateServiceManager picks: "runner" or "systemd".
std::string ChosenServiceBackend();

// How long a stop waits for a service's program to end before it is killed:
// long enough for a running scan cycle to finish its current step.
inline constexpr int kServiceStopGraceSeconds = 30;

}  // namespace qv
