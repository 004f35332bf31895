// qvdiag scan-device: one scan worker for one device, as the engine runs it
// in a cycle (ping, server information, login and audit, SNMP, intake,
// monitors), with this program answering the worker's requests: logins come
// from the options, every lookup answers "not found". The node has no
// record unless --scan-offline asks for one (a record that exists only here,
// marked "scan even when offline").
//
//   --name N              the device's name (else TARGET); TARGET, when it is
//                         a dotted IPv4 address, becomes the node's address
//   --type T              the node's device type (1)
//   --audit-code HEX      the audit switches (the domain's codes, or the
//                         record's own with --scan-offline)
//   --user U --password-file F   the WMI login; the password is the file's
//                         first line
//   --community-file F    the SNMP community, the file's first line (never
//                         printed)
//   --snmp-port P         the agent's port (161)
//   --port-monitor LIST   a port monitor over the comma-separated ports
//   --snmp-monitor OID    an SNMP monitor reading OID (an instance's value,
//                         else the subtree below it)
//   --snmp-expect TEXT    the SNMP monitor raises an event unless each value
//                         read equals TEXT (without it, unless exactly one
//                         value came back)
//   --wmi-monitor NS QUERY  a WMI monitor running QUERY in root\NS
//   --recorded DIR        the recorded-machines folder
//
// Output: one summary line, an "event" line per event, then the worker log.
// Exit 0 when the worker reached level 99, 1 otherwise.
#include <arpa/inet.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/base/fixed_text.h"
#include "common/base/ipv4_pattern.h"
#include "engine/worker/computer_finder.h"
#include "engine/worker/worker_driver.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"
#include "tools/qvdiag/scan_device_database.h"

namespace {

std::string FirstLine(const std::string& path, const std::string& what) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) throw qvdiag::UsageError{"cannot read " + what + " from " + path};
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string Quoted(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return "\"" + escaped + "\"";
}

// Answers a request the way a model without this device would: logins from
// the options, "not found" for every lookup, the audit due.
struct Answers {
  std::u16string user;
  std::u16string password;
  std::u16string community;
  bool hasLogin = false;
  bool hasCommunity = false;

  void Answer(qv::ComputerFinder& worker) const {
    switch (worker.PendingRequest()) {
      case qv::WorkerRequest::kDeviceByName: worker.AnswerDevice(nullptr); break;
      case qv::WorkerRequest::kUserByName: worker.AnswerUser(nullptr); break;
      case qv::WorkerRequest::kDomain: worker.AnswerDomain(nullptr); break;
      case qv::WorkerRequest::kAuditDue: worker.AnswerAuditDue(true); break;
      case qv::WorkerRequest::kLoginName: {
        const std::string name = qv::Utf16ToUtf8(community);
        worker.AnswerLoginName(hasCommunity ? &name : nullptr);
        break;
      }
      case qv::WorkerRequest::kCredentials:
        if (worker.RequestUse() == qv::LoginUse::kSnmp) {
          if (hasCommunity) {
            worker.AnswerCredentials(0, &community, nullptr);
          } else {
            worker.AnswerCredentials(-1, nullptr, nullptr);
          }
        } else if (hasLogin) {
          worker.AnswerCredentials(0, &user, &password);
        } else {
          worker.AnswerCredentials(-1, nullptr, nullptr);
        }
        break;
      case qv::WorkerRequest::kNone: break;
    }
  }
};

std::vector<uint16_t> PortList(const std::string& text) {
  std::vector<uint16_t> ports;
  std::istringstream list(text);
  for (std::string item; std::getline(list, item, ',');) {
    const long long port = qvdiag::ParseInteger(item, "--port-monitor");
    if (port < 1 || port > 65535) throw qvdiag::UsageError{"a port lies between 1 and 65535: " + item};
    ports.push_back(static_cast<uint16_t>(port));
  }
  if (ports.empty() || ports.size() > qv::kMonitorPortSlots) {
    throw qvdiag::UsageError{"--port-monitor takes 1 to 128 ports"};
  }
  return ports;
}

