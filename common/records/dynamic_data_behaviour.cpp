// What the lists, windows and the engine ask of a device or user record:
// texts, state tests, the highest drive, CPU load and asset values.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/base/fixed_text.h"
#include "common/base/id_list.h"
#include "common/base/ipv4_pattern.h"
#include "common/base/ipv6_address.h"
#include "common/base/mac_address.h"
#include "common/base/os_tools.h"
#include "common/base/system_texts.h"
#include "common/base/text_tools.h"
#include "common/records/description_head.h"
#include "common/records/device_type.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/monitor_object.h"

namespace qv {
namespace {

constexpr std::size_t kDescriptionPartLimit = 255;

std::u16string Wide(std::string_view text) { return Utf8ToUtf16(text); }

// The date-time plus a number of calendar months; the day of month is kept or
// cut to the last day of a shorter month, the time of day is kept.
DateTime AddMonths(DateTime base, int months) {
  const auto civil = base.ToCivil();
  if (!civil) return base;
  CivilDateTime c = *civil;
  const int total = c.year * 12 + (c.month - 1) + months;
  c.year = total / 12;
  c.month = total % 12 + 1;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (c.year % 4 == 0 && c.year % 100 != 0) || c.year % 400 == 0;
  const int last = c.month == 2 && leap ? 29 : kDays[c.month - 1];
  c.day = std::min(c.day, last);
  return DateTime::FromCivil(c).value_or(base);
}

}  // namespace

std::string DeviceIdentity::OsName() const {
  return OsTools::OsName(osVersion, static_cast<std::uint16_t>(suiteFlags), productType, false, false);
}

std::string DeviceIdentity::OsNameWithServicePack() const {
  return OsTools::OsName(osVersion, static_cast<std::uint16_t>(suiteFlags), productType, true, false);
}

std::string DeviceIdentity::InternetExplorerVersion() const {
  if (ieVersion == 0) return "";
  return std::to_string(ieVersion >> 4) + "." + std::to_string(ieVersion & 0xF);
}

std::string DeviceIdentity::IPv4Text() const { return FormatIPv4OrNA(ipv4); }

std::string DeviceIdentity::IPv6Text() const {
  IPv6 address;
  address.address = IPv6Words();
  address.Format();
  return address.text;
}

void DeviceIdentity::SetIPv6Text(const std::string& text) {
  IPv6 address;
  address.text = text;
  if (address.Parse() != 1) return;
  ipv6[0] = address.address[0];
  ipv6[1] = address.address[1];
  ipv6[2] = address.address[2];
  ipv6Word3 = address.address[3];
}

void DeviceIdentity::SetOsVersion(int major, int minor, int servicePack) {
  osVersion = static_cast<std::uint16_t>((major << 12) | ((minor * 16) & 0xFFF) | (servicePack & 0xF));
}

void DeviceIdentity::SetBrowserVersion(const std::string& text) {
  auto number = [](std::string_view part) {
    int value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') break;
      value = value * 10 + (c - '0');
      if (value > 0xFFFF) break;
    }
    return value;
  };
  const std::size_t dot = text.find('.');
  const int major = number(std::string_view(text).substr(0, dot));
  const int minor = dot == std::string::npos ? 0 : number(std::string_view(text).substr(dot + 1));
  ieVersion = static_cast<std::uint8_t>((major * 16) | (minor & 15));
}

bool DynamicData::WantsWmiLogin(DateTime now) {
  const int type = basic.deviceType;
  if ((optionsA & kDdOptionWmi) == 0 || type == 0) return false;
  if ((flags & kDdAlwaysWmiLogin) != 0) return true;
  if ((type >= 1 && type <= 9) || (type >= 20 && type <= 28)) return true;
  if (type != 10) return false;
  if (unsettledTime872.IsSet() && now.Value() - unsettledTime872.Decode().Value() < 10.0) return false;
  unsettledTime872.Set(now);
  return true;
}

std::uint32_t DynamicData::SnmpLoginId() const {
  if ((flags & kDdSnmpWithoutLogin) != 0) return 0;
  return snmpLoginId != 0 ? snmpLoginId : loginId;
}

std::string DynamicData::Name() const { return ReadFixedText(name); }

