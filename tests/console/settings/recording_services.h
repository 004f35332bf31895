// A service manager that records what it is asked and answers from a table:
// installs refused with a chosen outcome (and reason), services that refuse
// to go, a control service that does not come up.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/service_manager.h"

namespace qv::test {

class RecordingServiceManager final : public ServiceManager {
 public:
  std::map<std::string, ServiceStatus> installed;
  std::vector<ServiceDefinition> definitions;  // every install asked for
  std::vector<std::string> calls;              // "<verb> <name>"
  std::map<std::string, ServiceOutcome> refuseInstall;
  std::string reason;       // LastReason after a refused install
  bool removable = true;    // Remove removes
  bool startRuns = true;    // a started service reads Running

  ServiceOutcome Install(const ServiceDefinition& definition) override {
    calls.push_back("install " + definition.name);
    definitions.push_back(definition);
    if (const auto refused = refuseInstall.find(definition.name); refused != refuseInstall.end()) {
      return refused->second;
    }
    if (installed.count(definition.name) != 0) return ServiceOutcome::kExists;
    ServiceStatus status;
    status.name = definition.name;
    status.startMode = definition.startMode;
    status.account = definition.account;
    installed[definition.name] = status;
    return ServiceOutcome::kSuccess;
  }
  ServiceOutcome Remove(std::string_view name) override {
    calls.push_back("remove " + std::string(name));
    if (installed.count(std::string(name)) == 0) return ServiceOutcome::kNotFound;
    if (!removable) return ServiceOutcome::kAccessDenied;
    installed.erase(std::string(name));
    return ServiceOutcome::kSuccess;
  }
  ServiceOutcome Start(std::string_view name) override {
    calls.push_back("start " + std::string(name));
    const auto found = installed.find(std::string(name));
    if (found == installed.end()) return ServiceOutcome::kNotFound;
    if (!startRuns) return ServiceOutcome::kCannotStart;
    found->second.state = ServiceRunState::kRunning;
    return ServiceOutcome::kSuccess;
  }
  ServiceOutcome Stop(std::string_view name) override {
    calls.push_back("stop " + std::string(name));
    const auto found = installed.find(std::string(name));
    if (found == installed.end()) return ServiceOutcome::kNotFound;
    found->second.state = ServiceRunState::kStopped;
    return ServiceOutcome::kSuccess;
  }
  std::optional<ServiceStatus> Query(std::string_view name) override {
    const auto found = installed.find(std::string(name));
    if (found == installed.end()) return std::nullopt;
    return found->second;
  }
  std::vector<ServiceStatus> List() override {
    std::vector<ServiceStatus> all;
    for (const auto& [name, status] : installed) all.push_back(status);
    return all;
  }
  std::string_view BackendName() const override { return "recording"; }
  std::string LastReason() const override { return reason; }
};

}  // namespace qv::test
