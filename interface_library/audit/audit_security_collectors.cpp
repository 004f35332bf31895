// The security state probes: the antispyware, antivirus and firewall
// products of the security centre (root\SecurityCenter, then
// root\SecurityCenter2 while the product is still unknown), and the
// browser's version read through the registry provider StdRegProv of the
// target's root\default.
//
// The browser probe connects with the audit's own credentials: a user name
// without a domain takes the target computer's name as its domain. Nothing
// ever runs under another identity than the one the connection carries, so
// a refused login is a failed probe with its note, never a silent fall-back
// to the caller's identity.
#include <optional>
#include <string>

#include "common/base/fixed_text.h"
#include "interface_library/audit/audit_collector.h"

namespace qv {

namespace {

// HKEY_LOCAL_MACHINE as StdRegProv's hDefKey.
constexpr uint32_t kLocalMachineKey = 0x80000002;
constexpr std::string_view kBrowserKey = "SOFTWARE\\Microsoft\\Internet Explorer";
// The registry reads into a buffer of 80 bytes: a longer value (its zero
// included) fails as ERROR_MORE_DATA.
constexpr std::size_t kVersionBuffer = 80;
constexpr int32_t kErrorMoreData = 234;

struct SecurityProductRow {
  const char* className;
  char* PK_WMI_Common::*text;
  uint32_t PK_WMI_Common::*state;
};
constexpr SecurityProductRow kSecurityProducts[] = {
    {"AntiSpyWareProduct", &PK_WMI_Common::antispywareProduct, &PK_WMI_Common::antispywareState},
    {"AntiVirusProduct", &PK_WMI_Common::antivirusProduct, &PK_WMI_Common::antivirusState},
    {"FireWallProduct", &PK_WMI_Common::firewallProduct, &PK_WMI_Common::firewallState},
};

// The method's ReturnValue, or the failing code of the call itself (a
// provider that runs no registry methods answers kWbemENotSupported).
int32_t CallRegistry(WmiConnection& services, const WmiClassDefinition& registry, std::string_view method,
                     std::string_view valueName, WmiObject& out) {
  const WmiMethodDefinition* signature = registry.FindMethod(method);
  if (signature == nullptr) return kWbemENotSupported;
  WmiObject in = signature->SpawnInParameters();
  in.Put("hDefKey", WmiValue::Unsigned(kLocalMachineKey));
  in.Put("sSubKeyName", WmiValue::Text(std::string(kBrowserKey)));
  if (!valueName.empty()) in.Put("sValueName", WmiValue::Text(std::string(valueName)));
  const HResult hr = services.ExecMethod("StdRegProv", method, &in, out);
  if (hr < 0) return hr;
  const WmiValue* answer = out.Get(kWmiReturnValue);
  if (answer == nullptr) return kWbemENotFound;
  if (answer->GetKind() == WmiValue::Kind::kSigned) return static_cast<int32_t>(answer->AsSigned());
  if (answer->GetKind() == WmiValue::Kind::kUnsigned) return static_cast<int32_t>(answer->AsUnsigned());
  return kWbemENotFound;
}

}  // namespace

int AuditCollector::CollectSecurityProduct(std::string_view className, bool useSecurityCenter2, char*& textField,
                                           uint32_t& stateField) {
  static constexpr const char* kNames[] = {"displayName", "versionNumber", "productEnabled", "productState"};
  WmiNamespaceConnection* connection = connections_[useSecurityCenter2 ? kSecurityCenter2 : kSecurityCenter];
  return ReadRows(connection, className, true, kNames, [&](const PropertyReader& read) {
    if (auto v = read(0); AuditIsText(v)) SetAuditTextCopy(textField, v->text);
    if (auto v = read(1); AuditIsText(v) && textField != nullptr) {
      const std::string named = std::string(textField) + " " + v->text;
      ReplaceAuditText(textField, NewAuditText(named));
    }
    if (auto v = read(2)) {
      const bool enabled = (v->type == kVariantBool && v->boolean) || (v->type == kVariantInt32 && v->integer != 0);
      stateField = enabled ? 0x41000 : 0x40000;
    }
    if (auto v = read(3); AuditIsInteger(v)) stateField = static_cast<uint32_t>(v->integer);
  });
}

void AuditCollector::CollectSecurityProducts() {
  for (const SecurityProductRow& product : kSecurityProducts) {
    CollectSecurityProduct(product.className, false, result_.*product.text, result_.*product.state);
    if (result_.*product.text == nullptr) {
      CollectSecurityProduct(product.className, true, result_.*product.text, result_.*product.state);
    }
  }
}

int32_t AuditCollector::CollectBrowserVersion() {
  WmiLog& log = connections_[kCimV2] != nullptr ? connections_[kCimV2]->Log() : log_;
  // No computer name: this machine under the caller's own identity.
  std::string path = "\\\\.\\root\\default";
  std::optional<std::string> user;
  if (computerName_ != nullptr) {
    const std::string computer = Utf16ToUtf8(WideTextView(computerName_));
    path = "\\\\" + computer + "\\root\\default";
    if (session_.User()) {
      user = session_.User()->find('\\') == std::string::npos ? computer + "\\" + *session_.User() : *session_.User();
    }
  }
  WmiNamespaceConnection& connection = session_.OpenNamespaceAs(path, user);
  WmiConnection* services = connection.Services();
  WmiClassDefinition registry;
  int32_t code = services == nullptr ? connection.ConnectResult() : services->GetObject("StdRegProv", registry);
  if (services == nullptr || code < 0) {
    if (code >= 0) code = kWbemEFailed;
    log.NoteCode("RegConnectRegistryW error: ", code);
    connection.ReleaseServices();
    return code;
  }
  WmiObject out;
  code = CallRegistry(*services, registry, "EnumValues", {}, out);
  if (code == kWbemENotSupported) {
    // The namespace has no registry to open.
    log.NoteCode("RegConnectRegistryW error: ", code);
    connection.ReleaseServices();
    return code;
  }
  if (code != 0) {
    log.NoteCode("RegOpenKeyExW error: ", code);
    connection.ReleaseServices();
    return code;
  }
  std::optional<std::string> version;
  for (std::string_view name : {std::string_view("svcVersion"), std::string_view("Version")}) {
    WmiObject answer;
    code = CallRegistry(*services, registry, "GetStringValue", name, answer);
    if (code != 0) continue;
    const WmiValue* value = answer.Get("sValue");
    if (value == nullptr || value->GetKind() != WmiValue::Kind::kText) {
      code = kWbemENotFound;
      continue;
    }
    if (value->AsText().size() + 1 > kVersionBuffer) {
      code = kErrorMoreData;
      continue;
    }
    version = value->AsText();
    break;
  }
  if (version) {
    SetAuditTextCopy(result_.browserVersion, *version);
  } else {
    log.NoteCode("RegQueryValueEx error: ", code);
  }
  connection.ReleaseServices();
  return code;
}

}  // namespace qv