void DynamicData::SetName(const std::string& text) {
  // At most 127 bytes, so the name always ends with a zero.
  StoreFixedText(name, kDynamicDataNameSize - 1, text);
  name[kDynamicDataNameSize - 1] = 0;
}

std::string DynamicData::Description() const {
  const std::u16string whole = ReadFixedWideText(description);
  const auto bar = whole.find(u'|');
  if (bar == std::u16string::npos) return Utf16ToUtf8(whole);
  return Utf16ToUtf8(std::u16string_view(whole).substr(bar + 1, kDescriptionPartLimit));
}

std::string DynamicData::DescriptionHead() const {
  const std::u16string whole = ReadFixedWideText(description);
  const auto bar = whole.find(u'|');
  if (bar == std::u16string::npos) return "";
  return Utf16ToUtf8(std::u16string_view(whole).substr(0, bar));
}

// The text is the description, whole: a "|" the user typed stays in it and
// never makes a head (description_head.h).
void DynamicData::SetDescription(const std::string& text) {
  if (text.empty()) {
    std::memset(description, 0, sizeof(description));
    return;
  }
  const std::u16string wide = Wide(text);
  StoreFixedWideText(description, DescriptionPrefix(*this, wide) + wide);
}

std::u16string DynamicData::DisplayName(int options) const {
  const std::string ownName = Name();
  if (IsUser() && (options & 1) != 0) {
    std::u16string whole = ReadFixedWideText(description);
    if (whole.starts_with(u'|')) whole.erase(0, 1);  // an empty head before a full name holding a "|"
    if (!whole.empty()) return whole + u" (" + Wide(ownName) + u")";
    return Wide(ownName);
  }
  if ((options & 2) != 0) {
    const std::string head = DescriptionHead();
    if (!head.empty() && !TextTools::EqualsIgnoringCaseAscii(head, ownName) &&
        !TextTools::EqualsIgnoringCaseAscii(head, Description())) {
      return Wide(ownName + " (" + head + ")");
    }
  }
  return Wide(ownName);
}

std::string DynamicData::TypeName() const { return DeviceTypeName(basic.deviceType); }

std::string DynamicData::RoleText() const {
  const std::uint32_t types = basic.serverTypes;
  std::string text;
  if ((types & (kSvTypeDomainController | kSvTypeBackupController)) != 0) text += "Domain controller. ";
  if ((types & kSvTypeSqlServer) != 0) text += "MS SQL Server. ";
  if ((types & kSvTypeTerminalServer) != 0) text += "Terminal Server. ";
  const ObjectId& key = plus.identity.objectId;
  if ((types & kSvTypeVirtualServer) != 0 || (basic.hardwareBits & kHwVirtualMachine) != 0 ||
      (key.IsMacAddress() && SystemTools::IsVirtualMachineMac(static_cast<std::int64_t>(key.Value())))) {
    text += "Virtual Server.";
  }
  if ((types & kSvTypeCluster) != 0) text += "Cluster. ";
  return std::string(TextTools::Trim(text));
}

std::string DynamicData::AuditSelectionText() const {
  std::string text;
  if ((auditSelection & kAuditServer) != 0) text += "Server. ";
  if ((auditSelection & kAuditMultimedia) != 0) text += "Multimedia. ";
  if ((auditSelection & 0x1F0) != 0) text += "Other audit. ";
  if ((flags & kDdAdvancedAudit) != 0) text += "Advanced audit. ";
  return text;
}

std::string DynamicData::AuditErrorText(int code) {
  return SystemTools::WMIStatusText(static_cast<std::uint8_t>(code));
}

bool DynamicData::IsStatusAlert() const {
  if (!IsUser()) {
    const bool online = IsOnline();
    if (!online && basic.watchCode == kWatchOffline) return true;
    if (online && basic.watchCode == kWatchOnline) return true;
    if (basic.watchCode == kWatchUserLoggedOn && basic.loggedOnUserId != 0) return true;
  } else if (basic.watchCode < devicesInUse) {
    return true;
  }
  return basic.auditError != 0;
}

