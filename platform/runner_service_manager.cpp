#include "platform/runner_service_manager.h"

#include <pwd.h>

#include <vector>

#include "platform/registry.h"

namespace qv {
namespace {

constexpr std::string_view kServicesKey = "System\\CurrentControlSet\\Services";
constexpr std::string_view kSystemAccount = "LocalSystem";

int32_t StartCode(ServiceStartMode mode) {
  switch (mode) {
    case ServiceStartMode::kAuto: return 2;
    case ServiceStartMode::kManual: return 3;
    case ServiceStartMode::kDisabled: return 4;
  }
  return 3;
}

std::optional<ServiceStartMode> StartModeOf(int32_t code) {
  switch (code) {
    case 0:
    case 1:
    case 2: return ServiceStartMode::kAuto;
    case 3: return ServiceStartMode::kManual;
    case 4: return ServiceStartMode::kDisabled;
    default: return std::nullopt;
  }
}

bool AccountExists(const std::string& account) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  return ::getpwnam_r(account.c_str(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr;
}

// A service name fit to be one key of the store.
bool UsableName(std::string_view name) {
  return !name.empty() && name.size() <= 256 && name.find('\\') == std::string_view::npos &&
         name.find('/') == std::string_view::npos && name != "." && name != "..";
}

Registry OpenStore(const std::optional<std::filesystem::path>& root) {
  return root ? Registry(*root) : Registry();
}

std::optional<ProcessIdentity> ReadProcess(const Registry& key) {
  int32_t pid = 0;
  int64_t ticks = 0;
  if (!key.ReadInteger("ProcessId", pid).Ok() || pid <= 0) return std::nullopt;
  key.ReadInt64("ProcessStart", ticks);
  return ProcessIdentity{static_cast<pid_t>(pid), static_cast<std::uint64_t>(ticks)};
}

ServiceStatus StatusOf(std::string_view name, const Registry& key) {
  ServiceStatus status;
  status.name = std::string(name);
  std::string text;
  if (key.ReadString("DisplayName", text).Ok()) status.displayName = text;
  if (key.ReadString("ImagePath", text).Ok()) status.programPath = text;
  if (key.ReadString("Description", text).Ok()) status.description = text;
  int32_t start = 0;
  if (key.ReadInteger("Start", start).Ok()) status.startMode = StartModeOf(start);
  if (key.ReadString("ObjectName", text).Ok()) status.account = text == kSystemAccount ? std::string() : text;
  if (const std::optional<ProcessIdentity> process = ReadProcess(key); process && ProcessLives(*process)) {
    status.state = ServiceRunState::kRunning;
    status.processId = process->pid;
  }
  return status;
}

}  // namespace

RunnerServiceManager::RunnerServiceManager(RunnerServiceManagerOptions options) : options_(std::move(options)) {}

std::string RunnerServiceManager::KeyOf(std::string_view name) {
  return std::string(kServicesKey) + "\\" + std::string(name);
}

ServiceOutcome RunnerServiceManager::Install(const ServiceDefinition& definition) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!UsableName(definition.name) || definition.programPath.empty() || definition.programPath[0] != '/') {
    return ServiceOutcome::kAccessDenied;
  }
  const bool systemAccount = definition.account.empty() || definition.account == kSystemAccount;
  if (!systemAccount && !AccountExists(definition.account)) return ServiceOutcome::kInvalidAccount;
  Registry store = OpenStore(options_.registryRoot);
  if (store.KeyExists(KeyOf(definition.name))) return ServiceOutcome::kExists;
  if (!store.OpenKey(KeyOf(definition.name), true)) return ServiceOutcome::kAccessDenied;
  RegistryValues values;
  values.Set("ImagePath", RegistryValue::String(definition.programPath));
  values.Set("DisplayName", RegistryValue::String(definition.displayName));
  values.Set("Start", RegistryValue::Int32(StartCode(definition.startMode)));
  values.Set("ObjectName", RegistryValue::String(systemAccount ? std::string(kSystemAccount) : definition.account));
  values.Set("ProcessId", RegistryValue::Int32(0));
  if (!store.WriteValues(values).Ok()) {
    store.DeleteKey(KeyOf(definition.name));
    return ServiceOutcome::kAccessDenied;
  }
  return ServiceOutcome::kSuccess;
}

