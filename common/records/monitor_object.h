// MonitorObject: one monitor, the check that the engine runs on the devices
// and users it is assigned to (a TCP port or ping check, an SNMP or WMI query,
// a disk and memory threshold, a user login control, a TCP check over a range
// of IPv4 addresses) and the kind 191 of the notifications the system raises
// itself.
//
// The record is a fixed 1536-byte image (MonitorImage) stored whole in the
// database and sent whole in "Monitor" commit records; its last kilobyte is
// laid out per kind (the union of setups below). Monitors are chained in the
// model; the link lives beside the image and the image's next slot holds 0.
// A chain is owned by its first monitor.
//
// Not thread-safe: one thread at a time uses a monitor and its chain. The
// free functions are stateless.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/base/time_tag.h"
#include "common/records/record_chain.h"

namespace qv {

static_assert(std::endian::native == std::endian::little, "stored records are little-endian images");

inline constexpr std::size_t kMonitorRecordSize = 1536;
inline constexpr std::uint8_t kMonitorDefaultSeverity = 50;
inline constexpr int kMonitorImageIndex = 32;

// Kinds.
inline constexpr std::uint8_t kMonitorKindPort = 2;
inline constexpr std::uint8_t kMonitorKindSnmp = 3;
inline constexpr std::uint8_t kMonitorKindWmi = 4;
inline constexpr std::uint8_t kMonitorKindDiskMemory = 5;
inline constexpr std::uint8_t kMonitorKindUserLogin = 64;
inline constexpr std::uint8_t kMonitorKindNotification = 191;
inline constexpr std::uint8_t kMonitorKindIpRange = 192;
inline constexpr std::uint8_t kMonitorKindOldUserLogin = 193;  // older databases

// Option word (offset 20).
inline constexpr std::uint32_t kMonitorPaused = 1u << 0;
inline constexpr std::uint32_t kMonitorNoProcessResponses = 1u << 1;
inline constexpr std::uint32_t kMonitorEventWhenOffline = 1u << 2;
inline constexpr std::uint32_t kMonitorWriteEventLog = 1u << 3;
inline constexpr std::uint32_t kMonitorRaiseSeverity = 1u << 4;
inline constexpr std::uint32_t kMonitorNoMailResponses = 1u << 5;
inline constexpr std::uint32_t kMonitorNotifyWhenCleared = 1u << 6;
inline constexpr std::uint32_t kMonitorNotifyUser = 1u << 7;
inline constexpr std::uint32_t kMonitorValueLogging = 1u << 8;
inline constexpr std::uint32_t kMonitorAlsoOffline = 1u << 9;
inline constexpr std::uint32_t kMonitorWindowsOnly = 1u << 10;
inline constexpr std::uint32_t kMonitorUpgraded = 1u << 28;
inline constexpr std::uint32_t kMonitorClearedAtMount = 1u << 29;
inline constexpr std::uint32_t kMonitorTemplate = 1u << 30;
inline constexpr std::uint32_t kMonitorDeleted = 1u << 31;

// Value kinds and comparisons of SNMP and WMI monitors.
inline constexpr std::uint16_t kValueKindString = 1;
inline constexpr std::uint16_t kValueKindOldNumber = 2;
inline constexpr std::uint16_t kValueKindNumber = 3;
inline constexpr std::uint16_t kValueKindBoolean = 4;
inline constexpr std::uint16_t kValueKindDate = 5;

// Check setup bits of the disk and the memory check.
inline constexpr std::uint32_t kCheckEnabled = 1u << 0;
inline constexpr std::uint32_t kCheckAbsolute = 1u << 1;
inline constexpr std::uint32_t kCheckRelative = 1u << 2;

// Notification channel bits of a user login control.
inline constexpr std::uint16_t kChannelMessageService = 1u << 0;
inline constexpr std::uint16_t kChannelMail = 1u << 1;

inline constexpr int kMonitorPortSlots = 128;
inline constexpr int kMonitorRangeFlags = 256;
inline constexpr std::size_t kMonitorTextSize = 256;  // at most 255 bytes, zero-terminated

// Kinds 3 (SNMP) and 4 (WMI). Offsets in comments are record offsets.
struct MonitorQuerySetup {
  char location[kMonitorTextSize];      // 512: WMI namespace, SNMP object id
  char query[kMonitorTextSize];         // 768
  char expectedText[kMonitorTextSize];  // 1024: String value kind
  std::int32_t expectedBool;            // 1280: 1 true, 0 false
  std::uint8_t unsettled1284[4];
  double expectedNumber;  // 1288: Number, or the date-time of Date
  std::uint8_t unsettled1296[16];
  std::uint16_t valueKind;   // 1312
  std::uint16_t comparison;  // 1314
};

// Kind 64 (user login control).
struct MonitorUserSetup {
  char texts[3][kMonitorTextSize];  // 512, 768, 1024: carried with the monitor
  std::uint8_t unsettled1280[32];
  std::uint16_t mode;        // 1312: 0 over the user's allowed logins, 1 online, 2 over loginCount, 3 local user
  std::uint16_t loginCount;  // 1314: mode 2
  std::uint16_t channel;     // 1316
};

// Kind 5 (disk and memory). Relative levels: bits 16-31 the event percent,
// bits 0-15 the notification percent.
struct MonitorDiskMemorySetup {
  std::uint32_t diskSetup;     // 512
  std::uint32_t diskNotifyGb;  // 516
  std::uint32_t diskEventGb;   // 520
  std::uint32_t diskRelative;  // 524
  std::uint8_t unsettled528[20];
  std::uint32_t diskOptions;     // 548: carried whole
  std::uint32_t memorySetup;     // 552
  std::uint32_t memoryNotifyMb;  // 556
  std::uint32_t memoryEventMb;   // 560
  std::uint32_t memoryRelative;  // 564
};

// Kinds 2 (port) and 192 (IP range; the address part only for 192).
struct MonitorPortSetup {
  std::uint32_t firstAddress;                   // 512
  std::uint32_t lastAddress;                    // 516
  std::uint8_t rangeFlags[kMonitorRangeFlags];  // 520: bit 0 = the address first+i is excluded
  std::uint16_t ports[kMonitorPortSlots];       // 776: used ones first, then zeros
  std::uint8_t portOptions[kMonitorPortSlots];  // 1032: bit 0 = the port is checked
};

struct MonitorImage {
  std::uint64_t locator;       // 0: database locator; 0 = not stored
  std::uint8_t unsettled8[8];  // 8: kept by the receiver with the locator
  std::int16_t id;             // 16: -1 for a new monitor
  std::uint8_t unsettled18[2];
  std::uint32_t options;         // 20
  std::uint32_t loginId;         // 24: security login for SNMP and WMI; 0 = the target's own
  std::uint8_t severity;         // 28
  std::uint8_t allowedFailures;  // 29
  std::uint8_t unsettled30;
  std::uint8_t kind;       // 31
  std::uint16_t revision;  // 32: 0 = never saved
  std::uint8_t unsettled34[6];
  TimeTag created;                // 40
  TimeTag modified;               // 44
  char name[32];                  // 48
  std::uint32_t reserved80;       // 80
  std::uint8_t unsettled84[420];  // 84
  std::uint32_t next;             // 504: always 0, the link lives in MonitorObject
  std::uint8_t unsettled508[4];
  union {  // 512: by kind; bytes a kind does not use are 0
    MonitorQuerySetup query;
    MonitorUserSetup user;
    MonitorDiskMemorySetup diskMemory;
    MonitorPortSetup ports;
    std::uint8_t area[1024];
  };
};
static_assert(sizeof(MonitorImage) == kMonitorRecordSize);
static_assert(std::is_trivially_copyable_v<MonitorImage>);
static_assert(offsetof(MonitorImage, locator) == 0);
static_assert(offsetof(MonitorImage, unsettled8) == 8);
static_assert(offsetof(MonitorImage, id) == 16);
static_assert(offsetof(MonitorImage, options) == 20);
static_assert(offsetof(MonitorImage, loginId) == 24);
static_assert(offsetof(MonitorImage, severity) == 28);
static_assert(offsetof(MonitorImage, allowedFailures) == 29);
static_assert(offsetof(MonitorImage, kind) == 31);
static_assert(offsetof(MonitorImage, revision) == 32);
static_assert(offsetof(MonitorImage, created) == 40);
static_assert(offsetof(MonitorImage, modified) == 44);
static_assert(offsetof(MonitorImage, name) == 48);
static_assert(offsetof(MonitorImage, reserved80) == 80);
static_assert(offsetof(MonitorImage, next) == 504);
static_assert(offsetof(MonitorImage, unsettled18) == 18);
static_assert(offsetof(MonitorImage, unsettled30) == 30);
static_assert(offsetof(MonitorImage, unsettled34) == 34);
static_assert(offsetof(MonitorImage, unsettled84) == 84);
static_assert(offsetof(MonitorImage, unsettled508) == 508);
static_assert(offsetof(MonitorImage, query.unsettled1284) == 1284);
static_assert(offsetof(MonitorImage, query.unsettled1296) == 1296);
static_assert(offsetof(MonitorImage, user.texts) == 512);
static_assert(offsetof(MonitorImage, user.unsettled1280) == 1280);
static_assert(offsetof(MonitorImage, diskMemory.unsettled528) == 528);
static_assert(offsetof(MonitorImage, area) == 512);
static_assert(offsetof(MonitorImage, query.location) == 512);
static_assert(offsetof(MonitorImage, query.query) == 768);
static_assert(offsetof(MonitorImage, query.expectedText) == 1024);
static_assert(offsetof(MonitorImage, query.expectedBool) == 1280);
static_assert(offsetof(MonitorImage, query.expectedNumber) == 1288);
static_assert(offsetof(MonitorImage, query.valueKind) == 1312);
static_assert(offsetof(MonitorImage, query.comparison) == 1314);
static_assert(offsetof(MonitorImage, user.mode) == 1312);
static_assert(offsetof(MonitorImage, user.loginCount) == 1314);
static_assert(offsetof(MonitorImage, user.channel) == 1316);
static_assert(offsetof(MonitorImage, diskMemory.diskSetup) == 512);
static_assert(offsetof(MonitorImage, diskMemory.diskNotifyGb) == 516);
static_assert(offsetof(MonitorImage, diskMemory.diskEventGb) == 520);
static_assert(offsetof(MonitorImage, diskMemory.diskRelative) == 524);
static_assert(offsetof(MonitorImage, diskMemory.diskOptions) == 548);
static_assert(offsetof(MonitorImage, diskMemory.memorySetup) == 552);
static_assert(offsetof(MonitorImage, diskMemory.memoryNotifyMb) == 556);
static_assert(offsetof(MonitorImage, diskMemory.memoryEventMb) == 560);
static_assert(offsetof(MonitorImage, diskMemory.memoryRelative) == 564);
static_assert(offsetof(MonitorImage, ports.firstAddress) == 512);
static_assert(offsetof(MonitorImage, ports.lastAddress) == 516);
static_assert(offsetof(MonitorImage, ports.rangeFlags) == 520);
static_assert(offsetof(MonitorImage, ports.ports) == 776);
static_assert(offsetof(MonitorImage, ports.portOptions) == 1032);

// 2 "Port", 3 "SNMP", 4 "WMI", 5 "Disk and memory", 64 "User login control",
// 191 "Notification", 192 "IP Range", any other "Unknown".
std::string MonitorKindName(int kind);
// Whether a monitor of `kind` is kept (named above); a commit of any other
// kind is dropped where it is applied.
bool IsKnownMonitorKind(std::int64_t kind);

class MonitorObject : public RecordChain<MonitorObject> {
 public:
  MonitorObject();   // all 1536 bytes 0
  MonitorObject(const MonitorObject&) = delete;
  MonitorObject& operator=(const MonitorObject&) = delete;