std::string DynamicData::StatusText() const {
  std::string text;
  if (!IsUser()) {
    const bool online = IsOnline();
    if (!online && basic.watchCode == kWatchOffline) {
      text = "Device is offline. ";
    } else if (online && basic.watchCode == kWatchOnline) {
      text = "The device is online. ";
    } else if (basic.watchCode == kWatchUserLoggedOn && basic.loggedOnUserId != 0) {
      text = "A user is logged in. ";
    }
  } else if (basic.watchCode < devicesInUse) {
    text = "Using " + std::to_string(devicesInUse) + " devices (" + std::to_string(basic.watchCode) + " allowed). ";
  }
  if (basic.auditError != 0) text += AuditErrorText(basic.auditError) + ". ";
  return text;
}

std::string DynamicData::ObsoleteDateText() const {
  // A record never seen has no date from which it could grow obsolete.
  if (obsoleteDays == 0 || !lastSeen.IsSet()) return "Never";
  const auto civil = DateTime(lastSeen.Decode().Value() + obsoleteDays).ToCivil();
  if (!civil) return "Never";
  char text[16];
  std::snprintf(text, sizeof(text), "%04d.%02d.%02d", civil->year, civil->month, civil->day);
  return text;
}

std::string DynamicData::NotificationCountText() const {
  if (notificationCount == 0) return "";
  return std::to_string(notificationCount) + " notifications. ";
}

std::string DynamicData::EventCountText() const {
  if (basic.openEvents == 0) return "";
  return std::to_string(basic.openEvents) + " events. ";
}

std::string DynamicData::OsName(bool withServicePack) const {
  return withServicePack ? plus.identity.OsNameWithServicePack() : plus.identity.OsName();
}

std::string DynamicData::ConnectTarget(bool forceAddress) const {
  const std::uint32_t address = plus.identity.ipv4;
  if (address == 0 || ((optionsA & kDdOptionConnectByName) != 0 && !forceAddress)) return Name();
  return FormatIPv4(address);
}

std::string DynamicData::SlaNumber() const { return ReadFixedText(slaNumber); }
void DynamicData::SetSlaNumber(const std::string& text) { StoreFixedText(slaNumber, text); }
std::string DynamicData::CustomerNumber() const { return ReadFixedText(customerNumber); }
void DynamicData::SetCustomerNumber(const std::string& text) { StoreFixedText(customerNumber, text); }

bool DynamicData::HasRemoteDesktop() const {
  const DeviceIdentity& id = plus.identity;
  return id.suiteFlags < 0 || (id.suiteFlags & 0x10) != 0 || id.OsMajorVersion() > 4;
}

bool DynamicData::IsObsolete() const {
  // The clock is read only for a record that can be obsolete.
  return MayBeObsolete() && IsObsoleteAt(DateTime::Now());
}

bool DynamicData::MayBeObsolete() const { return !IsOnline() && obsoleteDays != 0 && lastSeen.IsSet(); }

bool DynamicData::IsObsoleteAt(DateTime now) const {
  return MayBeObsolete() && now.Value() - lastSeen.Decode().Value() > obsoleteDays;
}

bool DynamicData::DeadlinePassed() const { return DeadlinePassedAt(DateTime::Now()); }

bool DynamicData::DeadlinePassedAt(DateTime now) const {
  return taskDeadline.IsSet() && taskDeadline.Decode().Value() < now.Value();
}

// The plain image never looks at the time: no clock read (a local-time
// conversion) for it, which lists of many rows would pay per row.
int DynamicData::ImageIndex(bool plain) const {
  return plain ? ImageIndexAt(true, DateTime()) : ImageIndexAt(false, DateTime::Now());
}

int DynamicData::ImageIndexAt(bool plain, DateTime now) const {
  if (!plain && IsObsoleteAt(now)) return 17;
  const bool domainUser = (flags & kDdUserInDirectory) != 0;
  if (plain) return DeviceTypeImageIndex(basic.deviceType, false, false, domainUser, false);
  return DeviceTypeImageIndex(basic.deviceType, !IsOnline(), basic.openEvents != 0, domainUser, IsStatusAlert());
}

int DynamicData::StatusImageIndex() const {
  if (IsOnline()) return 15;
  return IsObsolete() ? 19 : 17;
}

