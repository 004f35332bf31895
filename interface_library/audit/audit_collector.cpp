#include "interface_library/audit/audit_collector.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "common/base/fixed_text.h"

namespace qv {

namespace {

constexpr std::string_view kNamespaceSuffixes[] = {"\\root\\cimv2", "\\root\\SecurityCenter", "\\root\\SecurityCenter2"};

// The connection log's notes as one note: without the final ".\n".
std::string_view WithoutFinalStop(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '.')) text.remove_suffix(1);
  return text;
}

void AsciiLower(char* text) {
  for (; text != nullptr && *text != '\0'; ++text) {
    if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
  }
}

template <typename T>
T& FieldAt(void* target, size_t offset) {
  return *reinterpret_cast<T*>(static_cast<uint8_t*>(target) + offset);
}

}  // namespace

AuditCollector::AuditCollector(const char16_t* address, const char16_t* computerName, PK_WMI_Common& result,
                               WmiSession& session)
    : session_(session), result_(result), address_(address), computerName_(computerName) {
  const std::string host = address == nullptr ? std::string(".") : Utf16ToUtf8(WideTextView(address));
  for (int which = 0; which < kNamespaceCount; ++which) {
    paths_[which] = "\\\\" + host + std::string(kNamespaceSuffixes[which]);
  }
  connections_[kCimV2] = &session_.OpenNamespace(paths_[kCimV2], true);
  if (connections_[kCimV2]->Services() != nullptr) {
    connections_[kSecurityCenter] = &session_.OpenNamespace(paths_[kSecurityCenter], true);
    connections_[kSecurityCenter2] = &session_.OpenNamespace(paths_[kSecurityCenter2], true);
  }
}

AuditCollector::~AuditCollector() = default;

void AuditCollector::SetSwitches(const uint8_t (&switches)[kAuditSwitchCount]) {
  std::copy(std::begin(switches), std::end(switches), switches_.begin());
}

bool AuditCollector::CimV2Connected() const {
  return connections_[kCimV2] != nullptr && connections_[kCimV2]->Services() != nullptr;
}

void AuditCollector::Note(std::string_view text) { log_.Note(text); }

void AuditCollector::SetProgress(int32_t progress) {
  result_.progress = progress;
  if (progressObserver_) progressObserver_(progress);
}

bool AuditCollector::StartQuery(WmiNamespaceConnection* connection, std::string_view classOrQuery, int propertyCount,
                                bool enumerateClass) {
  Note(classOrQuery);
  if (connection == nullptr) {
    Note(" Who is NULL!");
    return false;
  }
  if (connection->Services() == nullptr) {
    Note(" Not connected!");
    return false;
  }
  SetProgress(result_.progress + 1);
  propertyCount_ = propertyCount;
  rowCount_ = 0;
  lastResult_ = 0;
  const bool opened = connection->OpenQuery(classOrQuery, enumerateClass) == kSOk;
  Note(opened ? " Ok" : "Not Ok");
  if (!connection->Log().Empty()) {
    Note(WithoutFinalStop(connection->Log().Text()));
    connection->Log().Clear();
  }
  return opened;
}

int AuditCollector::ReadRows(WmiNamespaceConnection* connection, std::string_view classOrQuery, bool enumerateClass,
                             std::span<const char* const> names,
                             const std::function<void(const PropertyReader&)>& row) {
  if (!StartQuery(connection, classOrQuery, static_cast<int>(names.size()), enumerateClass)) return 0;
  while (connection->NextObject()) {
    const WmiObject* object = connection->CurrentObject();
    ++rowCount_;
    const PropertyReader read = [&](size_t index) -> std::optional<AuditValue> {
      const WmiProperty* property = index < names.size() ? object->Find(names[index]) : nullptr;
      if (property == nullptr) {
        lastResult_ = kWbemENotFound;
        return std::nullopt;
      }
      lastResult_ = kSOk;
      AuditValue value = AuditValueOf(*property);
      if (value.type == kVariantNull) return std::nullopt;
      return value;
    };
    row(read);
  }
  return rowCount_;
}

