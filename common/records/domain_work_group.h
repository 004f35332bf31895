// DomainWorkGroup: the 768-byte record of one domain or workgroup.
//
// The record holds the domain's name and DNS suffix, its kind, the settings
// that new members inherit, the monitors and responses assigned to the whole
// domain and per-hour statistics of the members seen. Its image is stored
// whole in the database and travels in commit records in fixed byte ranges,
// so DomainWorkGroupImage is a fixed little-endian image (docs/
// device_records.md). Two records always exist: the default device domain
// (id -1) and the default user domain (id -2).
//
// The chain slot of the image (bytes 760-763) is always 0; the link lives
// beside the image (RecordChain), and destroying a record destroys the
// records after it. Copying copies the image only; assignment keeps the
// target's link. A record has no lock: one thread uses it at a time.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/base/time_tag.h"
#include "common/records/monitor_response_item.h"
#include "common/records/record_chain.h"
#include "platform/clock.h"
#include "platform/date_time.h"

namespace qv {

static_assert(std::endian::native == std::endian::little, "record images are little-endian");

inline constexpr std::size_t kDomainWorkGroupSize = 768;
inline constexpr int kDomainIdCapacity = 16;
inline constexpr std::size_t kDomainTextSize = 64;  // name and suffix; at most 63 used
inline constexpr std::int16_t kDefaultDeviceDomainId = -1;
inline constexpr std::int16_t kDefaultUserDomainId = -2;

// Flag word (offset 12).
inline constexpr std::uint32_t kDwgUserDefined = 1u << 0;
inline constexpr std::uint32_t kDwgDirectoryEnabled = 1u << 1;
inline constexpr std::uint32_t kDwgPingWhenNotScanned = 1u << 2;
inline constexpr std::uint32_t kDwgNotifyNewDevices = 1u << 4;
inline constexpr std::uint32_t kDwgNotifyNewUsers = 1u << 5;
inline constexpr std::uint32_t kDwgNewServersWatchOffline = 1u << 6;
inline constexpr std::uint32_t kDwgNotifyLocalUser = 1u << 7;
inline constexpr std::uint32_t kDwgUsersObsoleteWhenNotInDirectory = 1u << 8;
inline constexpr std::uint32_t kDwgIgnore = 1u << 12;
inline constexpr std::uint32_t kDwgIgnoreUsers = 1u << 16;
inline constexpr std::uint32_t kDwgSyncNextCycle = 1u << 20;
inline constexpr std::uint32_t kDwgDeleted = 1u << 31;
inline constexpr std::uint32_t kDwgDefaultFlags = 0x00100130u;
// Bits an upgrade from an older format clears: 6, 7, 13, 14 and 15.
inline constexpr std::uint32_t kDwgUpgradeClearedFlags = (1u << 6) | (1u << 7) | (1u << 13) | (1u << 14) | (1u << 15);

// Option words A (offset 28) and B (offset 32).
inline constexpr std::uint32_t kDwgOptionWmi = 1u << 0;
inline constexpr std::uint32_t kDwgOptionDirectory = 1u << 3;
inline constexpr std::uint32_t kDwgOptionSnmp = 1u << 4;
inline constexpr std::uint32_t kDwgOptionInheritMonitors = 1u << 7;
inline constexpr std::uint32_t kDwgOptionAudit = 1u << 12;
inline constexpr std::uint32_t kDwgOptionUserInformation = 1u << 13;
inline constexpr std::uint32_t kDwgOptionBInheritResponses = 1u << 7;

// Per-hour statistics of the members seen (100 bytes).
struct DomainStatistics {
  std::uint16_t hourlyMin[24];  // hour 0 first, over the whole history
  std::uint16_t hourlyMax[24];
  std::uint16_t todayMin;
  std::uint16_t todayMax;
};
static_assert(sizeof(DomainStatistics) == 100);

struct DomainWorkGroupImage {
  std::uint64_t locator;               // 0
  std::int16_t id;                     // 8: -1, -2 or positive
  std::uint16_t spreadMinutes;         // 10: audit spread, copied to new members
  std::uint32_t flags;                 // 12
  std::uint16_t auditInterval;         // 16: non-servers, hours
  std::uint16_t serverAuditInterval;   // 18: servers, hours
  std::uint16_t syncInterval;          // 20: directory synchronisation, hours
  std::uint16_t logins;                // 22: logins allowed for new users
  std::uint16_t scanInterval;          // 24: minutes; 0 = every cycle
  std::uint16_t obsoleteDays;          // 26: 0 = never
  std::uint32_t optionsA;              // 28
  std::uint32_t optionsB;              // 32
  std::uint32_t auditCount;            // 36
  std::uint32_t scanCount;             // 40
  std::uint32_t recordCount;           // 44
  std::uint32_t loginId;               // 48: default security login of members
  std::uint16_t auditSelection;        // 52: non-servers
  std::uint16_t notSettled54;          // 54: cleared by the upgrade
  std::uint16_t notSettled56;          // 56: cleared by the upgrade
  std::uint16_t serverAuditSelection;  // 58
  std::uint8_t notSettled60[28];       // 60
  std::int16_t monitorIds[kDomainIdCapacity];   // 88
  std::int16_t responseIds[kDomainIdCapacity];  // 120
  std::uint8_t notSettled152[4];       // 152
  char name[kDomainTextSize];          // 156: without the suffix, lower case
  char suffix[kDomainTextSize];        // 220: DNS or custom suffix
  std::uint16_t directoryComputers;    // 284
  std::uint16_t directoryUsers;        // 286
  TimeTag firstSeen;                   // 288
  std::uint32_t firstSeenHigh;         // 292: upper half of an older 8-byte date
  TimeTag lastSeen;                    // 296
  std::uint32_t lastSeenHigh;          // 300
  std::uint32_t secondsOnline;         // 304
  std::uint32_t secondsOffline;        // 308
  TimeTag lastSync;                    // 312
  DomainStatistics userStats;          // 316
  DomainStatistics computerStats;      // 416: computers and servers
  DomainStatistics networkStats;       // 516
  std::uint8_t notSettled616[144];     // 616
  std::uint32_t nextSlot;              // 760: chain slot; always 0 in an image
  std::uint8_t notSettled764[4];       // 764

