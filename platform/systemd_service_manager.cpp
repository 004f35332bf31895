#include "platform/systemd_service_manager.h"

#include <fstream>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/file_system.h"
#include "platform/system_accounts.h"

namespace qv {
namespace {

constexpr std::string_view kSystemAccount = "LocalSystem";
constexpr std::uint64_t kMaxUnitFileBytes = 64 * 1024;
constexpr std::string_view kShowProperties = "LoadState,ActiveState,SubState,UnitFileState,User,Description,Type";

bool UsableName(std::string_view name) {
  if (name.empty() || name.size() > 200) return false;
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '-' || c == '.' || c == ':';
    if (!plain) return false;
  }
  return name != "." && name != "..";
}

std::string UnitOf(std::string_view name) { return std::string(name) + ".service"; }
std::string TimerOf(std::string_view name) { return std::string(name) + ".timer"; }

bool Succeeded(const Result<ProgramOutput>& ran) { return ran && ran->exitCode == 0; }

// A text on one line of a unit file: control characters as spaces, "%" as
// "%%" (systemd's specifier escape).
std::string UnitLineText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      out += ' ';
    } else if (c == '%') {
      out += "%%";
    } else {
      out += c;
    }
  }
  return out;
}

// The program path quoted as ExecStart reads a word.
std::string QuotedProgram(std::string_view path) {
  std::string out = "\"";
  for (const char c : UnitLineText(path)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string ValueOf(std::string_view block, std::string_view key) {
  size_t at = 0;
  while (at < block.size()) {
    size_t end = block.find('\n', at);
    if (end == std::string_view::npos) end = block.size();
    const std::string_view line = block.substr(at, end - at);
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=') {
      return std::string(line.substr(key.size() + 1));
    }
    at = end + 1;
  }
  return {};
}

// A unit file shipped with the programs: a regular file of at most 64 KiB,
// opened once without following a link; nullopt when there is none.
Result<std::optional<std::string>> ReadUnitFile(const std::filesystem::path& path) {
  Result<std::vector<std::uint8_t>> bytes =
      ReadWholeFile(*PosixFileSystem(), path.string(), kMaxUnitFileBytes, /*followLinks=*/false);
  if (!bytes) {
    if (bytes.GetStatus().Code() == StatusCode::kNotFound) return std::optional<std::string>();
    return bytes.GetStatus();
  }
  return std::optional<std::string>(std::string(bytes->begin(), bytes->end()));
}

}  // namespace

void MergeTimerStatus(ServiceStatus& service, const std::optional<ServiceStatus>& timer) {
  if (!timer) {
    service.startMode = ServiceStartMode::kManual;
    return;
  }
  if (timer->state == ServiceRunState::kRunning) service.state = ServiceRunState::kRunning;
  service.startMode = timer->startMode;
}

std::string SystemdServiceUnitText(const ServiceDefinition& definition) {
  std::string text = "[Unit]\nDescription=" + UnitLineText(definition.displayName) + "\n\n[Service]\nType=simple\n";
  text += "ExecStart=" + QuotedProgram(definition.programPath) + "\n";
  if (!definition.account.empty() && definition.account != kSystemAccount) {
    text += "User=" + UnitLineText(definition.account) + "\n";
  }
  text += "TimeoutStopSec=" + std::to_string(kServiceStopGraceSeconds) + "\n";
  text += "\n[Install]\nWantedBy=multi-user.target\n";
  return text;
}

std::string AdaptShippedUnitText(std::string_view shipped, const ServiceDefinition& definition) {
  const bool systemAccount = definition.account.empty() || definition.account == kSystemAccount;
  std::string shippedUser;
  for (size_t at = 0; at < shipped.size();) {
    size_t end = shipped.find('\n', at);
    if (end == std::string_view::npos) end = shipped.size();
    const std::string_view line = shipped.substr(at, end - at);
    if (line.starts_with("User=")) shippedUser = std::string(line.substr(5));
    at = end + 1;
  }
  std::string text;
  for (size_t at = 0; at < shipped.size();) {
    size_t end = shipped.find('\n', at);
    if (end == std::string_view::npos) end = shipped.size();
    const std::string_view line = shipped.substr(at, end - at);
    at = end + 1;
    if (line.starts_with("ExecStart=")) {
      const std::string_view command = line.substr(10);
      const size_t space = command.find(' ');
      text += "ExecStart=" + QuotedProgram(definition.programPath) +
              (space == std::string_view::npos ? std::string() : std::string(command.substr(space))) + "\n";
    } else if (line.starts_with("User=")) {
      if (!systemAccount) text += "User=" + UnitLineText(definition.account) + "\n";
    } else if (line.starts_with("Group=")) {
      if (!systemAccount && definition.account == shippedUser) text += std::string(line) + "\n";
    } else {
      text += std::string(line) + "\n";
    }
  }
  return text;
}