ServiceOutcome RunnerServiceManager::Remove(std::string_view name) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!UsableName(name)) return ServiceOutcome::kNotFound;
  Registry store = OpenStore(options_.registryRoot);
  if (!store.KeyExists(KeyOf(name))) return ServiceOutcome::kNotFound;
  StopLocked(name);
  return store.DeleteKey(KeyOf(name)) ? ServiceOutcome::kSuccess : ServiceOutcome::kAccessDenied;
}

ServiceOutcome RunnerServiceManager::Start(std::string_view name) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!UsableName(name)) return ServiceOutcome::kNotFound;
  Registry key = OpenStore(options_.registryRoot);
  if (!key.OpenKey(KeyOf(name), false)) return ServiceOutcome::kNotFound;
  const ServiceStatus status = StatusOf(name, key);
  if (status.state == ServiceRunState::kRunning) return ServiceOutcome::kAlreadyRunning;
  if (status.startMode == ServiceStartMode::kDisabled) return ServiceOutcome::kDisabled;
  if (!status.programPath) return ServiceOutcome::kCannotStart;
  std::optional<std::string> account;
  if (status.account && !status.account->empty()) account = *status.account;
  Result<ProcessIdentity> started = StartDetachedProgram({*status.programPath}, account);
  if (!started) {
    return started.GetStatus().Code() == StatusCode::kNotFound && account ? ServiceOutcome::kInvalidAccount
                                                                          : ServiceOutcome::kCannotStart;
  }
  RegistryValues values;
  values.Set("ProcessId", RegistryValue::Int32(static_cast<int32_t>(started->pid)));
  values.Set("ProcessStart", RegistryValue::Int64(static_cast<int64_t>(started->startTicks)));
  if (!key.WriteValues(values).Ok()) {
    // A process nobody could stop is worse than a failed start.
    EndProcessGroup(*started, std::chrono::milliseconds(0));
    return ServiceOutcome::kAccessDenied;
  }
  return ServiceOutcome::kSuccess;
}

ServiceOutcome RunnerServiceManager::Stop(std::string_view name) {
  std::lock_guard<std::mutex> hold(lock_);
  return StopLocked(name);
}

ServiceOutcome RunnerServiceManager::StopLocked(std::string_view name) {
  if (!UsableName(name)) return ServiceOutcome::kNotFound;
  Registry key = OpenStore(options_.registryRoot);
  if (!key.OpenKey(KeyOf(name), false)) return ServiceOutcome::kNotFound;
  const std::optional<ProcessIdentity> process = ReadProcess(key);
  if (!process || !ProcessLives(*process)) return ServiceOutcome::kNotActive;
  EndProcessGroup(*process, options_.stopGrace);
  key.WriteInteger("ProcessId", 0);
  return ServiceOutcome::kSuccess;
}

std::optional<ServiceStatus> RunnerServiceManager::Query(std::string_view name) {
  if (!UsableName(name)) return std::nullopt;
  Registry key = OpenStore(options_.registryRoot);
  if (!key.OpenKey(KeyOf(name), false)) return std::nullopt;
  return StatusOf(name, key);
}

std::vector<ServiceStatus> RunnerServiceManager::List() {
  std::vector<ServiceStatus> all;
  Registry services = OpenStore(options_.registryRoot);
  if (!services.OpenKey(kServicesKey, false)) return all;
  for (const std::string& name : services.SubKeyNames()) {
    if (std::optional<ServiceStatus> one = Query(name)) all.push_back(std::move(*one));
  }
  return all;
}

std::optional<ProcessIdentity> RunnerServiceManager::RecordedProcess(std::string_view name) {
  Registry key = OpenStore(options_.registryRoot);
  if (!UsableName(name) || !key.OpenKey(KeyOf(name), false)) return std::nullopt;
  return ReadProcess(key);
}

}  // namespace qv