  std::array<std::uint8_t, kDomainWorkGroupSize> ToBytes() const;
  // False (and `out` unchanged) unless exactly 768 bytes are given; the chain
  // slot is cleared.
  static bool FromBytes(std::span<const std::uint8_t> bytes, DomainWorkGroupImage& out);
};

static_assert(sizeof(DomainWorkGroupImage) == kDomainWorkGroupSize);
static_assert(std::is_trivially_copyable_v<DomainWorkGroupImage>);
static_assert(std::is_standard_layout_v<DomainWorkGroupImage>);
static_assert(offsetof(DomainWorkGroupImage, id) == 8);
static_assert(offsetof(DomainWorkGroupImage, spreadMinutes) == 10);
static_assert(offsetof(DomainWorkGroupImage, flags) == 12);
static_assert(offsetof(DomainWorkGroupImage, auditInterval) == 16);
static_assert(offsetof(DomainWorkGroupImage, serverAuditInterval) == 18);
static_assert(offsetof(DomainWorkGroupImage, syncInterval) == 20);
static_assert(offsetof(DomainWorkGroupImage, logins) == 22);
static_assert(offsetof(DomainWorkGroupImage, scanInterval) == 24);
static_assert(offsetof(DomainWorkGroupImage, obsoleteDays) == 26);
static_assert(offsetof(DomainWorkGroupImage, optionsA) == 28);
static_assert(offsetof(DomainWorkGroupImage, optionsB) == 32);
static_assert(offsetof(DomainWorkGroupImage, auditCount) == 36);
static_assert(offsetof(DomainWorkGroupImage, loginId) == 48);
static_assert(offsetof(DomainWorkGroupImage, auditSelection) == 52);
static_assert(offsetof(DomainWorkGroupImage, serverAuditSelection) == 58);
static_assert(offsetof(DomainWorkGroupImage, monitorIds) == 88);
static_assert(offsetof(DomainWorkGroupImage, responseIds) == 120);
static_assert(offsetof(DomainWorkGroupImage, name) == 156);
static_assert(offsetof(DomainWorkGroupImage, suffix) == 220);
static_assert(offsetof(DomainWorkGroupImage, directoryComputers) == 284);
static_assert(offsetof(DomainWorkGroupImage, firstSeen) == 288);
static_assert(offsetof(DomainWorkGroupImage, lastSeen) == 296);
static_assert(offsetof(DomainWorkGroupImage, secondsOnline) == 304);
static_assert(offsetof(DomainWorkGroupImage, lastSync) == 312);
static_assert(offsetof(DomainWorkGroupImage, userStats) == 316);
static_assert(offsetof(DomainWorkGroupImage, computerStats) == 416);
static_assert(offsetof(DomainWorkGroupImage, networkStats) == 516);
static_assert(offsetof(DomainWorkGroupImage, nextSlot) == 760);
static_assert(offsetof(DomainWorkGroupImage, locator) == 0);
static_assert(offsetof(DomainWorkGroupImage, scanCount) == 40);
static_assert(offsetof(DomainWorkGroupImage, recordCount) == 44);
static_assert(offsetof(DomainWorkGroupImage, notSettled54) == 54);
static_assert(offsetof(DomainWorkGroupImage, notSettled56) == 56);
static_assert(offsetof(DomainWorkGroupImage, notSettled60) == 60);
static_assert(offsetof(DomainWorkGroupImage, notSettled152) == 152);
static_assert(offsetof(DomainWorkGroupImage, directoryUsers) == 286);
static_assert(offsetof(DomainWorkGroupImage, firstSeenHigh) == 292);
static_assert(offsetof(DomainWorkGroupImage, lastSeenHigh) == 300);
static_assert(offsetof(DomainWorkGroupImage, secondsOffline) == 308);
static_assert(offsetof(DomainWorkGroupImage, notSettled616) == 616);
static_assert(offsetof(DomainWorkGroupImage, notSettled764) == 764);
static_assert(offsetof(DomainStatistics, hourlyMin) == 0);
static_assert(offsetof(DomainStatistics, hourlyMax) == 48);
static_assert(offsetof(DomainStatistics, todayMin) == 96);
static_assert(offsetof(DomainStatistics, todayMax) == 98);

class DomainWorkGroup : public DomainWorkGroupImage, public RecordChain<DomainWorkGroup> {
 public:
  // SetDefaults, then id -1.
  DomainWorkGroup();
  // The settings and id lists of `source` (or the defaults without one), then
  // the lower-cased name, locator 0, the id, first seen now (by `clock`) and
  // every count, date and statistics block 0.
  DomainWorkGroup(const std::string& name, std::int16_t id, const DomainWorkGroup* source,
                  const Clock& clock = SystemClock());
  // A record holding a stored image (the chain slot cleared).
  explicit DomainWorkGroup(const DomainWorkGroupImage& image);
  DomainWorkGroup(const DomainWorkGroup& other);
  DomainWorkGroup& operator=(const DomainWorkGroup& other);
  DomainWorkGroup& operator=(const DomainWorkGroupImage& image);