void AuditCollector::Store(const AuditPropertyRule& rule, const AuditValue& value, void* target) {
  const bool fits = rule.takes == AuditTakes::kAny ||
                    (rule.takes == AuditTakes::kText && value.type == kVariantText) ||
                    (rule.takes == AuditTakes::kInteger && value.type == kVariantInt32) ||
                    (rule.takes == AuditTakes::kYesNo && value.type == kVariantBool);
  if (!fits) return;
  std::string text = value.text;
  if (rule.takes == AuditTakes::kAny && value.type == kVariantInt32) text = std::to_string(value.integer);
  switch (rule.rule) {
    case AuditRule::kText: {
      if (value.type != kVariantText && value.type != kVariantInt32) return;
      const std::optional<std::string_view> copy = AuditTextCopy(text);
      ReplaceAuditText(FieldAt<char*>(target, rule.offset), copy ? NewAuditText(*copy) : nullptr);
      return;
    }
    case AuditRule::kWide: {
      if (value.type != kVariantText) return;
      const std::optional<std::u16string> copy = AuditWideCopy(text);
      ReplaceAuditWideText(FieldAt<char16_t*>(target, rule.offset), copy ? NewAuditWideText(*copy) : nullptr);
      return;
    }
    case AuditRule::kLow16:
      if (value.type == kVariantInt32) FieldAt<uint16_t>(target, rule.offset) = static_cast<uint16_t>(value.integer);
      return;
    case AuditRule::kLow32:
      if (value.type == kVariantInt32) FieldAt<uint32_t>(target, rule.offset) = static_cast<uint32_t>(value.integer);
      return;
    case AuditRule::kYesNo16:
      if (value.type == kVariantBool) FieldAt<uint16_t>(target, rule.offset) = value.boolean ? 1 : 0;
      return;
    case AuditRule::kYesNoByte:
      if (value.type == kVariantBool) FieldAt<uint8_t>(target, rule.offset) = value.boolean ? 1 : 0;
      return;
    case AuditRule::kDecimal16:
      if (value.type == kVariantText) FieldAt<uint16_t>(target, rule.offset) = static_cast<uint16_t>(AuditDecimal(text));
      return;
    case AuditRule::kDateNumber:
      if (value.type == kVariantText) FieldAt<uint32_t>(target, rule.offset) = AuditDateNumber(text);
      return;
    case AuditRule::kKBToMB:
      if (value.type == kVariantInt32) FieldAt<uint32_t>(target, rule.offset) = static_cast<uint32_t>(value.integer >> 10);
      return;
    case AuditRule::kLow16In32:
      if (value.type == kVariantInt32) FieldAt<uint32_t>(target, rule.offset) = static_cast<uint16_t>(value.integer);
      return;
    case AuditRule::kDecimal64:
      if (value.type == kVariantText) FieldAt<int64_t>(target, rule.offset) = AuditDecimal64(text);
      return;
    case AuditRule::kBusCode:
      if (value.type == kVariantText) FieldAt<uint32_t>(target, rule.offset) = AuditBusCodeOf(text);
      return;
    case AuditRule::kMediaKind:
      if (value.type == kVariantText) FieldAt<uint16_t>(target, rule.offset) = AuditMediaKind(text);
      return;
  }
}

int AuditCollector::ReadCommonClass(const AuditClassTable& table) {
  std::vector<const char*> names;
  names.reserve(table.properties.size());
  for (const AuditPropertyRule& rule : table.properties) names.push_back(rule.property);
  return ReadRows(connections_[kCimV2], table.className, true, names, [&](const PropertyReader& read) {
    for (size_t i = 0; i < table.properties.size(); ++i) {
      if (const std::optional<AuditValue> value = read(i)) Store(table.properties[i], *value, &result_);
    }
  });
}

