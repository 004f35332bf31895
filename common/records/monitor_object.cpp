#include "common/records/monitor_object.h"

#include <algorithm>
#include <cstring>

#include "common/base/fixed_text.h"
#include "common/records/device_type.h"

namespace qv {

namespace {

void StoreText255(char (&field)[kMonitorTextSize], std::string_view text) {
  std::memset(field, 0, kMonitorTextSize);
  StoreFixedText(field, kMonitorTextSize - 1, text);
}

}  // namespace

std::string MonitorKindName(int kind) {
  switch (kind) {
    case kMonitorKindPort: return "Port";
    case kMonitorKindSnmp: return "SNMP";
    case kMonitorKindWmi: return "WMI";
    case kMonitorKindDiskMemory: return "Disk and memory";
    case kMonitorKindUserLogin: return "User login control";
    case kMonitorKindNotification: return "Notification";
    case kMonitorKindIpRange: return "IP Range";
    default: return "Unknown";
  }
}

bool IsKnownMonitorKind(std::int64_t kind) {
  return kind >= 0 && kind <= 255 && MonitorKindName(static_cast<int>(kind)) != "Unknown";
}

MonitorObject::MonitorObject() : image_{} {}

std::unique_ptr<MonitorObject> MonitorObject::FromBytes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kMonitorRecordSize) return nullptr;
  auto monitor = std::make_unique<MonitorObject>();
  std::memcpy(&monitor->image_, bytes.data(), kMonitorRecordSize);
  monitor->image_.next = 0;
  return monitor;
}

std::array<std::uint8_t, kMonitorRecordSize> MonitorObject::ToBytes() const {
  std::array<std::uint8_t, kMonitorRecordSize> bytes;
  std::memcpy(bytes.data(), &image_, kMonitorRecordSize);
  std::memset(bytes.data() + offsetof(MonitorImage, next), 0, sizeof(image_.next));
  return bytes;
}

std::unique_ptr<MonitorObject> MonitorObject::SetNext(std::unique_ptr<MonitorObject> next) {
  return ExchangeNext(std::move(next));
}

const MonitorObject* MonitorObject::FindById(std::int16_t id) const {
  for (const MonitorObject* m = this; m; m = m->Next()) {
    if (m->image_.id == id) return m;
  }
  return nullptr;
}

MonitorObject* MonitorObject::FindById(std::int16_t id) {
  return const_cast<MonitorObject*>(static_cast<const MonitorObject*>(this)->FindById(id));
}

std::string MonitorObject::GetName() const { return ReadFixedText(image_.name); }
void MonitorObject::SetName(std::string_view name) { StoreFixedText(image_.name, name); }

std::string MonitorObject::Location() const { return ReadFixedText(image_.query.location); }
std::string MonitorObject::QueryText() const { return ReadFixedText(image_.query.query); }
std::string MonitorObject::ExpectedText() const { return ReadFixedText(image_.query.expectedText); }
void MonitorObject::SetLocation(std::string_view text) { StoreText255(image_.query.location, text); }
void MonitorObject::SetQueryText(std::string_view text) { StoreText255(image_.query.query, text); }
void MonitorObject::SetExpectedText(std::string_view text) { StoreText255(image_.query.expectedText, text); }

bool MonitorObject::SetPort(int slot, std::uint16_t port, bool checked) {
  if (slot < 0 || slot >= kMonitorPortSlots) return false;
  image_.ports.ports[slot] = port;
  if (checked) {
    image_.ports.portOptions[slot] |= 1;
  } else {
    image_.ports.portOptions[slot] &= static_cast<std::uint8_t>(~1u);
  }
  return true;
}

int MonitorObject::CheckedPortCount() const {
  int count = 0;
  while (count < kMonitorPortSlots && (image_.ports.portOptions[count] & 1) != 0) ++count;
  return count;
}

std::string MonitorObject::KindName() const {
  switch (image_.kind) {
    case kMonitorKindPort: return "Port monitor";
    case kMonitorKindSnmp: return "SNMP monitor";
    case kMonitorKindWmi: return "WMI monitor";
    case kMonitorKindDiskMemory: return "Disk and Memory monitor";
    case kMonitorKindUserLogin: return "User monitor";
    case kMonitorKindNotification: return "Notification";
    case kMonitorKindIpRange: return "IP range monitor";
    default: return "Unknown";
  }
}