int DynamicData::MonitorCount(const DomainWorkGroup* domain, const MonitorObject* monitors) const {
  if ((optionsA & kDdOptionMonitors) == 0) return 0;
  int count = IdListCount(monitorIds, kMonitorIdCapacity);
  if ((flags & kDdInheritMonitors) != 0 && domain != nullptr && monitors != nullptr) {
    for (int i = 0; i < kDomainIdCapacity && domain->monitorIds[i] != 0; ++i) {
      const MonitorObject* monitor = monitors->FindById(domain->monitorIds[i]);
      if (monitor != nullptr && monitor->AppliesToDeviceType(false, basic.deviceType)) ++count;
    }
  }
  return count;
}

int DynamicData::ResponseCount(const DomainWorkGroup* domain) const {
  if ((optionsB & kDdOptionBResponses) == 0) return 0;
  int count = IdListCount(responseIds, kResponseIdCapacity);
  if ((flags & kDdInheritResponses) != 0 && domain != nullptr) {
    count += IdListCount(domain->responseIds, kDomainIdCapacity);
  }
  return count;
}

void DynamicData::SetMaxDriveAuto(bool automatic) {
  maxDrive = static_cast<std::uint8_t>(automatic ? (maxDrive | 0x80) : (maxDrive & 0x7F));
}

void DynamicData::SetMaxDrive(int number) {
  const int drive = std::clamp(static_cast<int>(static_cast<std::int8_t>(number)), 3, 26);
  maxDrive = static_cast<std::uint8_t>((maxDrive & 0x80) | drive);
}

void DynamicData::SetWarrantyMonths(int months) {
  if (months >= 0 && months < 256) warrantyMonths = static_cast<std::uint8_t>(months);
}

void DynamicData::SetDevaluationAmount(std::uint32_t value) { devaluation = value & 0x7FFFFFFFu; }

void DynamicData::SetDevaluationPercent(std::uint32_t value) {
  devaluation = (value & 0x7FFFFFFFu) | kDevaluationPercentBit;
}

void DynamicData::SetDevaluationMode(bool percent) {
  devaluation = percent ? (devaluation | kDevaluationPercentBit) : (devaluation & ~kDevaluationPercentBit);
}

std::uint32_t DynamicData::DevaluationPercent() const {
  return (devaluation & kDevaluationPercentBit) != 0 ? devaluation & 0x7FFFFFFFu : 0;
}

std::uint32_t DynamicData::DevaluationAmount() const {
  return (devaluation & kDevaluationPercentBit) == 0 ? devaluation & 0x7FFFFFFFu : 0;
}

DateTime DynamicData::WarrantyEndDate() const { return AddMonths(purchaseDate.Decode(), warrantyMonths); }

bool DynamicData::UnderWarranty() const { return UnderWarrantyAt(DateTime::Now()); }

bool DynamicData::UnderWarrantyAt(DateTime now) const {
  return warrantyMonths != 0 && !(WarrantyEndDate().Value() + 1.0 < now.Value());
}

bool DynamicData::SlaActive() const { return SlaActiveAt(DateTime::Now()); }

bool DynamicData::SlaActiveAt(DateTime now) const {
  return slaEnd.IsSet() && !(now.Value() > slaEnd.Decode().Value() + 1.0);
}

double DynamicData::CurrentValue() const { return CurrentValueAt(DateTime::Now()); }

double DynamicData::CurrentValueAt(DateTime now) const {
  double value = purchaseValue;
  const DateTime bought = purchaseDate.Decode();
  if (!(now.Value() < bought.Value())) {
    const auto nowCivil = now.ToCivil();
    const auto boughtCivil = bought.ToCivil();
    const double years = nowCivil && boughtCivil ? nowCivil->year - boughtCivil->year : 0;
    const double amount = devaluation & 0x7FFFFFFFu;
    if ((devaluation & kDevaluationPercentBit) != 0) {
      value -= value * years * amount / 100.0;
    } else {
      value -= years * amount;
    }
  }
  return value > 0 ? value : 0;
}

double DynamicData::NetPresentValue(double ratePercent, double years) const {
  const double value = CurrentValue();
  if (!(value > 0)) return 0;
  const double result = value / std::pow(1.0 + ratePercent / 100.0, years);
  if (!std::isfinite(result) || !(result > 0)) return 0;
  return result;
}

}  // namespace qv