  DomainWorkGroupImage& Image() { return *this; }
  const DomainWorkGroupImage& Image() const { return *this; }

  DomainWorkGroup* Next() const { return NextRecord(); }
  // Destroys the records that were after this one.
  void SetNext(std::unique_ptr<DomainWorkGroup> next) { ExchangeNext(std::move(next)); }
  std::unique_ptr<DomainWorkGroup> DetachNext() { return DetachNextRecord(); }

  void SetDefaults();

  bool IsDefaultDomain() const { return id < 0; }
  bool IsUserDefined() const { return (flags & kDwgUserDefined) != 0; }
  bool IsDeleted() const { return (flags & kDwgDeleted) != 0; }

  // Names.
  std::string Name() const;
  std::string DnsSuffix() const;
  std::string CustomSuffix() const;
  std::string FullName() const;
  std::string AtFullName() const;
  void SetDnsSuffix(const std::string& text);
  void SetCustomSuffix(const std::string& text);
  void SetName(const std::string& text);
  // 1 when the text names this domain, else 0.
  int MatchName(const std::string& text) const;
  // MatchName, and on a match with a longer dotted text, SetName of it.
  int MatchAndLearnName(const std::string& text);

  // Kind and image.
  std::string KindText() const;
  int ImageIndex() const;

  // Id lists; true only when the list changed.
  bool AddMonitorId(std::int16_t id);
  bool RemoveMonitorId(std::int16_t id);
  bool AddResponseId(std::int16_t id);
  bool RemoveResponseId(std::int16_t id);
  // Append an inherited item per id of the list; answer the vector's size.
  std::size_t MonitorItems(std::vector<MonitorResponseItem>& items) const;
  std::size_t ResponseItems(std::vector<MonitorResponseItem>& items) const;

  // Life cycle.
  bool IsObsolete() const;
  bool IsObsoleteAt(DateTime now) const;
  bool CanMerge(const DomainWorkGroup& other) const;
  bool Merge(const DomainWorkGroup& other);
  // Records of databases older than format 3.6.
  void UpgradeRecord();
};

}  // namespace qv
