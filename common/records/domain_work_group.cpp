#include "common/records/domain_work_group.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/base/fixed_text.h"
#include "common/base/id_list.h"
#include "common/base/text_tools.h"
#include "common/records/record_merge.h"

namespace qv {
namespace {

constexpr std::size_t kDomainTextLimit = kDomainTextSize - 1;

void StoreDomainText(char (&field)[kDomainTextSize], std::string_view text) {
  StoreFixedText(field, kDomainTextLimit, text);
  field[kDomainTextLimit] = 0;
}

void MergeStatistics(DomainStatistics& mine, const DomainStatistics& other) {
  for (int hour = 0; hour < 24; ++hour) {
    mine.hourlyMin[hour] = std::min(mine.hourlyMin[hour], other.hourlyMin[hour]);
    mine.hourlyMax[hour] = std::max(mine.hourlyMax[hour], other.hourlyMax[hour]);
  }
  mine.todayMin = std::min(mine.todayMin, other.todayMin);
  mine.todayMax = std::max(mine.todayMax, other.todayMax);
}

// The whole-day TimeTag of an older 8-byte date-time kept at `offset`.
void UpgradeOldDate(DomainWorkGroupImage& image, std::size_t offset) {
  auto* bytes = reinterpret_cast<std::uint8_t*>(&image);
  double old = 0;
  std::memcpy(&old, bytes + offset, sizeof(old));
  std::uint32_t packed = 0;
  if (std::isfinite(old)) packed = TimeTag::Pack(DateTime(std::trunc(old)));
  std::memcpy(bytes + offset, &packed, sizeof(packed));
  std::memset(bytes + offset + 4, 0, 4);
}

std::size_t AppendItems(const std::int16_t* list, std::vector<MonitorResponseItem>& items) {
  for (int i = 0; i < kDomainIdCapacity && list[i] != 0; ++i) {
    // Ids are 16-bit; the item keeps the id's 16-bit pattern.
    items.push_back(MonitorResponseItem{static_cast<std::uint16_t>(list[i]), true});
  }
  return items.size();
}

}  // namespace

std::array<std::uint8_t, kDomainWorkGroupSize> DomainWorkGroupImage::ToBytes() const {
  std::array<std::uint8_t, kDomainWorkGroupSize> bytes;
  std::memcpy(bytes.data(), this, kDomainWorkGroupSize);
  std::memset(bytes.data() + offsetof(DomainWorkGroupImage, nextSlot), 0, sizeof(nextSlot));
  return bytes;
}

bool DomainWorkGroupImage::FromBytes(std::span<const std::uint8_t> bytes, DomainWorkGroupImage& out) {
  if (bytes.size() != kDomainWorkGroupSize) return false;
  std::memcpy(static_cast<void*>(&out), bytes.data(), kDomainWorkGroupSize);
  out.nextSlot = 0;
  return true;
}

DomainWorkGroup::DomainWorkGroup() {
  SetDefaults();
  id = kDefaultDeviceDomainId;
}

DomainWorkGroup::DomainWorkGroup(const std::string& domainName, std::int16_t domainId,
                                 const DomainWorkGroup* source, const Clock& clock) {
  if (source != nullptr) {
    Image() = source->Image();
    nextSlot = 0;
  } else {
    SetDefaults();
  }
  SetName(TextTools::ToLowerAscii(domainName));
  locator = 0;
  id = domainId;
  directoryComputers = 0;
  directoryUsers = 0;
  firstSeen.Set(clock.Now());
  firstSeenHigh = 0;
  lastSeen.SetRaw(0);
  lastSeenHigh = 0;
  secondsOnline = 0;
  secondsOffline = 0;
  lastSync.SetRaw(0);
  std::memset(&userStats, 0, sizeof(userStats));
  std::memset(&computerStats, 0, sizeof(computerStats));
  std::memset(&networkStats, 0, sizeof(networkStats));
}

DomainWorkGroup::DomainWorkGroup(const DomainWorkGroupImage& image) : DomainWorkGroupImage(image) { nextSlot = 0; }

DomainWorkGroup::DomainWorkGroup(const DomainWorkGroup& other) : DomainWorkGroup(other.Image()) {}

DomainWorkGroup& DomainWorkGroup::operator=(const DomainWorkGroup& other) { return *this = other.Image(); }

DomainWorkGroup& DomainWorkGroup::operator=(const DomainWorkGroupImage& image) {
  if (&image != &Image()) Image() = image;
  nextSlot = 0;
  return *this;
}

void DomainWorkGroup::SetDefaults() {
  std::memset(static_cast<void*>(&Image()), 0, kDomainWorkGroupSize);
  optionsA = 0xFFFFFFFFu;
  optionsB = 0xFFFF7FFFu;
  flags = kDwgDefaultFlags;
  spreadMinutes = 30;
  auditInterval = 24;
  serverAuditInterval = 24;
  syncInterval = 8;
  logins = 2;
  scanInterval = 0;
  obsoleteDays = 120;
  auditSelection = 1;
  serverAuditSelection = 7;
}

std::string DomainWorkGroup::Name() const { return ReadFixedText(name); }

std::string DomainWorkGroup::DnsSuffix() const { return IsUserDefined() ? std::string() : ReadFixedText(suffix); }

std::string DomainWorkGroup::CustomSuffix() const { return IsUserDefined() ? ReadFixedText(suffix) : std::string(); }

std::string DomainWorkGroup::FullName() const {
  const std::string dns = DnsSuffix();
  return dns.empty() ? Name() : Name() + "." + dns;
}

std::string DomainWorkGroup::AtFullName() const {
  if (IsDefaultDomain()) return {};
  std::string text(1, '@');
  text += FullName();
  return text;
}

void DomainWorkGroup::SetDnsSuffix(const std::string& text) {
  if (!IsUserDefined()) StoreDomainText(suffix, text);
}

void DomainWorkGroup::SetCustomSuffix(const std::string& text) {
  if (IsUserDefined()) StoreDomainText(suffix, text);
}

void DomainWorkGroup::SetName(const std::string& text) {
  const std::vector<std::string> parts = TextTools::Split(text, ".");
  std::string namePart;
  std::string suffixPart;
  if (parts.size() <= 1 || text.starts_with("[")) {
    namePart = text;
  } else {
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      if (i > 0) namePart += ".";
      namePart += parts[i];
    }
    suffixPart = parts.back();
  }
  if (!namePart.empty() && namePart.size() <= kDomainTextLimit) StoreDomainText(name, namePart);
  if (!IsUserDefined() && !suffixPart.empty()) SetDnsSuffix(suffixPart);
}