std::string MonitorObject::KindHelpText() const {
  switch (image_.kind) {
    case kMonitorKindPort:
      return "Monitor that one or more TCP ports are responding - for instance HTTP, SMTP or SQL\r\n"
             "This monitor can also be used for presence check.";
    case kMonitorKindSnmp:
      return "Use this monitor to query devices for information by using SNMP queries to extract information.\r\n"
             "Tip: Use the WMI monitor on devices that supports WMI.";
    case kMonitorKindWmi:
      return "Use this monitor to query WMI capable devices for information - for instance to check that the SQL, "
             "Web or Antivirus service is running, or if CPU usage is above a critical level.";
    case kMonitorKindDiskMemory:
      return "Monitor that the available memory or disk space doesn't go below a given threshold (absolute or "
             "relative).";
    case kMonitorKindUserLogin:
      return "Use this monitor to check for users that exceeds the number of allowed logins simultaneously, or check "
             "that unwanted users doesn't log in.";
    case kMonitorKindNotification: return "Notification";
    case kMonitorKindIpRange:
      return "This monitor checks that one or more TCP ports, in a range of devices, are responding. For devices "
             "that are known to Quorvantis, use the Port monitor instead.";
    default: return "The monitor is unknown";
  }
}

std::string MonitorObject::ValueKindName() const {
  switch (image_.query.valueKind) {
    case kValueKindString: return "String";
    case kValueKindNumber: return "Number";
    case kValueKindBoolean: return "Boolean";
    case kValueKindDate: return "Date";
    default: return "Unknown";
  }
}

std::string MonitorObject::ComparisonName() const {
  switch (image_.query.comparison) {
    case 1: return "Equal to";
    case 2: return "Not equal to";
    case 3: return "Above";
    case 4: return "Above or equal";
    case 5: return "Below";
    case 6: return "Below or equal";
    default: return "Unknown";
  }
}

bool MonitorObject::AppliesToDeviceType(bool targetOffline, int type) const {
  const std::uint32_t options = image_.options;
  if ((options & (kMonitorTemplate | kMonitorDeleted | kMonitorPaused)) != 0) return false;
  if (targetOffline && (options & (kMonitorEventWhenOffline | kMonitorAlsoOffline)) == 0) return false;
  const int kind = image_.kind;
  if ((kind == kMonitorKindWmi || kind == kMonitorKindDiskMemory) && (options & kMonitorWindowsOnly) != 0 &&
      !IsWindowsMachineKind(type)) {
    return false;
  }
  if (kind < kMonitorKindIpRange || type == kDeviceSpecialPurpose || type == kDeviceVolatile) {
    const bool userKind = kind >= kMonitorKindUserLogin && kind <= 190;
    return userKind ? type == kDeviceUser : type != kDeviceUser;
  }
  return false;
}

void MonitorObject::UpgradeRecord() {
  if ((image_.options & kMonitorUpgraded) != 0) return;
  if (image_.kind == kMonitorKindOldUserLogin) image_.kind = kMonitorKindUserLogin;
  image_.options |= kMonitorUpgraded;
}

std::int64_t IPRangeSize(const MonitorObject& range, bool lessExcluded) {
  const auto& ports = range.Image().ports;
  if (ports.lastAddress < ports.firstAddress) return 0;
  const std::int64_t size = static_cast<std::int64_t>(ports.lastAddress) - ports.firstAddress + 1;
  if (!lessExcluded) return size;
  const std::int64_t flagged = std::min<std::int64_t>(size, kMonitorRangeFlags);
  std::int64_t excluded = 0;
  for (std::int64_t i = 0; i < flagged; ++i) {
    if ((ports.rangeFlags[i] & 1) != 0) ++excluded;
  }
  return size - excluded;
}

std::vector<RangeAddress> RangeAddresses(const MonitorPortSetup& range) {
  std::vector<RangeAddress> out;
  if (range.lastAddress < range.firstAddress) return out;
  const auto count = std::min<std::int64_t>(static_cast<std::int64_t>(range.lastAddress) - range.firstAddress + 1,
                                            kRangeAddressLimit);
  out.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    const bool excluded = i < kMonitorRangeFlags && (range.rangeFlags[i] & 1) != 0;
    out.push_back({range.firstAddress + static_cast<std::uint32_t>(i), excluded});
  }
  return out;
}

}  // namespace qv