ServiceUnitFiles UnitFilesFromShipped(const ServiceDefinition& definition,
                                      const std::map<std::string, std::string>& shipped) {
  const std::string service = UnitOf(definition.name);
  const auto shippedService = shipped.find(service);
  if (shippedService == shipped.end()) return ServiceUnitFiles{{service, SystemdServiceUnitText(definition)}};
  ServiceUnitFiles files{{service, AdaptShippedUnitText(shippedService->second, definition)}};
  const std::string timer = TimerOf(definition.name);
  if (const auto shippedTimer = shipped.find(timer); shippedTimer != shipped.end()) {
    files[timer] = shippedTimer->second;
  }
  return files;
}

Result<ServiceUnitFiles> ShippedOrPlainUnitFiles(const ServiceDefinition& definition) {
  if (definition.shippedUnits) return UnitFilesFromShipped(definition, *definition.shippedUnits);
  const std::filesystem::path folder = std::filesystem::path(definition.programPath).parent_path();
  std::map<std::string, std::string> shipped;
  for (const std::string& name : {UnitOf(definition.name), TimerOf(definition.name)}) {
    Result<std::optional<std::string>> text = ReadUnitFile(folder / name);
    if (!text) return text.GetStatus();
    if (*text) shipped[name] = std::move(**text);
  }
  return UnitFilesFromShipped(definition, shipped);
}

std::optional<ServiceStatus> ParseSystemdShow(std::string_view name, std::string_view block) {
  const std::string load = ValueOf(block, "LoadState");
  if (load.empty() || load == "not-found") return std::nullopt;
  ServiceStatus status;
  status.name = std::string(name);
  const std::string active = ValueOf(block, "ActiveState");
  const std::string sub = ValueOf(block, "SubState");
  if (active == "active" || active == "reloading") {
    status.state = ServiceRunState::kRunning;
  } else if (active == "activating") {
    status.state = ValueOf(block, "Type") == "oneshot" && sub == "start" ? ServiceRunState::kRunning
                                                                          : ServiceRunState::kStartPending;
  } else if (active == "deactivating") {
    status.state = ServiceRunState::kStopPending;
  } else {
    status.state = ServiceRunState::kStopped;
  }
  const std::string fileState = ValueOf(block, "UnitFileState");
  if (fileState == "enabled" || fileState == "enabled-runtime" || fileState == "alias") {
    status.startMode = ServiceStartMode::kAuto;
  } else if (fileState == "masked" || fileState == "masked-runtime" || load == "masked") {
    status.startMode = ServiceStartMode::kDisabled;
  } else if (fileState == "disabled" || fileState == "static" || fileState == "indirect" ||
             fileState == "generated" || fileState == "linked" || fileState == "linked-runtime") {
    status.startMode = ServiceStartMode::kManual;
  }
  const std::string user = ValueOf(block, "User");
  status.account = user == "root" ? std::string() : user;
  const std::string description = ValueOf(block, "Description");
  if (!description.empty()) {
    status.displayName = description;
    status.description = description;
  }
  return status;
}

SystemdServiceManager::SystemdServiceManager(SystemdServiceManagerOptions options) : options_(std::move(options)) {
  if (!options_.run) options_.run = [](const std::vector<std::string>& argv) { return RunProgram(argv); };
  if (!options_.unitTexts) {
    options_.unitTexts = ShippedOrPlainUnitFiles;
  }
}

Result<ProgramOutput> SystemdServiceManager::Systemctl(std::vector<std::string> args) {
  args.insert(args.begin(), "systemctl");
  return options_.run(args);
}

