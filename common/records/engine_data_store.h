// EngineDataStore: the 1024-byte settings and counters block of a database.
//
// The block is the first part of the in-memory model and is stored byte for
// byte in the database header (at file offset 1280). The engine keeps its
// switches and counters in it; the console changes three byte ranges of it
// and sends each as a commit record ("_Engine", "_EngineC", "_EngineB").
// It is a plain little-endian image: zero-filled when constructed, copied
// whole, every field at a fixed offset (checked below). Fields marked
// "carried" have no reader in the console: it stores, copies and commits
// them unchanged.
//
// A block has no lock: one thread uses it at a time, like the model that
// holds it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "common/records/domain_work_group.h"

namespace qv {

static_assert(std::endian::native == std::endian::little, "the settings block is a little-endian image");

inline constexpr std::size_t kEngineDataStoreSize = 1024;
inline constexpr uint32_t kEngineSettingsVersion = 0x30008;  // format 3.8

// Engine option word (byte 8).
inline constexpr uint32_t kEngineOptionLimitToOwnDomain = 1u << 0;
inline constexpr uint32_t kEngineOptionWriteAccessDeny = 1u << 2;
inline constexpr uint32_t kEngineOptionUserDetectionFix = 1u << 3;
inline constexpr uint32_t kEngineOptionMultithreadedPreprocessing = 1u << 5;
inline constexpr uint32_t kEngineOptionMonitorUserSessions = 1u << 6;
inline constexpr uint32_t kEngineOptionPreferIPv4 = 1u << 7;
inline constexpr uint32_t kEngineOptionEventFile = 1u << 8;
inline constexpr uint32_t kEngineOptionServiceLog = 1u << 9;
inline constexpr uint32_t kEngineOptionTrendInformation = 1u << 10;
inline constexpr uint32_t kEngineOptionLogTimeStamps = 1u << 11;
inline constexpr uint32_t kEngineOptionNotifications = 1u << 12;
inline constexpr uint32_t kEngineOptionNoInstalledSoftware = 1u << 14;
inline constexpr uint32_t kEngineOptionPerNodeFolders = 1u << 15;
inline constexpr uint32_t kEngineOptionIgnoreGhostUsers = 1u << 16;
inline constexpr uint32_t kEngineOptionProbeAllDevices = 1u << 17;

// Discovery option word (byte 12): the sources a scan cycle reads.
inline constexpr uint32_t kDefaultDiscoveryOptions = 0xFFDF;
inline constexpr uint32_t kDiscoveryWindowsNetwork = 1u << 0;      // Windows network discovery
inline constexpr uint32_t kDiscoveryLanManager = 1u << 4;          // LAN manager detection
inline constexpr uint32_t kDiscoveryHostsFile = 1u << 5;           // the engine machine's hosts file
inline constexpr uint32_t kDiscoveryNetworkDeviceLists = 1u << 6;  // network device lists "qv2_net_*.txt"
inline constexpr uint32_t kDiscoveryComputerLists = 1u << 7;       // computer device lists "qv2_pc_*.txt"
inline constexpr uint32_t kDiscoveryAlwaysDetectHost = 1u << 8;    // queue the engine's own machine
inline constexpr uint32_t kDiscoveryDeviceLists = 1u << 9;         // XML device lists "*_QV.xml"

// Notification target words (bytes 52, 56, 60).
inline constexpr uint32_t kDefaultNotificationTargets = 0x3373;
inline constexpr uint32_t kTargetCreated = 1u << 0;
inline constexpr uint32_t kTargetInUse = 1u << 1;
inline constexpr uint32_t kTargetTaskDeadlines = 1u << 4;
inline constexpr uint32_t kTargetDevices = 1u << 5;
inline constexpr uint32_t kTargetUsers = 1u << 6;
inline constexpr uint32_t kTargetSystemOff = 1u << 7;
inline constexpr uint32_t kTargetOk = 1u << 8;
inline constexpr uint32_t kTargetDomains = 1u << 9;

// Restriction word (byte 48): features hidden from a console that may not commit.
inline constexpr uint32_t kRestrictDomainReport = 1u << 0;
inline constexpr uint32_t kRestrictDataAnalysis = 1u << 1;
inline constexpr uint32_t kRestrictNotes = 1u << 2;
inline constexpr uint32_t kRestrictServicePanel = 1u << 3;
inline constexpr uint32_t kRestrictAdvancedOptions = 1u << 7;
inline constexpr uint32_t kRestrictSecurityPage = 1u << 8;

// A byte range of the block that travels as one commit record.
struct EngineSection {
  std::string_view kind;  // the commit record's kind
  std::size_t offset;
  std::size_t size;
};
inline constexpr EngineSection kEngineSection{"_Engine", 8, 64};     // bytes 8-71
inline constexpr EngineSection kEngineSection3{"_EngineC", 76, 16};  // bytes 76-91
inline constexpr EngineSection kEngineSection2{"_EngineB", 222, 2};  // bytes 222-223

struct EngineDataStore {
  uint32_t blockMarker = 0;              // 0: 1 in a new block
  uint32_t settingsVersion = 0;          // 4: format version the block was brought up to
  uint32_t engineOptions = 0;            // 8: first byte of the engine section
  uint32_t discoveryOptions = 0;         // 12
  uint32_t probeTimeoutMs = 0;           // 16: ping and TCP probe time-out
  uint32_t workerThreadLimit = 0;        // 20: per-device workers at once
  uint32_t carried24 = 0;                // 24
  uint32_t idleMinutes = 0;              // 28: between scan cycles ("Engine_Sleep")
  int32_t defaultLoginId = 0;            // 32: the engine's default security login; 0 none
  uint32_t reserved36 = 0;               // 36
  uint8_t carried40 = 0;                 // 40
  uint8_t pingRetriesComputers = 0;      // 41
  uint8_t pingRetriesNetworkDevices = 0; // 42
  uint8_t logLevel = 0;                  // 43
  uint32_t accumulatedDowntime = 0;      // 44
  uint32_t restrictionWord = 0;          // 48
  uint32_t eventFileTargets = 0;         // 52
  uint32_t informationLogTargets = 0;    // 56
  uint32_t mailTargets = 0;              // 60
  uint32_t upgradeNotice = 0;            // 64: 0 none, 1 conversion, 2-9 upgrade; bit 31 logged
  uint32_t upgradeTimeTag = 0;           // 68: raw TimeTag; last byte of the engine section is 71
  uint32_t auditRecordCount = 0;         // 72
  uint8_t rediscoverMinutes = 0;         // 76: first byte of engine section 3; 0 off
  uint8_t section3Carried77 = 0;         // 77
  uint8_t section3Reserved78[2] = {};    // 78
  uint32_t section3Counter = 0;          // 80: carried
  uint8_t section3Reserved84[8] = {};    // 84; engine section 3 ends at 91
  int32_t highestRecordId = 0;           // 92: ids of nodes, domains and logins
  uint32_t eventsRecordSize = 0;         // 96
  uint32_t scanHistoryWords = 0;         // 100
  uint32_t trackingRecordCount = 0;      // 104
  uint32_t carried108 = 0;               // 108: engine counter
  uint32_t carried112 = 0;               // 112: engine counter
  uint32_t devicesScanned = 0;           // 116
  uint32_t scansPerformed = 0;           // 120
  uint16_t hostServerCode = 0;           // 124
  char hostName[32] = {};                // 126: at most 31 characters
  char engineDomain[64] = {};            // 158: at most 63 characters, compared lower-cased
  uint8_t section2Carried222 = 0;        // 222: first byte of engine section 2
  uint8_t reminderHourByte = 0;          // 223: bits 0-4 the hour of the reminder mails
  uint64_t eventsLocator = 0;            // 224: record locator of the events record
  uint64_t scanHistoryLocator = 0;       // 232: of the newest scan-history record
  double firstScan = 0.0;                // 240: date-time
  double lastScanEngine = 0.0;           // 248: date-time as the engine takes it
  double lastScan = 0.0;                 // 256: date-time as the console shows it
  uint32_t lastScanTimeTag = 0;          // 264
  uint32_t eventsScanTimeTag = 0;        // 268
  uint16_t highestMonitorId = 0;         // 272
  uint16_t highestResponseId = 0;        // 274
  uint32_t lastRuntimeSeconds = 0;       // 276
  uint8_t carried280[24] = {};           // 280: engine counters
  uint32_t monitorCount = 0;             // 304
  uint32_t activeMonitorCount = 0;       // 308
  uint32_t responseCount = 0;            // 312
  DomainStatistics userUtilisation = {};      // 316
  DomainStatistics computerUtilisation = {};  // 416: computers and servers
  DomainStatistics networkUtilisation = {};   // 516: network devices
  uint8_t reserved616[124] = {};         // 616
  uint32_t remindersSentDay = 0;         // 740: raw TimeTag (the day)
  uint32_t carried744 = 0;               // 744: reset by the engine each cycle
  uint8_t reserved748[276] = {};         // 748

