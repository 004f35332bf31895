// The software collectors: services (drivers left out, error-control and
// start-mode codes), processes (processor seconds, working set in KB), hot
// fixes (placeholder rows dropped, date fallback), installed products (a
// plain-copy table) and the system environment variables.
#include <array>
#include <cstddef>
#include <string_view>

#include "common/base/audit_code_texts.h"
#include "interface_library/audit/audit_collector.h"

namespace qv {

namespace {

#define QV_NODE(node, property, takes, rule, field) \
  AuditPropertyRule { property, AuditTakes::takes, AuditRule::rule, offsetof(node, field) }

constexpr AuditPropertyRule kProductRules[] = {
    QV_NODE(PK_WMI_Software, "Description", kText, kText, description),
    QV_NODE(PK_WMI_Software, "InstallDate", kText, kText, installDate),
    QV_NODE(PK_WMI_Software, "Vendor", kText, kText, vendor),
    QV_NODE(PK_WMI_Software, "Version", kText, kText, version),
};

#undef QV_NODE

bool EqualFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// The 1-based position of the whole text in `names` (case folded); 0 when absent.
template <size_t N>
uint16_t CodeOf(std::string_view text, const std::array<std::string_view, N>& names) {
  for (size_t i = 0; i < N; ++i) {
    if (EqualFolded(text, names[i])) return static_cast<uint16_t>(i + 1);
  }
  return 0;
}

// A service's error control: Ignore 1, Normal 2, Severe 3, Critical 4.
constexpr std::array<std::string_view, 4> kErrorControls = {"Ignore", "Normal", "Severe", "Critical"};
// A service's start mode: Boot 1, System 2, Auto 3, Manual 4, Disabled 5,
// any other text 0 (ServiceStartModeCode answers 255 for those).
uint16_t StartModeCode(std::string_view text) {
  const uint8_t code = ServiceStartModeCode(text);
  return code == 255 ? 0 : code;
}

// 100-ns units to whole seconds.
uint32_t Seconds(std::string_view hundredNanoseconds) {
  return static_cast<uint32_t>(AuditDecimal64(hundredNanoseconds) / 10000000);
}

}  // namespace

int AuditCollector::CollectServices(bool leaveOutDrivers) {
  static constexpr const char* kNames[] = {"CreationClassName", "AcceptPause", "AcceptStop", "Caption",
                                           "Description",       "DisplayName", "ErrorControl", "Started",
                                           "StartMode",         "StartName"};
  int kept = 0;
  ReadRows(connections_[kCimV2], "Win32_BaseService", true, kNames, [&](const PropertyReader& read) {
    auto* service = new PK_WMI_Services();
    try {
      if (auto v = read(0); AuditIsText(v)) {
        service->isDriver = AuditContains(v->text, "_SystemDriver") ? 1 : 0;
        if (service->isDriver == 1 && leaveOutDrivers) {
          delete service;
          return;
        }
      }
      if (auto v = read(1); AuditIsYesNo(v)) service->acceptPause = v->boolean ? 1 : 0;
      if (auto v = read(2); AuditIsYesNo(v)) service->acceptStop = v->boolean ? 1 : 0;
      if (auto v = read(3); AuditIsText(v)) SetAuditTextCopy(service->caption, v->text);
      if (auto v = read(4); AuditIsText(v)) SetAuditTextCopy(service->description, v->text);
      if (auto v = read(5); AuditIsText(v)) SetAuditTextCopy(service->displayName, v->text);
      if (auto v = read(6); AuditIsText(v)) service->errorControl = CodeOf(v->text, kErrorControls);
      if (auto v = read(7); AuditIsYesNo(v)) service->started = v->boolean ? 1 : 0;
      if (auto v = read(8); AuditIsText(v)) service->startMode = StartModeCode(v->text);
      if (auto v = read(9); AuditIsText(v)) SetAuditTextCopy(service->startName, v->text);
    } catch (...) {
      delete service;
      throw;
    }
    PushAuditNode(result_.services, service);
    ++kept;
  });
  return kept;
}

int AuditCollector::CollectProcesses() {
  static constexpr const char* kNames[] = {"Caption",        "ExecutablePath", "CommandLine",   "Priority",
                                           "WorkingSetSize", "UserModeTime",   "KernelModeTime"};
  return ReadRows(connections_[kCimV2], "Win32_Process", true, kNames, [&](const PropertyReader& read) {
    auto* process = new PK_WMI_Process();
    PushAuditNode(result_.processes, process);
    if (auto v = read(0); AuditIsText(v)) SetAuditTextCopy(process->caption, v->text);
    if (auto v = read(1); AuditIsText(v)) SetAuditTextCopy(process->executablePath, v->text);
    if (auto v = read(2); AuditIsText(v)) SetAuditTextCopy(process->commandLine, v->text);
    if (auto v = read(3); AuditIsInteger(v)) process->priority = static_cast<uint8_t>(v->integer & 0xF);
    if (auto v = read(4); AuditIsText(v)) {
      process->workingSetKB = static_cast<uint32_t>(static_cast<uint64_t>(AuditDecimal64(v->text)) >> 10);
    }
    if (auto v = read(5); AuditIsText(v)) process->processorSeconds += Seconds(v->text);
    if (auto v = read(6); AuditIsText(v)) process->processorSeconds += Seconds(v->text);
  });
}

int AuditCollector::CollectHotFixes() {
  static constexpr const char* kNames[] = {"HotFixID",    "Description", "FixComments",
                                           "InstallDate", "InstalledOn", "ServicePackInEffect"};
  int kept = 0;
  ReadRows(connections_[kCimV2], "Win32_QuickFixEngineering", true, kNames, [&](const PropertyReader& read) {
    auto* fix = new PK_WMI_QFE();
    try {
      if (auto v = read(0); AuditIsText(v)) {
        // Placeholder rows: file entries of a fix and product codes.
        if (AuditContains(v->text, "File1") || v->text.starts_with('{')) {
          delete fix;
          return;
        }
        SetAuditTextCopy(fix->hotFixId, v->text);
      }
      if (auto v = read(1); AuditIsText(v)) SetAuditTextCopy(fix->description, v->text);
      if (auto v = read(2); AuditIsText(v)) SetAuditTextCopy(fix->fixComments, v->text);
      // The install date, else the date it was installed on.
      for (size_t date = 3; date <= 4 && fix->installDate == nullptr; ++date) {
        if (auto v = read(date); AuditIsText(v) && !v->text.empty()) SetAuditTextCopy(fix->installDate, v->text);
      }
      if (auto v = read(5); AuditIsText(v)) SetAuditTextCopy(fix->servicePackInEffect, v->text);
    } catch (...) {
      delete fix;
      throw;
    }
    PushAuditNode(result_.hotFixes, fix);
    ++kept;
  });
  return kept;
}

int AuditCollector::CollectProducts() {
  return ReadNodeClass(AuditClassTable{"Win32_Product", kProductRules}, result_.software);
}

int AuditCollector::CollectEnvironment() {
  static constexpr const char* kNames[] = {"SystemVariable", "Name", "VariableValue"};
  int count = 0;
  ReadRows(connections_[kCimV2], "Win32_Environment", true, kNames, [&](const PropertyReader& read) {
    const std::optional<AuditValue> system = read(0);
    if (!AuditIsYesNo(system) || !system->boolean) return;
    auto* variable = new PK_WMI_Environment();
    try {
      if (auto v = read(1); AuditIsText(v)) SetAuditTextCopy(variable->name, v->text);
      if (auto v = read(2); AuditIsText(v)) SetAuditTextCopy(variable->variableValue, v->text);
    } catch (...) {
      delete variable;
      throw;
    }
    PushAuditNode(result_.environment, variable);
    ++count;
  });
  return count;
}

}  // namespace qv