ServiceOutcome SystemdServiceManager::Install(const ServiceDefinition& definition) {
  if (!UsableName(definition.name) || definition.programPath.empty() || definition.programPath[0] != '/') {
    return ServiceOutcome::kAccessDenied;
  }
  if (!definition.account.empty() && definition.account != kSystemAccount && !AccountExists(definition.account)) {
    return ServiceOutcome::kInvalidAccount;
  }
  std::error_code error;
  if (std::filesystem::exists(options_.unitFolder / UnitOf(definition.name), error) || Query(definition.name)) {
    return ServiceOutcome::kExists;
  }
  AtomicFileOptions mode;
  mode.mode = 0644;
  // Taken once: the files written are these texts, never a later lookup.
  Result<ServiceUnitFiles> texts = options_.unitTexts(definition);
  if (!texts) return ServiceOutcome::kAccessDenied;
  const ServiceUnitFiles& files = *texts;
  std::vector<std::filesystem::path> written;
  for (const auto& [fileName, text] : files) {
    const std::filesystem::path path = options_.unitFolder / fileName;
    if (WriteFileAtomically(path, text, nullptr, mode) != AtomicFileStatus::kOk) {
      for (const auto& done : written) std::filesystem::remove(done, error);
      return ServiceOutcome::kAccessDenied;
    }
    written.push_back(path);
  }
  Systemctl({"daemon-reload"});
  if (definition.startMode == ServiceStartMode::kAuto) {
    // A timer-driven service is enabled through its timer, and the timer
    // starts now: enabling alone would leave it idle until the next boot.
    const std::string timer = TimerOf(definition.name);
    const bool timerDriven = files.count(timer) != 0;
    if (!Succeeded(Systemctl({"enable", timerDriven ? timer : UnitOf(definition.name)}))) {
      return ServiceOutcome::kAccessDenied;
    }
    if (timerDriven && !Succeeded(Systemctl({"start", timer}))) return ServiceOutcome::kCannotStart;
  } else if (definition.startMode == ServiceStartMode::kDisabled) {
    Systemctl({"mask", UnitOf(definition.name)});
  }
  return ServiceOutcome::kSuccess;
}

ServiceOutcome SystemdServiceManager::Remove(std::string_view name) {
  if (!UsableName(name)) return ServiceOutcome::kNotFound;
  const std::optional<ServiceStatus> status = Query(name);
  std::error_code error;
  const std::filesystem::path unit = options_.unitFolder / UnitOf(name);
  const std::filesystem::path timer = options_.unitFolder / TimerOf(name);
  if (!std::filesystem::exists(unit, error)) return status ? ServiceOutcome::kAccessDenied : ServiceOutcome::kNotFound;
  const bool hasTimer = std::filesystem::exists(timer, error);
  if (hasTimer) {
    Systemctl({"disable", timer.filename().string()});
    Systemctl({"stop", timer.filename().string()});
  }
  Systemctl({"disable", UnitOf(name)});
  if (status && status->state != ServiceRunState::kStopped) Systemctl({"stop", UnitOf(name)});
  bool removed = std::filesystem::remove(unit, error) && !error;
  if (hasTimer) removed = std::filesystem::remove(timer, error) && removed;
  Systemctl({"daemon-reload"});
  return removed ? ServiceOutcome::kSuccess : ServiceOutcome::kAccessDenied;
}

bool SystemdServiceManager::IsTimerDriven(std::string_view name) const {
  std::error_code error;
  return std::filesystem::exists(options_.unitFolder / TimerOf(name), error);
}

ServiceOutcome SystemdServiceManager::Start(std::string_view name) {
  if (!UsableName(name)) return ServiceOutcome::kNotFound;
  const std::optional<ServiceStatus> status = Query(name);
  if (!status) return ServiceOutcome::kNotFound;
  if (status->state == ServiceRunState::kRunning || status->state == ServiceRunState::kStartPending) {
    return ServiceOutcome::kAlreadyRunning;
  }
  if (status->startMode == ServiceStartMode::kDisabled) return ServiceOutcome::kDisabled;
  Result<ProgramOutput> started = Systemctl({"start", "--no-block", UnitOf(name)});
  if (!started) return ServiceOutcome::kCannotStart;
  if (started->exitCode != 0) return ServiceOutcome::kAccessDenied;
  // A timer-driven service repeats only while its timer runs.
  if (IsTimerDriven(name) && !Succeeded(Systemctl({"start", TimerOf(name)}))) return ServiceOutcome::kCannotStart;
  return ServiceOutcome::kSuccess;
}

