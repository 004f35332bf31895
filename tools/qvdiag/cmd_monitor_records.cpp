// qvdiag monitor-describe: builds a monitor record from the options given and
// prints its description as the console and the mails show it, plus the
// address counts of an IP-range monitor.
#include <cstdint>
#include <iostream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "common/base/ipv4_pattern.h"
#include "common/base/text_tools.h"
#include "common/records/monitor_object.h"
#include "platform/date_time.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"

namespace {

using qv::MonitorObject;

// A bad value of an option: reported with exit code 1.
struct BadInput {
  std::string message;
};

int Ranged(const std::string& text, const std::string& what, long long low, long long high) {
  const long long value = qvdiag::ParseInteger(text, what);
  if (value < low || value > high) {
    throw BadInput{what + " must lie between " + std::to_string(low) + " and " + std::to_string(high) + ": " + text};
  }
  return static_cast<int>(value);
}

std::uint32_t Address(const std::string& text, const std::string& what) {
  std::uint32_t address = 0;
  const std::int32_t result = qv::ParseIPv4Pattern(text, address, nullptr);
  if (address == 0 || (result == -1 && text != "255.255.255.255"))
    throw BadInput{what + " is not an IPv4 address: " + text};
  return address;
}

std::vector<std::string> List(const std::string& text) { return qv::TextTools::Split(text, ","); }

// "EVENT/NOTIFY": the event and the notification level of a disk or memory check.
std::pair<std::uint32_t, std::uint32_t> Levels(const std::string& text, const std::string& what, long long high) {
  const auto parts = qv::TextTools::Split(text, "/");
  if (parts.size() != 2) throw BadInput{what + " must be EVENT/NOTIFY: " + text};
  return {static_cast<std::uint32_t>(Ranged(parts[0], what, 0, high)),
          static_cast<std::uint32_t>(Ranged(parts[1], what, 0, high))};
}

void ReadPorts(qvdiag::ArgReader& reader, MonitorObject& m) {
  std::string ports;
  if (!reader.TakeOption("--ports", ports)) return;
  int slot = 0;
  for (const auto& port : List(ports)) {
    if (slot >= qv::kMonitorPortSlots) throw BadInput{"at most 128 ports"};
    m.SetPort(slot++, static_cast<std::uint16_t>(Ranged(port, "port", 1, 65535)), true);
  }
}

void ReadRange(qvdiag::ArgReader& reader, MonitorObject& m) {
  std::string range;
  if (!reader.TakeOption("--range", range)) throw qvdiag::UsageError{"an IP-range monitor needs --range FIRST-LAST"};
  const auto dash = range.find('-');
  if (dash == std::string::npos) throw BadInput{"--range must be FIRST-LAST: " + range};
  auto& p = m.Image().ports;
  p.firstAddress = Address(range.substr(0, dash), "first address");
  p.lastAddress = Address(range.substr(dash + 1), "last address");
  if (p.lastAddress < p.firstAddress) throw BadInput{"the last address lies before the first: " + range};
  std::string excluded;
  if (!reader.TakeOption("--exclude", excluded)) return;
  for (const auto& text : List(excluded)) {
    const std::uint32_t address = Address(text, "excluded address");
    const std::uint64_t offset = static_cast<std::uint64_t>(address) - p.firstAddress;
    if (address < p.firstAddress || address > p.lastAddress || offset >= qv::kMonitorRangeFlags) {
      throw BadInput{"an excluded address must be one of the first 256 addresses of the range: " + text};
    }
    p.rangeFlags[offset] |= 1;
  }
}

void ReadQuery(qvdiag::ArgReader& reader, MonitorObject& m) {
  std::string text;
  if (m.Kind() == qv::kMonitorKindSnmp) {
    if (reader.TakeOption("--oid", text)) m.SetLocation(text);
  } else {
    if (reader.TakeOption("--namespace", text)) m.SetLocation(text);
    if (reader.TakeOption("--query", text)) m.SetQueryText(text);
  }
  auto& q = m.Image().query;
  q.valueKind = qv::kValueKindString;
  q.comparison = 1;
  if (reader.TakeOption("--value-kind", text))
    q.valueKind = static_cast<std::uint16_t>(Ranged(text, "value kind", 0, 65535));
  if (reader.TakeOption("--compare", text))
    q.comparison = static_cast<std::uint16_t>(Ranged(text, "comparison", 0, 65535));
  if (!reader.TakeOption("--expected", text)) return;
  switch (q.valueKind) {
    case qv::kValueKindBoolean:
      if (text != "true" && text != "false" && text != "1" && text != "0") {
        throw BadInput{"a Boolean expected value is true, false, 1 or 0: " + text};
      }
      q.expectedBool = (text == "true" || text == "1") ? 1 : 0;
      break;
    case qv::kValueKindNumber:
    case qv::kValueKindOldNumber: q.expectedNumber = qvdiag::ParseDouble(text, "expected value"); break;
    case qv::kValueKindDate: {
      const auto date = qv::DateTime::Parse(text);
      if (!date) throw BadInput{"a Date expected value is yyyy-mm-dd [hh:mm]: " + text};
      q.expectedNumber = date->Value();
      break;
    }
    default: m.SetExpectedText(text); break;
  }
}

void ReadDiskMemory(qvdiag::ArgReader& reader, MonitorObject& m) {
  auto& d = m.Image().diskMemory;
  std::string text;
  if (reader.TakeOption("--disk-abs", text)) {
    std::tie(d.diskEventGb, d.diskNotifyGb) = Levels(text, "disk levels (GB)", 0xFFFFFFFFll);
    d.diskSetup |= qv::kCheckEnabled | qv::kCheckAbsolute;
  }
  if (reader.TakeOption("--disk-rel", text)) {
    const auto [event, notify] = Levels(text, "disk levels (%)", 100);
    d.diskRelative = (event << 16) | notify;
    d.diskSetup |= qv::kCheckEnabled | qv::kCheckRelative;
  }
  if (reader.TakeOption("--mem-abs", text)) {
    std::tie(d.memoryEventMb, d.memoryNotifyMb) = Levels(text, "memory levels (MB)", 0xFFFFFFFFll);
    d.memorySetup |= qv::kCheckEnabled | qv::kCheckAbsolute;
  }
  if (reader.TakeOption("--mem-rel", text)) {
    const auto [event, notify] = Levels(text, "memory levels (%)", 100);
    d.memoryRelative = (event << 16) | notify;
    d.memorySetup |= qv::kCheckEnabled | qv::kCheckRelative;
  }
}

void ReadUserLogin(qvdiag::ArgReader& reader, MonitorObject& m) {
  auto& u = m.Image().user;
  std::string text;
  if (reader.TakeOption("--mode", text)) u.mode = static_cast<std::uint16_t>(Ranged(text, "mode", 0, 3));
  if (reader.TakeOption("--count", text)) u.loginCount = static_cast<std::uint16_t>(Ranged(text, "count", 0, 65535));
  if (reader.TakeOption("--channel", text)) u.channel = static_cast<std::uint16_t>(Ranged(text, "channel", 0, 3));
  if (reader.TakeFlag("--notify-user")) m.Image().options |= qv::kMonitorNotifyUser;
}

int MonitorDescribe(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string kindText;
  if (!reader.TakeOption("--kind", kindText)) throw qvdiag::UsageError{"--kind is required"};
  try {
    MonitorObject m;
    m.Image().kind = static_cast<std::uint8_t>(Ranged(kindText, "kind", 0, 255));
    std::string name;
    if (reader.TakeOption("--name", name)) m.SetName(name);
    switch (m.Kind()) {
      case qv::kMonitorKindPort: ReadPorts(reader, m); break;
      case qv::kMonitorKindIpRange:
        ReadPorts(reader, m);
        ReadRange(reader, m);
        break;
      case qv::kMonitorKindSnmp:
      case qv::kMonitorKindWmi: ReadQuery(reader, m); break;
      case qv::kMonitorKindDiskMemory: ReadDiskMemory(reader, m); break;
      case qv::kMonitorKindUserLogin: ReadUserLogin(reader, m); break;
      default: break;
    }
    reader.Done();
    qvdiag::FieldLine().Add("kind", int(m.Kind())).Print();
    qvdiag::FieldLine().Add("kindName", m.KindName()).Print();
    qvdiag::FieldLine().Add("description", m.Description()).Print();
    if (m.Kind() == qv::kMonitorKindIpRange) {
      qvdiag::FieldLine().Add("size", qv::IPRangeSize(m, false)).Print();
      qvdiag::FieldLine().Add("lessExcluded", qv::IPRangeSize(m, true)).Print();
    }
    return 0;
  } catch (const BadInput& bad) {
    std::cerr << "qvdiag monitor-describe: " << bad.message << "\n";
    return 1;
  }
}

QVDIAG_COMMAND(
    "monitor-describe",
    "--kind K [--name N] [--ports P,...] [--range A-B [--exclude A,...]] [--oid T | --namespace T --query T] "
    "[--value-kind N] [--compare N] [--expected V] [--disk-abs E/N] [--disk-rel E/N] [--mem-abs E/N] "
    "[--mem-rel E/N] [--mode N] [--count N] [--channel N] [--notify-user]",
    MonitorDescribe);

}  // namespace
