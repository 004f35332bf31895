#include "platform/service_manager.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/data_folder.h"
#include "platform/elevated_service_manager.h"
#include "platform/runner_service_manager.h"
#include "platform/systemd_service_manager.h"

namespace qv {

std::string_view ServiceRunStateText(ServiceRunState state) {
  switch (state) {
    case ServiceRunState::kStopped: return "Stopped";
    case ServiceRunState::kStartPending: return "Start Pending";
    case ServiceRunState::kRunning: return "Running";
    case ServiceRunState::kStopPending: return "Stop Pending";
  }
  return "Stopped";
}

std::string_view ServiceStartModeText(ServiceStartMode mode) {
  switch (mode) {
    case ServiceStartMode::kAuto: return "Auto";
    case ServiceStartMode::kManual: return "Manual";
    case ServiceStartMode::kDisabled: return "Disabled";
  }
  return "Manual";
}

std::optional<std::string_view> ServiceWord(std::string_view serviceName) {
  if (serviceName == kEngineServiceName) return "engine";
  if (serviceName == kControlServiceName) return "control";
  return std::nullopt;
}

std::string ChosenServiceBackend() {
  if (const char* forced = std::getenv("QUORVANTIS_SERVICE_BACKEND"); forced != nullptr) {
    const std::string_view backend(forced);
    if (backend == "runner" || backend == "systemd") return std::string(backend);
  }
  std::ifstream comm("/proc/1/comm");
  std::string init;
  std::getline(comm, init);
  return init == "systemd" ? "systemd" : "runner";
}

std::shared_ptr<ServiceManager> CreateServiceManager() {
  if (ChosenServiceBackend() == "systemd") {
    if (::geteuid() == 0) return std::make_shared<SystemdServiceManager>();
    // Reading needs no rights; changes go through the helper as root.
    ElevatedServiceManagerOptions options;
    options.adminProgram = ProgramFolder() / "quorvantis-admin";
    return std::make_shared<ElevatedServiceManager>(options);
  }
  return std::make_shared<RunnerServiceManager>();
}

}  // namespace qv
