// ComputerFinder::IntakeAudit and StoreDeviceImage: what a scan learned
// (ping, addresses, SNMP texts, the audit result) folded into the device's
// record image, with the changes against the stored record counted.
#include <exception>
#include <string>

#include "common/base/fixed_text.h"
#include "common/base/mac_address.h"
#include "common/base/text_tools.h"
#include "common/records/audit_records.h"
#include "common/records/description_head.h"
#include "common/records/ping_result.h"
#include "engine/worker/computer_finder.h"
#include "engine/worker/wmi_error_class.h"
#include "platform/ascii_chars.h"

namespace qv {
namespace {

constexpr uint32_t kServerKindTypes = 0x8898;
constexpr uint32_t kDomainControllerTypes = 0x18;
constexpr uint32_t kWindowsTypes = 0x401000;
constexpr uint32_t kClusterTypes = (1u << 24) | (1u << 26);
constexpr uint32_t kTerminalServerType = 1u << 25;
constexpr uint32_t kRoleAntivirus = 1u << 6;
constexpr uint32_t kRoleFirewall = 1u << 7;
constexpr uint32_t kRoleAntispyware = 1u << 10;
constexpr uint32_t kSecurityCenterOn = 1u << 12;
constexpr uint64_t kNoMac = 0xFFFFFFFFFFFFFFFFull;

bool Refinable(int type) { return type == 1 || type == 2 || type == 10; }

std::string TextOf(const char* text) { return text == nullptr ? std::string() : std::string(text); }

// A text that is a plain decimal number (its decimal form equals the text).
bool PlainNumber(const std::string& text, int64_t& value) {
  if (text.empty() || text.size() > 18) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return std::to_string(value) == text;
}

}  // namespace

int ComputerFinder::IntakeAudit() {
  domainAtIntake_ = settings_->Domain();
  basicChanges_ = 0;
  identityChanges_ = 0;
  settings_->ResetDevice();
  const DynamicData record = settings_->Device();
  const bool hasRecord = record.recordId != 0;
  const bool online = node_->IsOnline();
  const PK_WMI_Common* result = AuditResult();

  newBasic_ = record.basic;
  newPlus_ = record.plus;
  newBasic_.SetCpuLoad(-1);
  newBasic_.openEvents = 0;
  const bool ownDomainRule = !hasRecord || (record.flags & kDdLockedToDomain) == 0;

  // The device type.
  const uint32_t serverBits = node_->serverType;
  int type = 10;
  if (node_->deviceType == kNodeTypeRenegade) {
    type = 1;
  } else if (hasRecord) {
    type = record.basic.deviceType;
  } else if ((settings_->GetValues().discoveryWord & kWorkerDiscoveryServerTypes) != 0) {
    if ((serverBits & kDomainControllerTypes) != 0) type = 7;
    else if ((serverBits & 0x4) != 0) type = 5;
    else if ((serverBits & kTerminalServerType) != 0) type = 9;
    else if ((serverBits & kClusterTypes) != 0) type = 4;
    else if ((serverBits & kServerKindTypes) != 0) type = 3;
    else if ((serverBits & kWindowsTypes) != 0) type = 1;
  }

  newBasic_.serverTypes = serverBits;
  newBasic_.recordId = record.recordId;
  newBasic_.pingResult = static_cast<uint16_t>(node_->PingWord());
  newBasic_.auditError = static_cast<uint16_t>(WmiErrorClass(wmiResult_));
  DeviceIdentity& identity = newPlus_.identity;
  if (online || identity.ipv4 == 0) identity.ipv4 = node_->IPv4();
  if (audit_ != nullptr) {
    const auto words = identity.IPv6Words();
    const bool noIPv6 = words[0] == 0 && words[1] == 0 && words[2] == 0 && words[3] == 0;
    if (online || noIPv6) identity.SetIPv6Text(std::string(audit_->record.deviceText));
  }
  if (Refinable(type)) {
    if ((serverBits & kDomainControllerTypes) != 0) type = 7;
    else if ((serverBits & 0x4) != 0) type = 5;
    else if ((serverBits & kClusterTypes) != 0) type = 4;
    else if ((serverBits & kServerKindTypes) != 0) type = 3;
  }

  // What the SNMP agent said.
  if (node_->HasFlag(kNodeSnmpAnswered)) {
    log_ += "Process SNMP. ";
    if (!snmpDomain_.empty()) {
      domainName_ = TextTools::ToLowerAscii(snmpDomain_);
      log_ += "SNMP Domain: " + snmpDomain_ + ". ";
      if (const DomainWorkGroup* found = RequestDomainByName(domainName_)) settings_->SetDomain(found);
    }
    if (hasRecord && (record.flags & kDdAutoDescription) != 0) {
      log_ += "Assign description. ";
      const std::string text = snmpName_ + "|" + snmpDescription_;
      settings_->ChangeDevice([&](DynamicData& image) { SetHeadAndDescription(image, text); });
    }
    int64_t kilobytes = 0;
    if (PlainNumber(snmpMemory_, kilobytes)) identity.memoryMb = static_cast<uint32_t>(kilobytes >> 10);
  }

  // What the audit said.
  if (audit_ != nullptr && result != nullptr && node_->HasFlag(kNodeAuditDone)) {
    const bool auditedBase = audit_->record.switches[kAuditSwitchBase] != 0;
    if (hasRecord) {
      newBasic_.watchCode = record.basic.watchCode;
      newBasic_.hardwareBits = (auditedBase ? result->presence : record.basic.hardwareBits) | record.hardwareBitsAdd;
    } else {
      newBasic_.hardwareBits = result->presence;
    }
    if (Refinable(type)) {
      if ((serverBits & kDomainControllerTypes) != 0) type = 7;
      else if ((serverBits & 0x4) != 0) type = 5;
      else if ((serverBits & kTerminalServerType) != 0) type = 9;
      else if ((serverBits & kClusterTypes) != 0) type = 4;
      else if ((serverBits & kServerKindTypes) != 0) type = 3;
      else type = IsLaptop(newBasic_.hardwareBits, result) ? 2 : 1;
    }
    if (result->domain != nullptr) domainName_ = TextTools::ToLowerAscii(TextOf(result->domain));
    newBasic_.domainId = static_cast<uint16_t>(settings_->Domain().id);
    if (!domainName_.empty() && ownDomainRule) {
      const DomainWorkGroup* found = RequestDomainByName(domainName_);
      if (found != nullptr && found->id > 0 && found->id != settings_->Domain().id) {
        const DomainWorkGroup chosen = *found;
        settings_->SetDomain(&chosen);
        newBasic_.domainId = static_cast<uint16_t>(chosen.id);
        node_->SetDomainId(chosen.id);
        node_->SetDomainName(chosen.Name());
      }
    }
    userName_ = TextTools::ToLowerAscii(TextTools::Trim(TextOf(result->userName)));
    const DomainWorkGroup domain = settings_->Domain();
    if (domain.id != 0 && (domain.flags & kDwgIgnoreUsers) != 0) {
      userName_.clear();
      log_ += "User ignored. ";
    }
    log_ += "User: " + userName_ + ". ";

    const std::string reported = TextOf(result->computerName);
    if (result->macAddress == kNoMac && !reported.empty() && !AsciiEqualsIgnoringCase(reported, node_->deviceName)) {
      if (const DynamicData* host = RequestDevice(reported)) {
        log_ += "Virtual device, host: " + host->Name() + ". ";
        identity.objectId.Clear();
        identity.objectId.SetNumber(host->recordId);
        newBasic_.hardwareBits |= kHwVirtualMachine;
      } else {
        log_ += "Virtual device, host not found. ";
        newBasic_.hardwareBits &= ~kHwVirtualMachine;
      }
    } else {
      identity.objectId.Clear();
      identity.objectId.Set(result->macAddress & 0xFFFFFFFFFFFFull);
      if (result->macAddress != kNoMac && SystemTools::IsVirtualMachineMac(static_cast<int64_t>(result->macAddress))) {
        newBasic_.hardwareBits |= kHwVirtualMachine;
        if (Refinable(type)) type = 4;
      }
    }
    if (auditedBase) {
      identity.SetBrowserVersion(TextOf(result->browserVersion));
      auto mark = [&](uint32_t role, uint32_t state, const char* product) {
        if ((state & kSecurityCenterOn) != 0 || product != nullptr) {
          newBasic_.hardwareBits |= role;
        } else {
          newBasic_.hardwareBits &= ~role;
        }
      };
      mark(kRoleAntivirus, result->antivirusState, result->antivirusProduct);
      mark(kRoleAntispyware, result->antispywareState, result->antispywareProduct);
      mark(kRoleFirewall, result->firewallState, result->firewallProduct);
    }
    newBasic_.SetCpuLoad(static_cast<int>(result->averageLoad));
    if (newBasic_.CpuLoad() == 0 && result->osVersion != 0) newBasic_.SetCpuLoad(1);
    const uint32_t os = result->osVersion;
    identity.SetOsVersion(static_cast<int>((os >> 24) & 0xF), static_cast<int>((os >> 16) & 0xFF),
                          static_cast<int>((os >> 8) & 0xF));
    identity.osLanguage = result->osLanguage;
    identity.suiteFlags = static_cast<int16_t>(result->edition);
    identity.osBuild = result->buildNumber;
    identity.productType = 1;
    if (result->productType < 2 && (result->edition & 0x8000) == 0) identity.suiteFlags |= 0x20;
    identity.memoryMb = result->physicalMemoryMB;
    if (result->totalSizeMB != 0) {
      newPlus_.diskTotalGb = static_cast<uint16_t>(result->totalSizeMB / 1024);
      newPlus_.diskCount = static_cast<uint16_t>(result->diskDriveCount & 0xFFFF);
    }
    identity.logicalProcessors = static_cast<uint8_t>(result->logicalProcessorCount);
    identity.processors = static_cast<uint8_t>(result->processorCount);
    const int64_t usedMemory = static_cast<int64_t>(result->physicalMemoryMB) - result->freePhysicalMemoryMB;
    const int64_t size = result->totalSizeMB;
    const int64_t usedDisk = (result->totalSizeMB - result->totalFreeSpaceMB) / 1024;
    const uint32_t clock = result->processors != nullptr ? result->processors->currentClockSpeed : 0;
    const bool memoryKnown = result->physicalMemoryMB != 0;
    const bool hasProcessor = result->processors != nullptr;
    settings_->ChangeDevice([&](DynamicData& image) {
      if (memoryKnown) image.memoryInUseMb = static_cast<uint32_t>(usedMemory < 0 ? 0 : usedMemory);
      if (size != 0) image.diskInUseGb = static_cast<uint16_t>(usedDisk < 0 ? 0 : usedDisk);
      if (hasProcessor) image.processorMhz = static_cast<uint16_t>(clock);
    });
  }

  if (!Stopped() && online && result != nullptr && result->computerName != nullptr &&
      (settings_->GetValues().optionWord & kWorkerOptionRegistryUser) != 0 && userName_.empty()) {
    FindLoggedOnUser();
  }
  if (ownDomainRule && (online || newBasic_.domainId == 0)) {
    const int16_t nodeDomain = node_->DomainId();
    newBasic_.domainId = static_cast<uint16_t>(nodeDomain != 0 ? nodeDomain : -1);
  }
  newBasic_.deviceType = static_cast<uint8_t>(type);
  if (!online) {
    newBasic_.loggedOnUserId = 0;
    newBasic_.serverTypes = 0;
    SetPingOnline(newBasic_.pingResult, false);
  }
  try {
    return StoreDeviceImage();
  } catch (const std::exception& e) {
    log_ += "Error: " + std::string(e.what()) + ". ";
    return -1;
  }
}

int ComputerFinder::StoreDeviceImage() {
  const DomainWorkGroup domain = settings_->Domain();
  if (domain.id != 0 && (domain.flags & kDwgIgnoreUsers) != 0) userName_.clear();
  if (!userName_.empty()) {
    const size_t slash = userName_.rfind('\\');
    const std::string account = slash == std::string::npos ? userName_ : userName_.substr(slash + 1, 128);
    std::string domainPart = slash == std::string::npos || slash == 0 ? std::string() : userName_.substr(0, slash);
    if ((settings_->GetValues().optionWord & kWorkerOptionIgnoreGhostUsers) != 0 && domainPart.empty()) {
      log_ += "Ignoring ghost user (" + userName_ + "). ";
      userName_.clear();
    } else {
      domainPart = domainPart.substr(0, domainPart.find('.'));
      int32_t domainId = -2;
      bool matched = false;
      settings_->ChangeDomain([&](DomainWorkGroup& image) { matched = image.MatchAndLearnName(domainPart) == 1; });
      if (matched) {
        domainId = settings_->Domain().id;
      } else {
        const DomainWorkGroup* found = nullptr;
        if (!AsciiEqualsIgnoringCase(domainPart, node_->deviceName)) {
          found = RequestDomainByName(domainPart);
        } else {
          found = RequestDomain(-2);
        }
        domainId = found != nullptr ? found->id : -2;
      }
      if (const DynamicData* user = RequestUser(account, domainId)) {
        if ((user->flags & (kDdIgnore | kDdDeleted)) == 0) newBasic_.loggedOnUserId = user->recordId;
        userName_.clear();
      }
    }
  }

  const DynamicData record = settings_->Before();
  if (record.recordId == 0) {
    settings_->SetBasic(newBasic_);
    settings_->SetPlus(newPlus_);
    settings_->SetChangeCounts(0, 0);
    return 0;
  }

  newBasic_.openEvents =
      static_cast<uint8_t>((static_cast<int64_t>(node_->EventCount()) - notificationEvents_) & 0xFF);
  const DynamicDataBasic& was = record.basic;
  int basic = 0;
  basic += newBasic_.deviceType != was.deviceType;
  basic += newBasic_.domainId != was.domainId;
  basic += (newBasic_.hardwareBits & 0xFFF) != (was.hardwareBits & 0xFFF);
  basic += newBasic_.openEvents != was.openEvents;
  if ((record.flags & kDdTrackCpuLoad) != 0) {
    const int difference = newBasic_.CpuLoad() - was.CpuLoad();
    basic += difference * difference > 100;
  }
  const uint8_t newLoad = newBasic_.cpuLoad;
  settings_->ChangeDevice([&](DynamicData& image) { image.basic.cpuLoad = newLoad; });
  basic += newBasic_.serverTypes != was.serverTypes;
  basic += newBasic_.recordId != was.recordId;
  if ((newBasic_.loggedOnUserId & 0x7FFFFFFF) != (was.loggedOnUserId & 0x7FFFFFFF)) {
    ++basic;
    newBasic_.loggedOnUserId |= 0x80000000u;
  }
  basic += newBasic_.auditError != was.auditError;
  basic += PingIsOnline(newBasic_.pingResult) != PingIsOnline(was.pingResult);

  const DeviceIdentity& now = newPlus_.identity;
  const DeviceIdentity& before = record.plus.identity;
  int identity = 0;
  if ((record.flags & kDdNoAdapterLog) == 0) {
    identity += now.objectId.low != before.objectId.low || now.objectId.high != before.objectId.high;
  }
  identity += now.ipv4 != before.ipv4;
  identity += now.IPv6Text() != before.IPv6Text();
  identity += now.memoryMb != before.memoryMb;
  identity += newPlus_.diskTotalGb != record.plus.diskTotalGb;
  identity += newPlus_.diskCount != record.plus.diskCount;
  identity += now.osVersion != before.osVersion;
  identity += now.osLanguage != before.osLanguage;
  identity += now.suiteFlags != before.suiteFlags;
  identity += now.osBuild != before.osBuild;
  identity += now.productType != before.productType;
  identity += now.logicalProcessors != before.logicalProcessors;
  identity += now.processors != before.processors;
  identity += now.ieVersion != before.ieVersion;

  if (basic == 0) newBasic_ = record.basic;
  settings_->SetBasic(newBasic_);
  if (identity == 0) newPlus_ = record.plus;
  settings_->SetPlus(newPlus_);
  settings_->SetUpdated(true);
  basicChanges_ = basic;
  identityChanges_ = identity;
  settings_->SetChangeCounts(basic, identity);
  return basic + identity;
}

}  // namespace qv