int DomainWorkGroup::MatchName(const std::string& text) const {
  const std::string ownName = Name();
  const std::string full = FullName();
  if (TextTools::EqualsIgnoringCaseAscii(text, ownName)) return 1;
  if (TextTools::EqualsIgnoringCaseAscii(text, full)) return 1;
  const bool dotted = text.find('.') != std::string::npos;
  if (!dotted && full.starts_with(text + ".")) return 1;
  if (!DnsSuffix().empty() || !dotted) return 0;
  return TextTools::EqualsIgnoringCaseAscii(text.substr(0, text.find('.')), ownName) ? 1 : 0;
}

int DomainWorkGroup::MatchAndLearnName(const std::string& text) {
  const int result = MatchName(text);
  if (result == 1) {
    const std::string full = FullName();
    if (full != text && full.size() < text.size()) SetName(text);
  }
  return result;
}

std::string DomainWorkGroup::KindText() const {
  if (id == kDefaultDeviceDomainId) return "[Default device domain]";
  if (id == kDefaultUserDomainId) return "[Default user domain]";
  if ((flags & kDwgUserDefined) != 0) return "User defined domain";
  if ((flags & kDwgDirectoryEnabled) != 0) return "Directory enabled domain";
  return "Workgroup";
}

int DomainWorkGroup::ImageIndex() const {
  if (IsDefaultDomain()) return 1;
  if ((flags & kDwgUserDefined) != 0) return 30;
  if ((flags & kDwgDirectoryEnabled) != 0) return 28;
  return 29;
}

bool DomainWorkGroup::AddMonitorId(std::int16_t monitorId) {
  return EditIdList(monitorIds, kDomainIdCapacity, monitorId, false) == kIdListAdded;
}
bool DomainWorkGroup::RemoveMonitorId(std::int16_t monitorId) {
  return EditIdList(monitorIds, kDomainIdCapacity, monitorId, true) == kIdListRemoved;
}
bool DomainWorkGroup::AddResponseId(std::int16_t responseId) {
  return EditIdList(responseIds, kDomainIdCapacity, responseId, false) == kIdListAdded;
}
bool DomainWorkGroup::RemoveResponseId(std::int16_t responseId) {
  return EditIdList(responseIds, kDomainIdCapacity, responseId, true) == kIdListRemoved;
}

std::size_t DomainWorkGroup::MonitorItems(std::vector<MonitorResponseItem>& items) const {
  return AppendItems(monitorIds, items);
}

std::size_t DomainWorkGroup::ResponseItems(std::vector<MonitorResponseItem>& items) const {
  return AppendItems(responseIds, items);
}

bool DomainWorkGroup::IsObsolete() const { return IsObsoleteAt(DateTime::Now()); }

bool DomainWorkGroup::IsObsoleteAt(DateTime now) const {
  if (IsDefaultDomain() || obsoleteDays == 0) return false;
  const TimeTag reference = lastSeen.IsSet() ? lastSeen : firstSeen;
  // A domain without any date has no age.
  if (!reference.IsSet()) return false;
  return now.Value() - reference.Decode().Value() > obsoleteDays;
}

bool DomainWorkGroup::CanMerge(const DomainWorkGroup& other) const {
  if (IsDefaultDomain() != other.IsDefaultDomain()) return false;
  if (IsUserDefined() != other.IsUserDefined()) return false;
  return SeenSpansAllowMerge(firstSeen, lastSeen, other.firstSeen, other.lastSeen);
}

bool DomainWorkGroup::Merge(const DomainWorkGroup& other) {
  if (!CanMerge(other)) return false;
  obsoleteDays = std::max(obsoleteDays, other.obsoleteDays);
  auditCount += other.auditCount;
  scanCount += other.scanCount;
  recordCount += other.recordCount;
  for (int i = 0; i < kDomainIdCapacity && other.monitorIds[i] != 0; ++i) AddMonitorId(other.monitorIds[i]);
  for (int i = 0; i < kDomainIdCapacity && other.responseIds[i] != 0; ++i) AddResponseId(other.responseIds[i]);
  firstSeen = EarlierSetDate(firstSeen, other.firstSeen);
  lastSeen = LaterSetDate(lastSeen, other.lastSeen);
  MergeStatistics(userStats, other.userStats);
  MergeStatistics(computerStats, other.computerStats);
  MergeStatistics(networkStats, other.networkStats);
  return true;
}

void DomainWorkGroup::UpgradeRecord() {
  UpgradeOldDate(Image(), offsetof(DomainWorkGroupImage, firstSeen));
  UpgradeOldDate(Image(), offsetof(DomainWorkGroupImage, lastSeen));
  auditSelection |= 1;
  serverAuditSelection |= 1;
  notSettled54 = 0;
  notSettled56 = 0;
  scanInterval = 0;
  obsoleteDays = 90;
  flags &= ~kDwgUpgradeClearedFlags;
}

}  // namespace qv
