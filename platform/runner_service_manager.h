// The plain runner: the service manager where no systemd runs (containers,
// CI, tests). Each service is a key of the registry store,
// "System\CurrentControlSet\Services\<name>", holding
//
//   ImagePath    text     the program's absolute path
//   DisplayName  text
//   Start        integer  2 automatic, 3 manual, 4 disabled (Windows' codes)
//   ObjectName   text     "LocalSystem", or the account's user name
//   ProcessId    integer  the running program's id (0 when none started)
//   ProcessStart int64    its start time in clock ticks after boot, so that
//                         a recycled process id never reads as running
//
// Start runs the program detached (child_process.h): its own session, as
// the account with its groups when the runner runs as root. A service runs
// while that process lives. Stop ends its process group: SIGTERM, then
// SIGKILL after the grace time. Nothing starts a service with the machine:
// "automatic" is recorded and shown, as the start mode the installer chose.
//
// Safe from any thread and from several processes (the store locks).
#pragma once

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>

#include "platform/child_process.h"
#include "platform/service_manager.h"

namespace qv {

struct RunnerServiceManagerOptions {
  std::optional<std::filesystem::path> registryRoot;  // none: the local machine's store
  std::chrono::milliseconds stopGrace{kServiceStopGraceSeconds * 1000};
};

class RunnerServiceManager final : public ServiceManager {
 public:
  explicit RunnerServiceManager(RunnerServiceManagerOptions options = {});

  ServiceOutcome Install(const ServiceDefinition& definition) override;
  ServiceOutcome Remove(std::string_view name) override;
  ServiceOutcome Start(std::string_view name) override;
  ServiceOutcome Stop(std::string_view name) override;
  std::optional<ServiceStatus> Query(std::string_view name) override;
  std::vector<ServiceStatus> List() override;
  std::string_view BackendName() const override { return "runner"; }

  // The recorded process of a service, whether or not it still runs.
  std::optional<ProcessIdentity> RecordedProcess(std::string_view name);

  static std::string KeyOf(std::string_view name);

 private:
  ServiceOutcome StopLocked(std::string_view name);

  RunnerServiceManagerOptions options_;
  std::mutex lock_;
};

}  // namespace qv
