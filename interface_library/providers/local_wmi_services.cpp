#include "interface_library/providers/local_wmi_services.h"

#include "platform/ascii_chars.h"

namespace qv {
namespace {

constexpr std::string_view kSystemAccount = "LocalSystem";

std::optional<std::string> TextParameter(const WmiObject* parameters, std::string_view name) {
  if (parameters == nullptr) return std::nullopt;
  const WmiValue* value = parameters->Get(name);
  if (value == nullptr || value->GetKind() != WmiValue::Kind::kText) return std::nullopt;
  return value->AsText();
}

// Create's StartMode: "Automatic" (and "Auto"), "Manual", "Disabled"; the
// boot and system modes of drivers start with the machine as well.
std::optional<ServiceStartMode> StartModeOf(const std::optional<std::string>& text) {
  if (!text || text->empty()) return ServiceStartMode::kManual;
  for (const std::string_view automatic : {"Automatic", "Auto", "Boot", "System"}) {
    if (AsciiEqualsIgnoringCase(*text, automatic)) return ServiceStartMode::kAuto;
  }
  if (AsciiEqualsIgnoringCase(*text, "Manual")) return ServiceStartMode::kManual;
  if (AsciiEqualsIgnoringCase(*text, "Disabled")) return ServiceStartMode::kDisabled;
  return std::nullopt;
}

// The account of a StartName: "" for the system account; a local account
// (".\user" or "user") as its user name; nullopt for an account of another
// domain, which this machine cannot have.
std::optional<std::string> AccountOf(const std::optional<std::string>& startName) {
  if (!startName || startName->empty() || AsciiEqualsIgnoringCase(*startName, kSystemAccount) ||
      AsciiEqualsIgnoringCase(*startName, "NT AUTHORITY\\SYSTEM") || AsciiEqualsIgnoringCase(*startName, ".\\LocalSystem")) {
    return std::string();
  }
  const size_t backslash = startName->find('\\');
  if (backslash == std::string::npos) return *startName;
  if (startName->substr(0, backslash) != ".") return std::nullopt;
  return startName->substr(backslash + 1);
}

// PathName without the quotes that Windows puts around a path with spaces.
std::string ProgramOf(const std::string& pathName) {
  if (pathName.size() >= 2 && pathName.front() == '"') {
    const size_t close = pathName.find('"', 1);
    if (close != std::string::npos) return pathName.substr(1, close - 1);
  }
  return pathName;
}

std::optional<std::string> NameKey(const WmiObjectPath& path) {
  for (const auto& [key, value] : path.keys) {
    if (AsciiEqualsIgnoringCase(key, "Name") && value.GetKind() == WmiValue::Kind::kText) return value.AsText();
  }
  return std::nullopt;
}

}  // namespace

bool IsLocalServiceClass(std::string_view className) {
  return AsciiEqualsIgnoringCase(className, "Win32_Service") || AsciiEqualsIgnoringCase(className, "Win32_BaseService");
}

bool IsLocalServiceMethod(std::string_view className, std::string_view method) {
  if (!IsLocalServiceClass(className)) return false;
  for (const std::string_view known : {"Create", "Delete", "StartService", "StopService"}) {
    if (AsciiEqualsIgnoringCase(method, known)) return true;
  }
  return false;
}

std::string LocalServiceStartName(const std::string& account) {
  return account.empty() ? std::string(kSystemAccount) : ".\\" + account;
}

std::vector<WmiObject> LocalServiceObjects(ServiceManager& services, const WmiClassDefinition& definition) {
  std::vector<WmiObject> objects;
  for (const ServiceStatus& status : services.List()) {
    WmiObject object = definition.SpawnInstance();
    object.Put("Name", WmiValue::Text(status.name));
    if (status.displayName) {
      object.Put("DisplayName", WmiValue::Text(*status.displayName));
      object.Put("Caption", WmiValue::Text(*status.displayName));
    }
    if (status.description) object.Put("Description", WmiValue::Text(*status.description));
    if (status.programPath) object.Put("PathName", WmiValue::Text(*status.programPath));
    object.Put("State", WmiValue::Text(std::string(ServiceRunStateText(status.state))));
    object.Put("Started", WmiValue::Boolean(status.state == ServiceRunState::kRunning));
    if (status.startMode) object.Put("StartMode", WmiValue::Text(std::string(ServiceStartModeText(*status.startMode))));
    if (status.account) object.Put("StartName", WmiValue::Text(LocalServiceStartName(*status.account)));
    if (status.processId) object.Put("ProcessId", WmiValue::Unsigned(static_cast<std::uint64_t>(*status.processId)));
    object.Put("CreationClassName", WmiValue::Text("Win32_Service"));
    objects.push_back(std::move(object));
  }
  return objects;
}

HResult RunLocalServiceMethod(ServiceManager& services, const WmiObjectPath& path,
                              const WmiMethodDefinition& signature, const WmiObject* inParameters,
                              WmiObject& outParameters, std::string& detail) {
  ServiceOutcome outcome = ServiceOutcome::kSuccess;
  if (AsciiEqualsIgnoringCase(signature.name, "Create")) {
    ServiceDefinition definition;
    definition.name = TextParameter(inParameters, "Name").value_or("");
    definition.displayName = TextParameter(inParameters, "DisplayName").value_or(definition.name);
    definition.programPath = ProgramOf(TextParameter(inParameters, "PathName").value_or(""));
    const std::optional<ServiceStartMode> mode = StartModeOf(TextParameter(inParameters, "StartMode"));
    const std::optional<std::string> account = AccountOf(TextParameter(inParameters, "StartName"));
    if (definition.name.empty() || definition.programPath.empty() || !mode) {
      outcome = ServiceOutcome::kInvalidParameter;
    } else if (!account) {
      outcome = ServiceOutcome::kInvalidAccount;
    } else {
      definition.startMode = *mode;
      definition.account = *account;
      outcome = services.Install(definition);
    }
  } else {
    const std::optional<std::string> name = NameKey(path);
    if (!name) {
      detail = "the path names no service: " + path.className;
      return kWbemEInvalidObjectPath;
    }
    if (AsciiEqualsIgnoringCase(signature.name, "Delete")) {
      outcome = services.Remove(*name);
    } else if (AsciiEqualsIgnoringCase(signature.name, "StartService")) {
      outcome = services.Start(*name);
    } else {
      outcome = services.Stop(*name);
    }
    if (outcome == ServiceOutcome::kNotFound) {
      detail = "no service " + *name;
      return kWbemENotFound;
    }
  }
  outParameters = signature.SpawnOutParameters();
  outParameters.Put(kWmiReturnValue, WmiValue::Unsigned(static_cast<std::uint64_t>(static_cast<int>(outcome))));
  return kWbemSNoError;
}

}  // namespace qv
