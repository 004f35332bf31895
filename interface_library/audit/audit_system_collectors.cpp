// The system collectors: operating system, computer system, product, BIOS,
// boot configuration, physical memory and its array, processors and their
// caches, and the local account of the logged-on user. The plain copies
// (product, BIOS, boot configuration, memory array) are tables read by
// AuditCollector::ReadCommonClass; the others carry logic of their own.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "interface_library/audit/audit_collector.h"

namespace qv {

namespace {

#define QV_COMMON(property, takes, rule, field) \
  AuditPropertyRule { property, AuditTakes::takes, AuditRule::rule, offsetof(PK_WMI_Common, field) }

constexpr AuditPropertyRule kProductRules[] = {
    QV_COMMON("IdentifyingNumber", kText, kText, serialNumber),
};
constexpr AuditPropertyRule kBiosRules[] = {
    QV_COMMON("Description", kText, kText, biosDescription),
    QV_COMMON("Version", kText, kText, biosVersion),
    QV_COMMON("SMBIOSBIOSVersion", kText, kText, smbiosBiosVersion),
};
constexpr AuditPropertyRule kBootRules[] = {
    QV_COMMON("BootDirectory", kText, kText, bootDirectory),
    QV_COMMON("Description", kText, kText, bootDescription),
};
constexpr AuditPropertyRule kMemoryArrayRules[] = {
    QV_COMMON("MaxCapacity", kInteger, kKBToMB, maxMemoryCapacityMB),
    QV_COMMON("MemoryDevices", kInteger, kLow16, memorySlots),
};
constexpr AuditPropertyRule kLocalAccountRules[] = {
    QV_COMMON("AccountType", kInteger, kLow32, accountType),
    QV_COMMON("Description", kText, kWide, accountDescription),
    QV_COMMON("FullName", kText, kWide, accountFullName),
    QV_COMMON("PasswordChangeable", kYesNo, kYesNoByte, passwordChangeable),
    QV_COMMON("PasswordExpires", kYesNo, kYesNoByte, passwordExpires),
    QV_COMMON("PasswordRequired", kYesNo, kYesNoByte, passwordRequired),
};

#undef QV_COMMON

constexpr AuditClassTable kProduct{"Win32_ComputerSystemProduct", kProductRules};
constexpr AuditClassTable kBios{"Win32_Bios", kBiosRules};
constexpr AuditClassTable kBoot{"Win32_BootConfiguration", kBootRules};
constexpr AuditClassTable kMemoryArray{"Win32_PhysicalMemoryArray", kMemoryArrayRules};

// The value's text where the property is taken whatever its type.
std::optional<std::string> AnyText(const AuditValue& value) {
  if (value.type == kVariantText) return value.text;
  if (value.type == kVariantInt32) return std::to_string(value.integer);
  if (value.type == kVariantBool) return std::string(value.boolean ? "True" : "False");
  return std::nullopt;
}

void SetText(char*& field, std::string_view text) {
  const std::optional<std::string_view> copy = AuditTextCopy(text);
  ReplaceAuditText(field, copy ? NewAuditText(*copy) : nullptr);
}

bool IsText(const std::optional<AuditValue>& v) { return v && v->type == kVariantText; }
bool IsInteger(const std::optional<AuditValue>& v) { return v && v->type == kVariantInt32; }
bool IsYesNo(const std::optional<AuditValue>& v) { return v && v->type == kVariantBool; }

void SetDepBit(uint16_t& word, uint16_t bit, bool on) {
  word = static_cast<uint16_t>((word & 0x7 & ~bit) | (on ? bit : 0));
}

void SetPresence(PK_WMI_Common& result, int bit, bool on) {
  result.presence = (result.presence & ~(1u << bit)) | (on ? 1u << bit : 0u);
}

}  // namespace

int AuditCollector::CollectComputerSystemProduct() { return ReadCommonClass(kProduct); }
int AuditCollector::CollectBios() { return ReadCommonClass(kBios); }
int AuditCollector::CollectBootConfiguration() { return ReadCommonClass(kBoot); }
int AuditCollector::CollectMemoryArray() { return ReadCommonClass(kMemoryArray); }

int AuditCollector::CollectOperatingSystem() {
  static constexpr const char* kNames[] = {
      "FreePhysicalMemory", "InstallDate", "OtherTypeDescription", "OSLanguage", "ServicePackMajorVersion",
      "ServicePackMinorVersion", "SystemDevice", "SystemDirectory", "TotalVirtualMemorySize",
      "TotalVisibleMemorySize", "Version", "BuildNumber", "CSDVersion", "CSName", "Description",
      "DataExecutionPrevention_32BitApplications", "DataExecutionPrevention_Available",
      "DataExecutionPrevention_Drivers", "ProductType", "OSProductSuite", "Caption", "PAEEnabled", "NumberOfUsers",
      "OperatingSystemSKU"};
  PK_WMI_Common& r = result_;
  r.edition = 0;
  return ReadRows(connections_[kCimV2], "Win32_OperatingSystem", true, kNames, [&](const PropertyReader& read) {
    if (auto v = read(0); IsText(v)) r.freePhysicalMemoryMB = static_cast<uint32_t>(AuditDecimal(v->text) / 1024);
    if (auto v = read(1); IsText(v)) r.installDate = AuditDateNumber(v->text);
    if (auto v = read(2)) {
      if (auto text = AnyText(*v); text && AuditContains(*text, "R2")) r.edition |= 0x100;
    }
    if (auto v = read(3); IsInteger(v)) r.osLanguage = static_cast<uint16_t>(v->integer);
    if (auto v = read(4); IsInteger(v)) r.osVersion += (static_cast<uint32_t>(v->integer) & 0xFF) << 8;
    if (auto v = read(5); IsInteger(v)) r.osVersion += static_cast<uint32_t>(v->integer) & 0xFF;
    if (auto v = read(6); IsText(v)) SetText(r.systemDevice, v->text);
    if (auto v = read(7); IsText(v)) SetText(r.systemDirectory, v->text);
    if (auto v = read(8); IsText(v)) r.totalVirtualMemoryMB = static_cast<uint32_t>(AuditDecimal64(v->text) / 1024);
    if (auto v = read(9); IsText(v) && r.physicalMemoryMB == 0) {
      r.physicalMemoryMB = static_cast<uint32_t>(AuditDecimal64(v->text) / 1024);
    }
    if (auto v = read(10); IsText(v)) {
      const std::string_view version = std::string_view(v->text).substr(0, 255);
      r.osVersion += static_cast<uint32_t>(AuditDecimal(version)) << 24;
      if (const size_t point = version.find('.'); point != std::string_view::npos) {
        r.osVersion += (static_cast<uint32_t>(AuditDecimal(version.substr(point + 1))) & 0xFF) << 16;
      }
    }
    if (auto v = read(11); IsText(v)) r.buildNumber = static_cast<uint16_t>(AuditDecimal(v->text));
    if (auto v = read(12); IsText(v) && (r.osVersion & 0xFFFF) == 0) {
      if (const std::optional<std::string_view> text = AuditTextCopy(v->text)) {
        const uint32_t last = static_cast<uint32_t>(AuditDecimal(text->substr(text->size() - 1))) & 0xFF;
        r.osVersion = (r.osVersion & ~0xFF00u) | (last << 8);
      }
    }
    if (auto v = read(13); IsText(v)) SetText(r.computerName, v->text);
    if (auto v = read(14); IsText(v)) SetText(r.osDescription, v->text);
    if (auto v = read(15); IsYesNo(v)) SetDepBit(r.dataExecutionPrevention, 0x4, v->boolean);
    if (auto v = read(16); IsYesNo(v)) SetDepBit(r.dataExecutionPrevention, 0x1, v->boolean);
    if (auto v = read(17); IsYesNo(v)) SetDepBit(r.dataExecutionPrevention, 0x2, v->boolean);
    if (auto v = read(18); IsInteger(v)) r.productType = static_cast<uint16_t>(v->integer & 0xFF);
    if (auto v = read(19); IsInteger(v)) {
      const uint32_t suite = static_cast<uint32_t>(v->integer);
      r.edition |= static_cast<uint16_t>(suite & 0x7EDB);
      if ((r.edition & 0x2000) != 0) r.edition |= 0x100;
      if ((suite & 0x8000) != 0) {
        r.edition |= 0x800;
        r.productType = 3;
      }
    }
    if (auto v = read(20); IsText(v) && (r.edition & 0x8000) == 0) {
      const std::string& caption = v->text;
      if (AuditContains(caption, "Advanced")) {
        r.edition |= 0x2;
        r.productType = 3;
      } else if (AuditContains(caption, "Data")) {
        r.edition |= 0x80;
        r.productType = 3;
      } else if (AuditContains(caption, "Server")) {
        r.productType = 3;
      } else if (AuditContains(caption, "Professional")) {
        r.productType = 1;
        r.edition |= 0x20;
      }
    }
    if (auto v = read(21); IsYesNo(v)) SetPresence(r, kPresencePaeBit, v->boolean);
    if (auto v = read(22); IsInteger(v)) r.numberOfUsers = static_cast<uint32_t>(v->integer);
    if (auto v = read(23); IsInteger(v)) {
      const uint32_t sku = static_cast<uint32_t>(v->integer);
      r.edition = static_cast<uint16_t>(sku);
      if (sku < 6 || sku == 11 || sku == 16) r.productType = 1;
      r.edition |= 0x8000;
    }
  });
}

int AuditCollector::CollectComputerSystem() {
  static constexpr const char* kNames[] = {"Domain", "Manufacturer", "Model", "PrimaryOwnerName", "UserName",
                                           "SystemType", "NumberOfProcessors", "NumberOfLogicalProcessors"};
  PK_WMI_Common& r = result_;
  char** texts[] = {&r.domain, &r.manufacturer, &r.model, &r.primaryOwnerName, &r.userName};
  return ReadRows(connections_[kCimV2], "Win32_ComputerSystem", true, kNames, [&](const PropertyReader& read) {
    for (size_t i = 0; i < 5; ++i) {
      if (auto v = read(i)) {
        if (auto text = AnyText(*v)) SetText(*texts[i], *text);
      }
    }
    if (auto v = read(5)) {
      if (auto text = AnyText(*v); text && AuditContains(*text, "64")) {
        r.edition |= (r.edition & 0x8000) != 0 ? 0x4000 : 0x4;
      }
    }
    if (auto v = read(6); IsInteger(v)) {
      r.processorCount = static_cast<uint32_t>(v->integer);
      r.logicalProcessorCount = static_cast<uint32_t>(v->integer);
    }
    if (auto v = read(7); IsInteger(v)) {
      r.logicalProcessorCount = static_cast<uint32_t>(v->integer);
      logicalCountReported_ = true;
      if (r.logicalProcessorCount > r.processorCount) r.presence |= 1u << kPresenceMoreLogicalBit;
    }
  });
}

int AuditCollector::CollectPhysicalMemory() {
  static constexpr const char* kNames[] = {"Capacity", "FormFactor"};
  return ReadRows(connections_[kCimV2], "Win32_PhysicalMemory", true, kNames, [&](const PropertyReader& read) {
    auto* node = new PK_WMI_MemoryBlocks();
    node->next = result_.memoryBlocks;
    result_.memoryBlocks = node;
    if (auto v = read(0); IsText(v)) {
      node->capacity = static_cast<uint32_t>(static_cast<uint64_t>(AuditDecimal64(v->text)) >> 20);
      result_.physicalMemoryMB += node->capacity;
    }
    if (auto v = read(1); IsInteger(v)) node->formFactor = static_cast<uint16_t>(v->integer);
  });
}

int AuditCollector::CollectProcessors(int& sockets) {
  static constexpr const char* kNames[] = {"AddressWidth", "CurrentClockSpeed", "CurrentVoltage", "DataWidth",
                                           "ExtClock", "Manufacturer", "MaxClockSpeed", "Name", "SocketDesignation",
                                           "Stepping", "UpgradeMethod", "LoadPercentage"};
  sockets = 0;
  // Designations seen in this query, compared whole: "CPU 1" is not "CPU 10".
  std::vector<std::string> designations;
  const auto low16 = [](const AuditValue& v) { return static_cast<uint16_t>(v.integer); };
  return ReadRows(connections_[kCimV2], "Win32_Processor", true, kNames, [&](const PropertyReader& read) {
    auto* cpu = new PK_WMI_CPU();
    cpu->next = result_.processors;
    result_.processors = cpu;
    if (auto v = read(0); IsInteger(v)) cpu->addressWidth = low16(*v);
    if (auto v = read(1); IsInteger(v)) cpu->currentClockSpeed = low16(*v);
    if (auto v = read(2); IsInteger(v)) cpu->currentVoltage = low16(*v);
    if (auto v = read(3); IsInteger(v)) cpu->dataWidth = low16(*v);
    if (auto v = read(4); IsInteger(v)) {
      const uint16_t ext = low16(*v);
      cpu->extClock = ext > 1024 && cpu->currentClockSpeed < ext ? static_cast<uint16_t>(ext >> 10) : ext;
    }
    if (auto v = read(5); IsText(v)) SetText(cpu->manufacturer, v->text);
    if (auto v = read(6); IsInteger(v)) cpu->maxClockSpeed = low16(*v);
    if (auto v = read(7); IsText(v)) SetText(cpu->name, v->text);
    if (auto v = read(8); IsText(v)) {
      bool seen = false;
      for (const std::string& designation : designations) seen = seen || designation == v->text;
      if (!seen) {
        designations.push_back(v->text);
        ++sockets;
      }
    }
    if (auto v = read(9); IsText(v)) cpu->stepping = static_cast<uint16_t>(AuditDecimal(v->text));
    if (auto v = read(10); IsInteger(v)) cpu->upgradeMethod = low16(*v);
    if (auto v = read(11); IsInteger(v)) cpu->loadPercentage = low16(*v);
  });
}

uint32_t AuditCollector::CollectCaches(int& rows, int& zeroRows) {
  static constexpr const char* kNames[] = {"Associativity", "CacheType", "Level", "InstalledSize", "WritePolicy"};
  uint32_t total = 0;
  zeroRows = 0;
  rows = ReadRows(connections_[kCimV2], "CIM_CacheMemory", true, kNames, [&](const PropertyReader& read) {
    auto* cache = new PK_WMI_CacheData();
    uint16_t* fields[] = {&cache->associativity, &cache->cacheType, &cache->level, &cache->installedSize,
                          &cache->writePolicy};
    try {
      for (size_t i = 0; i < 5; ++i) {
        if (auto v = read(i); IsInteger(v)) *fields[i] = static_cast<uint16_t>(v->integer);
      }
    } catch (...) {
      delete cache;
      throw;
    }
    if (auto v = read(3); IsInteger(v)) total += static_cast<uint16_t>(v->integer);
    if (cache->installedSize != 0) {
      cache->next = result_.cacheList;
      result_.cacheList = cache;
    } else {
      delete cache;
      ++zeroRows;
    }
  });
  if (rows == 0) zeroRows = 0;
  return total;
}

int AuditCollector::CollectLocalAccount() {
  if (result_.userName == nullptr) return 0;
  const std::string_view user(result_.userName);
  const size_t backslash = user.find('\\');
  if (backslash == std::string_view::npos) return 0;
  std::string query =
      "SELECT AccountType, Description, FullName, PasswordChangeable, PasswordExpires, PasswordRequired FROM "
      "Win32_useraccount where localaccount = 1 and name = '";
  for (char c : user.substr(backslash + 1)) {
    if (c == '\\' || c == '\'') query += '\\';
    query += c;
  }
  query += '\'';
  std::vector<const char*> names;
  for (const AuditPropertyRule& rule : kLocalAccountRules) names.push_back(rule.property);
  return ReadRows(connections_[kCimV2], query, false, names, [&](const PropertyReader& read) {
    for (size_t i = 0; i < std::size(kLocalAccountRules); ++i) {
      if (auto v = read(i)) Store(kLocalAccountRules[i], *v, &result_);
    }
    if (result_.accountType == 512) result_.normalAccount = 1;
  });
}

}  // namespace qv