ServiceOutcome SystemdServiceManager::Stop(std::string_view name) {
  if (!UsableName(name)) return ServiceOutcome::kNotFound;
  const std::optional<ServiceStatus> status = Query(name);
  if (!status) return ServiceOutcome::kNotFound;
  if (status->state == ServiceRunState::kStopped) return ServiceOutcome::kNotActive;
  // A timer-driven service stops repeating when its timer stops; a run in
  // progress is stopped as well.
  if (IsTimerDriven(name) && !Succeeded(Systemctl({"stop", TimerOf(name)}))) return ServiceOutcome::kAccessDenied;
  const std::optional<ServiceStatus> unit = QueryUnit(UnitOf(name), name);
  if (unit && unit->state == ServiceRunState::kStopped) return ServiceOutcome::kSuccess;
  Result<ProgramOutput> stopped = Systemctl({"stop", UnitOf(name)});
  if (!stopped) return ServiceOutcome::kAccessDenied;
  return stopped->exitCode == 0 ? ServiceOutcome::kSuccess : ServiceOutcome::kAccessDenied;
}

std::optional<std::string> SystemdServiceManager::ProgramOfUnit(std::string_view name) const {
  std::ifstream in(options_.unitFolder / UnitOf(name));
  std::string line;
  while (in && std::getline(in, line)) {
    if (line.rfind("ExecStart=", 0) != 0) continue;
    std::string value = line.substr(10);
    if (value.size() >= 2 && value.front() == '"') {
      std::string out;
      for (size_t i = 1; i < value.size() && value[i] != '"'; ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        out += value[i];
      }
      value = out;
    } else {
      value = value.substr(0, value.find(' '));
    }
    std::string unescaped;
    for (size_t i = 0; i < value.size(); ++i) {
      unescaped += value[i];
      if (value[i] == '%' && i + 1 < value.size() && value[i + 1] == '%') ++i;
    }
    return unescaped;
  }
  return std::nullopt;
}

std::optional<ServiceStatus> SystemdServiceManager::QueryUnit(const std::string& unit, std::string_view name) {
  Result<ProgramOutput> shown = Systemctl({"show", "-p", std::string(kShowProperties), unit});
  if (!shown || shown->exitCode != 0) return std::nullopt;
  return ParseSystemdShow(name, shown->output);
}

std::optional<ServiceStatus> SystemdServiceManager::Query(std::string_view name) {
  if (!UsableName(name)) return std::nullopt;
  std::optional<ServiceStatus> status = QueryUnit(UnitOf(name), name);
  if (!status) return std::nullopt;
  status->programPath = ProgramOfUnit(name);
  // A timer-driven service runs while its timer is active, and starts with
  // the machine when its timer is enabled (the unit itself is static).
  if (IsTimerDriven(name)) MergeTimerStatus(*status, QueryUnit(TimerOf(name), name));
  return status;
}

std::vector<ServiceStatus> SystemdServiceManager::List() {
  std::vector<ServiceStatus> all;
  Result<ProgramOutput> files = Systemctl({"list-unit-files", "--type=service", "--no-legend", "--plain"});
  if (!files || files->exitCode != 0) return all;
  std::vector<std::string> units;
  size_t at = 0;
  const std::string& text = files->output;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const std::string unit = line.substr(0, line.find(' '));
    const size_t suffix = unit.rfind(".service");
    if (suffix == std::string::npos || suffix + 8 != unit.size() || unit.find('@') != std::string::npos) continue;
    units.push_back(unit);
  }
  if (units.empty()) return all;
  std::vector<std::string> args = {"show", "-p", "Id," + std::string(kShowProperties)};
  args.insert(args.end(), units.begin(), units.end());
  Result<ProgramOutput> shown = Systemctl(args);
  if (!shown || shown->exitCode != 0) return all;
  // One block per unit, separated by an empty line.
  const std::string& blocks = shown->output;
  at = 0;
  while (at < blocks.size()) {
    size_t end = blocks.find("\n\n", at);
    if (end == std::string::npos) end = blocks.size();
    const std::string_view block(blocks.data() + at, end - at);
    at = end + 2;
    std::string id = ValueOf(block, "Id");
    if (id.size() <= 8) continue;
    id.resize(id.size() - 8);
    if (std::optional<ServiceStatus> status = ParseSystemdShow(id, block)) {
      status->programPath = ProgramOfUnit(id);
      if (IsTimerDriven(id)) MergeTimerStatus(*status, QueryUnit(TimerOf(id), id));
      all.push_back(std::move(*status));
    }
  }
  return all;
}

}  // namespace qv
