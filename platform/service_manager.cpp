#include "platform/service_manager.h"

#include <cstdlib>
#include <fstream>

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
  if (ChosenServiceBackend() == "systemd") return std::make_shared<SystemdServiceManager>();
  return std::make_shared<RunnerServiceManager>();
}

}  // namespace qv