int ScanDevice(const qvdiag::Args& given) {
  // --wmi-monitor takes two values; the reader takes options of one.
  qvdiag::Args args;
  std::string wmiNamespace, wmiQuery;
  bool hasWmiMonitor = false;
  for (size_t i = 0; i < given.size(); ++i) {
    if (given[i] == "--wmi-monitor") {
      if (i + 2 >= given.size()) throw qvdiag::UsageError{"--wmi-monitor takes NS and QUERY"};
      wmiNamespace = given[i + 1];
      wmiQuery = given[i + 2];
      hasWmiMonitor = true;
      i += 2;
    } else {
      args.push_back(given[i]);
    }
  }
  qvdiag::ArgReader reader(args);
  std::string name, type, auditCode, user, passwordFile, communityFile, snmpPort, ports, snmpOid, snmpExpect,
      recorded;
  const bool hasName = reader.TakeOption("--name", name);
  const bool hasType = reader.TakeOption("--type", type);
  const bool scanOffline = reader.TakeFlag("--scan-offline");
  const bool hasAuditCode = reader.TakeOption("--audit-code", auditCode);
  const bool hasUser = reader.TakeOption("--user", user);
  const bool hasPasswordFile = reader.TakeOption("--password-file", passwordFile);
  const bool hasCommunity = reader.TakeOption("--community-file", communityFile);
  const bool hasSnmpPort = reader.TakeOption("--snmp-port", snmpPort);
  const bool hasPorts = reader.TakeOption("--port-monitor", ports);
  const bool hasSnmpMonitor = reader.TakeOption("--snmp-monitor", snmpOid);
  const bool hasSnmpExpect = reader.TakeOption("--snmp-expect", snmpExpect);
  if (reader.TakeOption("--recorded", recorded)) ::setenv("QUORVANTIS_WMI_RECORDED", recorded.c_str(), 1);
  std::string database;
  const bool hasDatabase = reader.TakeOption("--database", database);
  const std::string target = reader.Positional("TARGET");
  reader.Done();
  if (hasDatabase) {
    return qvdiag::ScanDeviceInDatabase(database, target, hasName ? name : target,
                                        hasType ? static_cast<int>(qvdiag::ParseInteger(type, "--type")) : 1);
  }
  if (hasUser != hasPasswordFile) throw qvdiag::UsageError{"--user and --password-file go together"};
  if (hasSnmpExpect && !hasSnmpMonitor) throw qvdiag::UsageError{"--snmp-expect goes with --snmp-monitor"};

  Answers answers;
  if (hasUser) {
    answers.hasLogin = true;
    answers.user = qv::Utf8ToUtf16(user);
    answers.password = qv::Utf8ToUtf16(FirstLine(passwordFile, "a password"));
  }
  if (hasCommunity) {
    answers.hasCommunity = true;
    answers.community = qv::Utf8ToUtf16(FirstLine(communityFile, "a community"));
  }

  const int deviceType = hasType ? static_cast<int>(qvdiag::ParseInteger(type, "--type")) : 1;
  if (deviceType < 0 || deviceType > 255) throw qvdiag::UsageError{"--type lies between 0 and 255"};
  auto node = std::make_shared<qv::NetworkDevices2>(static_cast<uint8_t>(deviceType), hasName ? name : target, 0,
                                                    0);
  in_addr literal{};
  if (::inet_pton(AF_INET, target.c_str(), &literal) == 1) node->SetIPv4(ntohl(literal.s_addr));

  auto settings = std::make_shared<qv::WorkerSettings>();
  qv::DomainWorkGroup domain;
  domain.SetDefaults();
  uint16_t code = 0;
  if (hasAuditCode) {
    const long long value = qvdiag::ParseInteger(auditCode.rfind("0x", 0) == 0 ? auditCode : "0x" + auditCode,
                                                 "--audit-code");
    if (value < 0 || value > 0xFFFF) throw qvdiag::UsageError{"--audit-code lies between 0 and FFFF"};
    code = static_cast<uint16_t>(value);
    domain.auditSelection = code;
    domain.serverAuditSelection = code;
  }
  settings->SetDomain(&domain);
  if (scanOffline) {
    qv::DynamicData record(static_cast<uint8_t>(deviceType));
    record.recordId = 1;
    record.basic.recordId = 1;
    record.SetName(node->deviceName);
    record.flags |= qv::kDdScanWhenPingFails;
    if (hasAuditCode) record.auditSelection = code;
    node->recordId = 1;
    settings->SetDevice(&record);
  } else {
    settings->SetDevice(nullptr);
  }
  qv::WorkerSettings::Values values;
  values.pingAttempts = 1;
  values.pingTimeoutMs = 1000;
  values.hostVersionCode = 0xA000;
  values.deviceText = node->deviceName;
  settings->SetValues(values);

  int16_t monitorId = 0;
  auto addMonitor = [&](uint8_t kind) {
    auto monitor = std::make_unique<qv::MonitorObject>();
    monitor->Image().kind = kind;
    monitor->Image().id = ++monitorId;
    if (hasCommunity && kind == qv::kMonitorKindSnmp) monitor->Image().loginId = 1;
    node->monitors.push_back(std::move(monitor));
    return node->monitors.back().get();
  };
  if (hasPorts) {
    qv::MonitorObject* monitor = addMonitor(qv::kMonitorKindPort);
    monitor->SetName("Ports");
    const std::vector<uint16_t> list = PortList(ports);
    for (size_t i = 0; i < list.size(); ++i) monitor->SetPort(static_cast<int>(i), list[i], true);
  }
  if (hasSnmpMonitor) {
    qv::MonitorObject* monitor = addMonitor(qv::kMonitorKindSnmp);
    monitor->SetName("SNMP");
    monitor->SetLocation(snmpOid);
    if (hasSnmpExpect) {
      // "Create event if not equal to TEXT", as a string.
      monitor->Image().query.valueKind = qv::kValueKindString;
      monitor->Image().query.comparison = 2;
      monitor->SetExpectedText(snmpExpect);
    }
  }
  if (hasWmiMonitor) {
    qv::MonitorObject* monitor = addMonitor(qv::kMonitorKindWmi);
    monitor->SetName("WMI");
    monitor->SetLocation(wmiNamespace);
    monitor->SetQueryText(wmiQuery);
  }

  qv::WorkerEnvironment environment;
  if (hasSnmpPort) {
    const long long port = qvdiag::ParseInteger(snmpPort, "--snmp-port");
    if (port < 1 || port > 65535) throw qvdiag::UsageError{"--snmp-port lies between 1 and 65535"};
    environment.snmpPort = static_cast<int>(port);
  }
  std::shared_ptr<qv::ComputerFinder> worker =
      qv::ComputerFinder::Create(node, qv::TimeTag(), settings, environment);
  const bool finished = qv::DriveWorker(
      *worker, [&answers](qv::ComputerFinder& w) { answers.Answer(w); }, std::chrono::minutes(10));
  const int level = worker->GetRunLevel();
  const qv::DynamicData image = settings->Device();
  const std::vector<qv::EventObject> events = node->Events();
  qvdiag::FieldLine()
      .Add("runlevel", level)
      .Add("ping", qvdiag::HexText(static_cast<uint16_t>(node->PingWord()), 4))
      .Add("online", (node->IsOnline() ? 1 : 0))
      .Add("ipv4", qv::FormatIPv4OrNA(node->IPv4()))
      .Add("flags", qvdiag::HexText(node->Flags(), 8))
      .Add("wmi", worker->WmiResultCode())
      .Add("auditCode", qvdiag::HexText(worker->AuditCode(), 4))
      .Add("type", static_cast<int>(image.basic.deviceType))
      .Add("monitorsRun", worker->MonitorsRun())
      .Add("events", events.size())
      .Print();
  for (const qv::EventObject& event : events) {
    std::string valueText;
    for (int32_t value : event.Data()) valueText += (valueText.empty() ? "" : ",") + std::to_string(value);
    qvdiag::FieldLine("event")
        .Add("kind", static_cast<int>(event.Kind()))
        .Add("monitor", event.MonitorId())
        .Add("flags", qvdiag::HexText(event.Flags(), 8))
        .Add("values", valueText)
        .Add("text", Quoted(event.Text()))
        .Print();
  }
  qvdiag::FieldLine().Add("log", Quoted(worker->WorkerLog())).Print();
  if (finished) {
    worker->Release();
  } else {
    worker->Abandon();
  }
  worker->WaitUntilEnded(std::chrono::seconds(30));
  return finished ? 0 : 1;
}

}  // namespace

QVDIAG_COMMAND("scan-device",
               "TARGET [--name N] [--type T] [--scan-offline] [--audit-code HEX] [--user U --password-file F] "
               "[--community-file F] [--snmp-port P] [--port-monitor LIST] [--snmp-monitor OID [--snmp-expect TEXT]] "
               "[--wmi-monitor NS QUERY] [--recorded DIR] [--database DB]",
               ScanDevice);