  // A monitor read from its 1536 stored bytes; null when the size is wrong.
  // The stored next slot is never read.
  static std::unique_ptr<MonitorObject> FromBytes(std::span<const std::uint8_t> bytes);
  std::array<std::uint8_t, kMonitorRecordSize> ToBytes() const;

  MonitorImage& Image() { return image_; }
  const MonitorImage& Image() const { return image_; }
  std::int16_t Id() const { return image_.id; }
  std::uint8_t Kind() const { return image_.kind; }
  std::uint32_t Options() const { return image_.options; }
  bool HasOption(std::uint32_t bit) const { return (image_.options & bit) != 0; }

  MonitorObject* Next() { return NextRecord(); }
  const MonitorObject* Next() const { return NextRecord(); }
  std::unique_ptr<MonitorObject> SetNext(std::unique_ptr<MonitorObject> next);
  // The monitor of the chain, from this one on, with this id; null when none.
  MonitorObject* FindById(std::int16_t id);
  const MonitorObject* FindById(std::int16_t id) const;

  std::string GetName() const;
  void SetName(std::string_view name);  // at most 32 bytes

  // The texts of kinds 3, 4 and 64 (at most 255 bytes each).
  std::string Location() const;
  std::string QueryText() const;
  std::string ExpectedText() const;
  void SetLocation(std::string_view text);
  void SetQueryText(std::string_view text);
  void SetExpectedText(std::string_view text);