  // Zero-filled.
  EngineDataStore() = default;

  // Writes the values of a new block: marker 1, version 3.8, the default
  // option, discovery and notification words, time-out 1000 ms, 4 workers,
  // one ping attempt each, log level 3, every restriction bit, rediscovery
  // every 60 minutes, 5 idle minutes. Other bytes are left as they are (a new
  // block is zero).
  void SetDefaults();

  // The bytes of a section of this block, and copying a section's bytes
  // (from a commit record's payload) over the same range. Apply answers false
  // and changes nothing when the payload is shorter than the section.
  std::span<const uint8_t> SectionBytes(const EngineSection& section) const;
  bool ApplySection(const EngineSection& section, std::span<const uint8_t> payload);

  // The hour (0-31, as stored; the settings window offers 0-23) at which
  // reminder mails are sent: bits 0-4 of byte 223.
  int ReminderHour() const { return reminderHourByte & 0x1F; }
  void SetReminderHour(int hour) {
    reminderHourByte = static_cast<uint8_t>((reminderHourByte & 0xE0) | (hour & 0x1F));
  }

  // The whole image, and one checked decode from stored bytes (false, with
  // the block unchanged, unless exactly kEngineDataStoreSize bytes are given).
  std::span<const uint8_t> Bytes() const;
  bool Decode(std::span<const uint8_t> bytes);
};

// Recomputes bit 1 of a notification target word: set when any of bits 4, 5,
// 6, 8 or 9 is set or bit 7 is clear, cleared otherwise.
uint32_t WithTargetInUseBit(uint32_t word);

static_assert(sizeof(EngineDataStore) == kEngineDataStoreSize);
static_assert(std::is_trivially_copyable_v<EngineDataStore>);
static_assert(std::is_standard_layout_v<EngineDataStore>);
static_assert(offsetof(EngineDataStore, blockMarker) == 0);
static_assert(offsetof(EngineDataStore, settingsVersion) == 4);
static_assert(offsetof(EngineDataStore, engineOptions) == 8);
static_assert(offsetof(EngineDataStore, discoveryOptions) == 12);
static_assert(offsetof(EngineDataStore, probeTimeoutMs) == 16);
static_assert(offsetof(EngineDataStore, workerThreadLimit) == 20);
static_assert(offsetof(EngineDataStore, carried24) == 24);
static_assert(offsetof(EngineDataStore, idleMinutes) == 28);
static_assert(offsetof(EngineDataStore, defaultLoginId) == 32);
static_assert(offsetof(EngineDataStore, reserved36) == 36);
static_assert(offsetof(EngineDataStore, carried40) == 40);
static_assert(offsetof(EngineDataStore, pingRetriesComputers) == 41);
static_assert(offsetof(EngineDataStore, pingRetriesNetworkDevices) == 42);
static_assert(offsetof(EngineDataStore, logLevel) == 43);
static_assert(offsetof(EngineDataStore, accumulatedDowntime) == 44);
static_assert(offsetof(EngineDataStore, restrictionWord) == 48);
static_assert(offsetof(EngineDataStore, eventFileTargets) == 52);
static_assert(offsetof(EngineDataStore, informationLogTargets) == 56);
static_assert(offsetof(EngineDataStore, mailTargets) == 60);
static_assert(offsetof(EngineDataStore, upgradeNotice) == 64);
static_assert(offsetof(EngineDataStore, upgradeTimeTag) == 68);
static_assert(offsetof(EngineDataStore, auditRecordCount) == 72);
static_assert(offsetof(EngineDataStore, rediscoverMinutes) == 76);
static_assert(offsetof(EngineDataStore, section3Carried77) == 77);
static_assert(offsetof(EngineDataStore, section3Reserved78) == 78);
static_assert(offsetof(EngineDataStore, section3Counter) == 80);
static_assert(offsetof(EngineDataStore, section3Reserved84) == 84);
static_assert(offsetof(EngineDataStore, highestRecordId) == 92);
static_assert(offsetof(EngineDataStore, eventsRecordSize) == 96);
static_assert(offsetof(EngineDataStore, scanHistoryWords) == 100);
static_assert(offsetof(EngineDataStore, trackingRecordCount) == 104);
static_assert(offsetof(EngineDataStore, carried108) == 108);
static_assert(offsetof(EngineDataStore, carried112) == 112);
static_assert(offsetof(EngineDataStore, devicesScanned) == 116);
static_assert(offsetof(EngineDataStore, scansPerformed) == 120);
static_assert(offsetof(EngineDataStore, hostServerCode) == 124);
static_assert(offsetof(EngineDataStore, hostName) == 126);
static_assert(offsetof(EngineDataStore, engineDomain) == 158);
static_assert(offsetof(EngineDataStore, section2Carried222) == 222);
static_assert(offsetof(EngineDataStore, reminderHourByte) == 223);
static_assert(offsetof(EngineDataStore, eventsLocator) == 224);
static_assert(offsetof(EngineDataStore, scanHistoryLocator) == 232);
static_assert(offsetof(EngineDataStore, firstScan) == 240);
static_assert(offsetof(EngineDataStore, lastScanEngine) == 248);
static_assert(offsetof(EngineDataStore, lastScan) == 256);
static_assert(offsetof(EngineDataStore, lastScanTimeTag) == 264);
static_assert(offsetof(EngineDataStore, eventsScanTimeTag) == 268);
static_assert(offsetof(EngineDataStore, highestMonitorId) == 272);
static_assert(offsetof(EngineDataStore, highestResponseId) == 274);
static_assert(offsetof(EngineDataStore, lastRuntimeSeconds) == 276);
static_assert(offsetof(EngineDataStore, carried280) == 280);
static_assert(offsetof(EngineDataStore, monitorCount) == 304);
static_assert(offsetof(EngineDataStore, activeMonitorCount) == 308);
static_assert(offsetof(EngineDataStore, responseCount) == 312);
static_assert(offsetof(EngineDataStore, userUtilisation) == 316);
static_assert(offsetof(EngineDataStore, computerUtilisation) == 416);
static_assert(offsetof(EngineDataStore, networkUtilisation) == 516);
static_assert(offsetof(EngineDataStore, reserved616) == 616);
static_assert(offsetof(EngineDataStore, remindersSentDay) == 740);
static_assert(offsetof(EngineDataStore, carried744) == 744);
static_assert(offsetof(EngineDataStore, reserved748) == 748);
static_assert(kEngineSection.offset + kEngineSection.size == offsetof(EngineDataStore, auditRecordCount));
static_assert(kEngineSection3.offset + kEngineSection3.size == offsetof(EngineDataStore, highestRecordId));
static_assert(kEngineSection2.offset + kEngineSection2.size == offsetof(EngineDataStore, eventsLocator));

}  // namespace qv