int AuditCollector::Run() {
  SetProgress(0);
  Note("Collect");
  if (switches_[kAuditSwitchBase] == 1) Note("AuditBase");
  if (switches_[kAuditSwitchServer] == 1) Note("AuditServer");

  result_.memoryModuleCount = static_cast<uint32_t>(CollectPhysicalMemory());
  CollectMemoryArray();
  CollectOperatingSystem();
  CollectComputerSystem();
  CollectComputerSystemProduct();
  CollectBios();
  CollectBootConfiguration();

  int sockets = 0;
  const int processorRows = CollectProcessors(sockets);
  result_.averageLoad = 0;
  if (processorRows > 0) {
    uint32_t sum = 0;
    int counted = 0;
    for (const PK_WMI_CPU* cpu = result_.processors; cpu != nullptr && counted < processorRows; cpu = cpu->next) {
      sum += cpu->loadPercentage;
      ++counted;
    }
    result_.averageLoad = sum / static_cast<uint32_t>(processorRows);
  }

  if (result_.ipv4 != 0) CollectNetworkAdapterConfigurations(Switch(kAuditSwitchNetworkAdapters));

  if (switches_[kAuditSwitchBase] == 1) {
    Note("AuditBase");
    if (!logicalCountReported_) result_.processorCount = static_cast<uint32_t>(processorRows);
    result_.processorCount = (result_.processorCount & 0xFFFFu) | (static_cast<uint32_t>(sockets) << 16);
    result_.logicalDiskCount = static_cast<uint32_t>(CollectLogicalDisks());
    result_.diskDriveCount = static_cast<uint32_t>(CollectDiskDrives());
    CollectPresenceProbes();
    int cacheRows = 0;
    int zeroRows = 0;
    result_.cacheSizeKB = CollectCaches(cacheRows, zeroRows);
    if (!logicalCountReported_ && cacheRows >= 2 * zeroRows && processorRows > 1) {
      result_.presence |= 1u << kPresenceMoreLogicalBit;
    }
    if (!Switch(kAuditSwitchServer)) DestroyAuditChain(std::exchange(result_.cacheList, nullptr));
    CollectSecurityProducts();
    CollectBrowserVersion();
  } else {
    DestroyAuditChain(std::exchange(result_.processors, nullptr));
  }
  SetProgress(100);

  if (switches_[kAuditSwitchServer] == 1) {
    Note("AuditServer");
    result_.hardwareCount = static_cast<uint32_t>(CollectPnPDevices());
    result_.slotCount = static_cast<uint32_t>(CollectSystemSlots());
    CollectEnvironment();
    if (Switch(kAuditSwitchNetworkAdapters)) {
      // When the base part built the list, this call answers 0 without a
      // query: the count the base part stored stays.
      const bool built = result_.networkAdapters != nullptr;
      const int matched = CollectNetworkAdapterConfigurations(true);
      if (!built) result_.adapterCount = static_cast<uint32_t>(matched);
    }
    if (Switch(kAuditSwitchPrintersAndShares)) {
      result_.printerCount = static_cast<uint32_t>(CollectPrinters());
      result_.shareCount = static_cast<uint32_t>(CollectShares(Switch(kAuditSwitchLeaveOutAdminShares)));
    }
  }
  SetProgress(200);
  if (Switch(kAuditSwitchProcesses)) CollectProcesses();
  SetProgress(300);
  if (Switch(kAuditSwitchServices)) result_.serviceCount = static_cast<uint32_t>(CollectServices());
  SetProgress(400);
  if (Switch(kAuditSwitchHotFixes)) result_.hotFixCount = static_cast<uint32_t>(CollectHotFixes());
  SetProgress(500);
  if (Switch(kAuditSwitchDevices)) {
    result_.videoCount = static_cast<uint32_t>(CollectVideoControllers());
    result_.monitorCount = static_cast<uint32_t>(CollectDesktopMonitors());
    result_.soundCount = static_cast<uint32_t>(CollectSoundDevices());
    CollectKeyboards();
    CollectPointingDevices();
    CollectPortConnectors();
  }
  SetProgress(600);
  if (Switch(kAuditSwitchSoftware)) result_.productCount = static_cast<uint32_t>(CollectProducts());
  SetProgress(800);
  result_.normalAccount = 0;
  if (!Switch(kAuditSwitchSkipLocalAccountLookup) && result_.userName != nullptr && result_.computerName != nullptr) {
    AsciiLower(result_.userName);
    AsciiLower(result_.computerName);
    if (std::strstr(result_.userName, result_.computerName) != nullptr) CollectLocalAccount();
  }
  SetProgress(1000);
  return 1;
}

}  // namespace qv