  // Port slot of kinds 2 and 192; false for a slot outside 0-127.
  bool SetPort(int slot, std::uint16_t port, bool checked);
  // Number of leading port option bytes with bit 0 set (at most 128).
  int CheckedPortCount() const;

  // "Port monitor", "SNMP monitor", ... "Unknown".
  std::string KindName() const;
  std::string KindHelpText() const;
  std::string ValueKindName() const;   // "String", "Number", "Boolean", "Date", "Unknown"
  std::string ComparisonName() const;  // "Equal to" ... "Below or equal", "Unknown"
  int ImageIndex() const { return kMonitorImageIndex; }

  // An HTML fragment that describes the setup, and the same as plain text.
  std::string Description() const;
  std::string DescriptionPlain() const;
  // The description as HTML for the lists' summary rows (Description is
  // already HTML with its texts escaped).
  std::string DescriptionHtml() const { return Description(); }

  // Whether the monitor is active and fits a target of this device type (or
  // the pseudo types 99 and 100 of IP-range targets). targetOffline: the
  // target's ping result is not online.
  bool AppliesToDeviceType(bool targetOffline, int type) const;

  // Converts a record of an older database once: kind 193 becomes 64, and
  // option bit 28 marks the record as converted.
  void UpgradeRecord();

 private:
  MonitorImage image_;
};

// Number of addresses of an IP-range monitor: last - first + 1, less the
// excluded addresses when lessExcluded. Only the flag bytes of addresses
// inside the range count; an inverted range has no addresses (0).
std::int64_t IPRangeSize(const MonitorObject& range, bool lessExcluded);

// The addresses of a range, from the first on, that anything expanding one
// takes (the engine's scan queue, the monitor list, a range test): never
// more than kRangeAddressLimit, none for an inverted range. Only the first
// kMonitorRangeFlags addresses have a flag byte; the others are never
// excluded.
inline constexpr std::int64_t kRangeAddressLimit = 65536;
struct RangeAddress {
  std::uint32_t address = 0;
  bool excluded = false;
};
std::vector<RangeAddress> RangeAddresses(const MonitorPortSetup& range);

}  // namespace qv
