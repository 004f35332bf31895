// ComputerFinder::ScanDevice: the run levels of one device's scan.
#include <arpa/inet.h>

#include <exception>
#include <memory>

#include "common/base/fixed_text.h"
#include "common/base/ipv4_pattern.h"
#include "common/connectors/net_functions.h"
#include "common/connectors/snmp_connector.h"
#include "common/records/audit_records.h"
#include "engine/worker/computer_finder.h"
#include "engine/worker/local_server_info.h"

namespace qv {
namespace {

bool IsNetworkType(int type) { return type >= 10 && type <= 19; }
bool IsServerType(int type) { return (type >= 3 && type <= 9) || (type >= 20 && type <= 28); }

// An OS version code of the host below Windows XP (5.1) marks the audit as
// coming from an old host.
constexpr uint32_t kOldHostVersion = 0x5010;
constexpr uint32_t kAuditServerTypes = 0x40B003;
constexpr uint32_t kServerKindTypes = 0x8898;

}  // namespace

std::string ComputerFinder::TargetOf(const NetworkDevices2& node, const DynamicData& device, NameResolver& resolver) {
  return node.AddressOrName((device.optionsA & kDdOptionConnectByName) != 0, resolver);
}

std::string ComputerFinder::Target() const { return TargetOf(*node_, settings_->Device(), env_.Resolver()); }

uint16_t ComputerFinder::Ping(NetFunctions& net, const std::string& target, const WorkerSettings::Values& values) {
  uint16_t word = 0;
  net.Ping(target, values.pingTimeoutMs, &word, values.ipv6First != 0, values.pingAttempts);
  return word;
}

void ComputerFinder::ScanDevice() {
  // Start (level 1).
  auditSent_ = 0;
  domainSwapped_ = 0;
  if (audit_ != nullptr) {
    audit_->Clean();
    audit_.reset();
  }
  SetRunLevel(1);
  const bool hasRecord = HasRecord();
  const bool scanOffline = hasRecord && (settings_->Before().flags & kDdScanWhenPingFails) != 0;

  // Ping (level 5).
  auto net = std::make_unique<NetFunctions>(0, 0, *env_.clock);
  net->SetBackends(env_.icmp, env_.resolver);
  bool online = false;
  PingStage(*net, online);
  if (GetRunLevel() == 99) {
    scanEnd_ = ScanEnd::kPark;
    return;
  }
  if (!Stopped()) SetRunLevel(5);
  PublishLog();
  const uint8_t nodeType = node_->deviceType;
  if (nodeType != kNodeTypeRangeAddress) IntakeAudit();

  if (nodeType != kNodeTypeRangeAddress && (online || scanOffline)) {
    // Server information (level 6).
    ServerInfoStage(*net);
    net.reset();
    if (!Stopped()) SetRunLevel(6);
    const DynamicData record = settings_->Device();
    scanOptions_ = hasRecord ? record.optionsA : settings_->Domain().optionsA;

    AuditStage();
    if (!Stopped()) SetRunLevel(39);
    PublishLog();
    SnmpStage(online, scanOffline);
  }

  // Probes finished (level 60).
  net.reset();
  PublishLog();
  if (!Stopped()) SetRunLevel(60);
  if (!Stopped() && nodeType != kNodeTypeRangeAddress) IntakeAudit();
  PublishLog();

  MonitorStage(online);

  // End (levels 90, 99).
  SetRunLevel(90);
  if (node_->HasEvents()) log_ += "Events after monitors: " + std::to_string(node_->EventCount()) + ". ";
  PublishLog();
  if (!Stopped() && nodeType != kNodeTypeRangeAddress) IntakeAudit();
  if (node_->HasEvents()) log_ += "Events finally: " + std::to_string(node_->EventCount()) + ". ";
  PublishLog();
  if (Stopped()) return;
  // Level 99 comes once the thread is back in the pool (Finish).
  scanEnd_ = ScanEnd::kReachLevel99;
}

void ComputerFinder::PingStage(NetFunctions& net, bool& online) {
  const WorkerSettings::Values values = settings_->GetValues();
  if (!Stopped()) {
    try {
      const uint16_t word = Ping(net, Target(), values);
      node_->SetPingWord(static_cast<int16_t>(word));
      pingResolvedIPv4_ = net.LastIPv4() == NetFunctions::kUnresolvedIPv4 ? 0 : ntohl(net.LastIPv4());
      pingIPv6_ = net.LastIPv6();
      if (node_->IsOnline()) {
        if (pingResolvedIPv4_ != 0) node_->SetIPv4(pingResolvedIPv4_);
        if (!pingIPv6_.empty()) node_->SetResolvedName(pingIPv6_);
      }
    } catch (const std::exception&) {
      log_ += "Ping exception. ";
    }
  }
  online = node_->IsOnline();
  const bool hasRecord = HasRecord();
  if (!online) {
    log_ += "Ping timeout. ";
    if (hasRecord) {
      settings_->ChangeImages([](DynamicData& image) { image.flags &= ~kDdFinishWhenOnline; });
    }
    return;
  }
  log_ += "Respons. ";
  if (hasRecord && (settings_->Before().flags & kDdFinishWhenOnline) != 0) {
    SetStop(1);
    SetRunLevel(99);
    PublishLog();
  }
}

void ComputerFinder::ServerInfoStage(NetFunctions& net) {
  const DynamicData record = settings_->Device();
  if ((record.optionsA & kDdOptionServerInfo) != 0) {
    net.StartWinsock();
    if (HasRecord() && IsNetworkType(record.basic.deviceType)) {
      node_->SetFlags(kNodeServerInfoFailed);
    } else if (ReadServerInfo(*node_) > 0) {
      node_->SetFlags(kNodeServerInfoRead);
    } else {
      node_->SetFlags(kNodeServerInfoFailed);
    }
    net.StopWinsock();
  }
  if (!node_->HasFlag(kNodeServerInfoRead)) {
    if (pingResolvedIPv4_ != 0) node_->SetIPv4(pingResolvedIPv4_);
    if (!pingIPv6_.empty()) node_->SetResolvedName(pingIPv6_);
  }
}

uint16_t ComputerFinder::ChooseAuditCode(const DynamicData& record, bool hasRecord) {
  uint16_t code = 0;
  const DomainWorkGroup domain = settings_->Domain();
  if ((record.optionsA & kDdOptionAudit) == 0) {
    code = 0;
  } else if (hasRecord) {
    const bool forced = (record.flags & kDdAuditNextCycle) != 0;
    if (forced) log_ += "Forced audit. ";
    const DomainWorkGroup* found = RequestDomain(static_cast<int16_t>(record.basic.domainId));
    if (lastRequestUnanswered_) SetRunLevel(GetRunLevel() + 1);
    DomainWorkGroup answered;
    if (found != nullptr) answered = *found;
    if (forced || RequestAuditDue()) {
      if (found != nullptr && (record.flags & kDdInheritAudit) != 0) {
        code = IsServerType(record.basic.deviceType) ? answered.serverAuditSelection : answered.auditSelection;
      } else {
        code = record.auditSelection;
      }
      if ((record.optionsA & kDdOptionLocalAccounts) == 0) {
        audit_->record.switches[kAuditSwitchSkipLocalAccountLookup] = 1;
      }
    }
  } else {
    code = (node_->serverType & kServerKindTypes) != 0 ? domain.serverAuditSelection : domain.auditSelection;
  }
  if ((settings_->GetValues().optionWord & kWorkerOptionNoSoftwareAudit) != 0) code &= ~kAuditSoftware;
  return code;
}

void ComputerFinder::AuditStage() {
  const bool hasRecord = HasRecord();
  DynamicData record = settings_->Device();
  const int nodeType = node_->deviceType;
  if (Stopped() || (scanOptions_ & kScanOptionAudit) == 0) return;
  const bool wants = (!hasRecord && !IsNetworkType(nodeType)) || (node_->serverType & kAuditServerTypes) != 0 ||
                     (hasRecord && record.WantsWmiLogin(env_.clock->Now()));
  if (hasRecord && record.unsettledTime872.Raw() != settings_->Device().unsettledTime872.Raw()) {
    const TimeTag tried = record.unsettledTime872;
    settings_->ChangeImages([&](DynamicData& image) { image.unsettledTime872 = tried; });
  }
  if (!wants) return;

  SetRunLevel(20);
  auto audit = std::make_shared<WorkerAuditRecord>();
  audit->library = BindAuditInterface(&audit->audit, &audit->clean, env_.library);
  if (audit->library == nullptr) {
    SetRunLevel(21);
    return;
  }
  audit_ = audit;

  SetRunLevel(22);
  const WorkerSettings::Values values = settings_->GetValues();
  audit_->record.legacySystem = (values.hostVersionCode & 0xFFFF) < kOldHostVersion ? 1 : 0;
  const std::string target = Target();
  if (target != ".") {
    audit_->target = Utf8ToUtf16(target);
    audit_->computerName = Utf8ToUtf16(node_->deviceName);
  }

  // Login resolution: the login for WMI, and nothing else.
  if (hasRecord) {
    const DomainWorkGroup domain = settings_->Domain();
    if (domain.id >= 0 && domain.id != static_cast<int16_t>(record.basic.domainId) &&
        (record.flags & kDdLockedToDomain) == 0) {
      const uint16_t own = record.basic.domainId;
      domainSwapped_ = 1;
      settings_->ChangeImages([&](DynamicData& image) { image.basic.domainId = static_cast<uint16_t>(domain.id); });
      const DynamicData swapped = settings_->Device();
      RequestCredentials(static_cast<int32_t>(record.loginId), 1, LoginUse::kWmi, &audit_->user, &audit_->password,
                         &swapped, nullptr);
      settings_->ChangeImages([&](DynamicData& image) { image.basic.domainId = own; });
      domainSwapped_ = 0;
    } else {
      RequestCredentials(static_cast<int32_t>(record.loginId), 1, LoginUse::kWmi, &audit_->user, &audit_->password,
                         &record, nullptr);
    }
  } else {
    const DomainWorkGroup domain = settings_->Domain();
    RequestCredentials(static_cast<int32_t>(domain.loginId), 2, LoginUse::kWmi, &audit_->user, &audit_->password,
                       nullptr, &domain);
  }
  if (audit_->user.empty()) {
    audit_->password.clear();
    log_ += "Default security. ";
  } else {
    log_ += "Login '" + Utf16ToUtf8(audit_->user) + "'. ";
  }

  SetRunLevel(23);
  record = settings_->Device();
  auditCode_ = ChooseAuditCode(record, hasRecord);
  if (auditCode_ != 0) {
    auditSent_ = 1;
    audit_->record.switches[kAuditSwitchBase] = 1;
    for (int bit = 1; bit <= 8; ++bit) audit_->record.switches[bit] = (auditCode_ >> bit) & 1;
    if ((auditCode_ & 0x0E) != 0) settings_->ExtendDeadline(0, 1, 0, 0);
    if ((auditCode_ & 0x1F0) != 0) settings_->ExtendDeadline(0, 0, 30, 0);
    if ((auditCode_ & kAuditSoftware) != 0) settings_->ExtendDeadline(0, 3, 0, 0);
    settings_->ChangeImages([](DynamicData& image) { image.flags &= ~kDdAuditNextCycle; });
    log_ += "Audit code: " + std::to_string(auditCode_) + ". ";
  }

  PublishLog();
  audit_->record.ipv4 = node_->IPv4();
  const std::string resolved = node_->ResolvedName().substr(0, sizeof(audit_->record.deviceText) - 1);
  std::copy(resolved.begin(), resolved.end(), audit_->record.deviceText);
  audit_->LinkBuffers();
  SetRunLevel(25);
  const int result = audit_->audit(&audit_->record);
  if (Stopped()) return;
  SetRunLevel(26);
  log_ += "WMI return value: " + std::to_string(result) + ". ";
  if (result < 0) {
    wmiResult_ = result == -1 ? -2 : result;
    log_ += "WMI failure message: " + Utf16ToUtf8(WideTextView(audit_->record.resultText)) + ". ";
    node_->SetFlags(kNodeAuditFailed);
  } else {
    node_->SetFlags(kNodeAuditDone);
  }
  SetRunLevel(27);
}

void ComputerFinder::SnmpStage(bool online, bool scanOffline) {
  const bool hasRecord = HasRecord();
  DynamicData record = settings_->Device();
  if (Stopped() || !(online || scanOffline) || (scanOptions_ & kScanOptionSnmp) == 0) return;
  const bool auditFailed = node_->HasFlag(kNodeAuditFailed);
  if (!(auditFailed || (hasRecord && !record.WantsWmiLogin(env_.clock->Now())))) return;

  // The community: "public" unless a login for SNMP applies. A login counts
  // when its name came back (a device's own login answers 0 like none).
  std::u16string community;
  if (hasRecord && (record.flags & kDdSnmpWithoutLogin) == 0) {
    RequestCredentials(static_cast<int32_t>(record.SnmpLoginId()), 0, LoginUse::kSnmp, &community, nullptr, &record,
                       nullptr);
  } else {
    const DomainWorkGroup domain = settings_->Domain();
    if (domain.id != 0) {
      RequestCredentials(static_cast<int32_t>(domain.loginId), 2, LoginUse::kSnmp, &community, nullptr, nullptr,
                         &domain);
    }
  }
  const std::string communityText = community.empty() ? "public" : Utf16ToUtf8(community);

  const std::string address = node_->IPv4Text();
  log_ += "SNMP {" + address + "}";
  try {
    SetRunLevel(40);
    std::string agent = address;
    if (env_.snmpPort != SNMPConnector::kDefaultPort) agent += ":" + std::to_string(env_.snmpPort);
    SNMPConnector connector;
    connector.Open(agent, communityText, 1000, 3);
    SetRunLevel(42);
    int last = connector.GetText(".1.3.6.1.2.1.1.1.0", snmpDescription_);
    if (last >= 1) {
      SetRunLevel(44);
      last = connector.GetText(".1.3.6.1.2.1.1.5.0", snmpName_);
      SetRunLevel(46);
      if (last >= 1) last = connector.GetText(".1.3.6.1.2.1.1.6.0", snmpLocation_);
      SetRunLevel(48);
      if (last >= 1) connector.GetText(".1.3.6.1.4.1.77.1.4.1.0", snmpDomain_);
      SetRunLevel(49);
      if (last >= 1) connector.GetText(".1.3.6.1.2.1.25.2.2.0", snmpMemory_);
      SetRunLevel(50);
    }
    if (last < 0) {
      node_->SetFlags(kNodeSnmpFailed);
    } else {
      node_->SetFlags(kNodeSnmpAnswered);
      log_ += "SNMP Description: " + snmpDescription_ + ". ";
      log_ += "SNMP Name: " + snmpName_ + ". ";
    }
    connector.Close();
    SetRunLevel(52);
  } catch (const std::exception&) {
    snmpDescription_.clear();
    snmpName_.clear();
    snmpLocation_.clear();
    snmpDomain_.clear();
    snmpMemory_.clear();
  }
  if (!Stopped()) SetRunLevel(54);
  if (snmpName_.empty()) {
    snmpName_ = snmpDescription_;
    snmpDescription_.clear();
  }
  if (!Stopped() && snmpDescription_.empty() && snmpName_.empty() && snmpLocation_.empty() && snmpDomain_.empty()) {
    node_->ClearFlags(kNodeSnmpAnswered);
    node_->SetFlags(kNodeSnmpFailed);
  }
  if (!Stopped()) SetRunLevel(59);
}

void ComputerFinder::MonitorStage(bool online) {
  if (!Stopped()) SetRunLevel(80);
  const uint32_t recordId = settings_->Before().recordId;
  const int recordType = settings_->Before().basic.deviceType;
  if (!Stopped()) {
    for (const std::unique_ptr<MonitorObject>& entry : node_->monitors) {
      MonitorObject& monitor = *entry;
      SetRunLevel(81);
      if (!Stopped()) {
        SetRunLevel(82);
        log_ += "Monitor: [" + monitor.GetName() + "]. ";
      }
      const int kind = monitor.Kind();
      if (!Stopped() && (online || monitor.HasOption(kMonitorAlsoOffline))) {
        settings_->ExtendDeadline(0, 0, 10, 0);
        const bool query = kind == kMonitorKindSnmp || kind == kMonitorKindWmi || kind == kMonitorKindDiskMemory;
        const bool skipWithEvent = (kind == kMonitorKindSnmp && node_->HasFlag(kNodeSnmpFailed)) ||
                                   (query && node_->HasFlag(kNodeAuditFailed));
        if (skipWithEvent) {
          EventObject event(static_cast<uint32_t>(monitor.Id()), recordId, false, monitor.Kind());
          event.SetFlag(1u << 12, true);
          node_->AppendEvent(event);
          log_ += "Skip. ";
        } else if (query && HasRecord() && IsNetworkType(recordType)) {
          log_ += "Skip. ";
        } else {
          ++monitorsRun_;
          monitor.Image().options |= kMonitorClearedAtMount;
          log_ += "Execute. ";
          RunMonitor(monitor);
          node_->SetFlags(kNodeMonitorEvents);
          SetRunLevel(84);
        }
      }
      if (!online && kind == kMonitorKindIpRange && monitor.HasOption(kMonitorEventWhenOffline)) {
        SetRunLevel(85);
        EventObject event(static_cast<uint32_t>(monitor.Id()), recordId, false, monitor.Kind());
        event.SetFlag(1u << 13, true);
        event.AppendValue(static_cast<int32_t>(node_->IPv4()));
        node_->AppendEvent(event);
        SetRunLevel(86);
      }
      if (Stopped()) break;
    }
  }
  if (node_->HasEvents()) node_->SetFlags(kNodeMonitorEvents);
  if (!Stopped()) SetRunLevel(89);
}

}  // namespace qv
