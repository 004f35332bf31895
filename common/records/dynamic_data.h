// DynamicData: the 1024-byte record of one device or one user.
//
// The same bytes live in memory, in the database table of devices and users
// and in commit records, so DynamicDataImage is a fixed little-endian image
// whose every field has a fixed offset (docs/device_records.md). Two 64-byte
// parts of it, DynamicDataBasic (bytes 8-71) and DynamicDataPlus (bytes
// 72-135), are also saved alone as tracking-history entries. Fields marked
// "not settled" or "reserved" have no reader here; they are carried whole
// whenever a record is copied, merged or saved.
//
// DynamicData adds the record's behaviour and its chain link. The link slot
// of the image (bytes 1016-1019) is 4 bytes wide and cannot hold a pointer:
// it is always 0 in the image, and the link lives beside the image
// (RecordChain). Destroying a record destroys the records after it. Copying
// a DynamicData copies the image only; assignment keeps the target's link.
//
// A record has no lock: one thread uses it at a time.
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

#include "common/base/object_id.h"
#include "common/base/time_tag.h"
#include "common/records/record_chain.h"
#include "platform/date_time.h"

namespace qv {

static_assert(std::endian::native == std::endian::little, "record images are little-endian");

inline constexpr std::size_t kDynamicDataSize = 1024;
inline constexpr int kMonitorIdCapacity = 64;
inline constexpr int kResponseIdCapacity = 32;
inline constexpr std::size_t kDynamicDataNameSize = 128;        // bytes; at most 127 used
inline constexpr std::size_t kDynamicDataDescriptionUnits = 160;  // UTF-16 code units

// Flag word (offset 140).
inline constexpr std::uint32_t kDdIgnore = 1u << 0;
inline constexpr std::uint32_t kDdAutoDescription = 1u << 1;
inline constexpr std::uint32_t kDdScanWhenPingFails = 1u << 2;
inline constexpr std::uint32_t kDdUserInDirectory = 1u << 3;
inline constexpr std::uint32_t kDdUserLocalAccountInfo = 1u << 4;
inline constexpr std::uint32_t kDdUserPasswordChangeable = 1u << 5;
inline constexpr std::uint32_t kDdUserPasswordExpires = 1u << 6;
inline constexpr std::uint32_t kDdUserPasswordRequired = 1u << 7;
inline constexpr std::uint32_t kDdNotifyLocalUser = 1u << 8;
inline constexpr std::uint32_t kDdTaskMessage = 1u << 9;
inline constexpr std::uint32_t kDdObsoleteWhenNotInDirectory = 1u << 10;
inline constexpr std::uint32_t kDdTrackCpuLoad = 1u << 11;
inline constexpr std::uint32_t kDdInheritAudit = 1u << 16;
inline constexpr std::uint32_t kDdInheritMonitors = 1u << 17;
inline constexpr std::uint32_t kDdInheritResponses = 1u << 18;
inline constexpr std::uint32_t kDdNoAdapterLog = 1u << 20;
inline constexpr std::uint32_t kDdLockedToDomain = 1u << 21;
inline constexpr std::uint32_t kDdAdvancedAudit = 1u << 22;
inline constexpr std::uint32_t kDdSnmpWithoutLogin = 1u << 23;
inline constexpr std::uint32_t kDdAlwaysScan = 1u << 24;
inline constexpr std::uint32_t kDdFinishWhenOnline = 1u << 28;
inline constexpr std::uint32_t kDdAlwaysWmiLogin = 1u << 29;
inline constexpr std::uint32_t kDdAuditNextCycle = 1u << 30;
inline constexpr std::uint32_t kDdDeleted = 1u << 31;

// Option word A (offset 160) and B (offset 164).
inline constexpr std::uint32_t kDdOptionWmi = 1u << 0;
inline constexpr std::uint32_t kDdOptionDirectoryLookup = 1u << 3;
inline constexpr std::uint32_t kDdOptionSnmp = 1u << 4;
inline constexpr std::uint32_t kDdOptionConnectByName = 1u << 6;
inline constexpr std::uint32_t kDdOptionMonitors = 1u << 7;
inline constexpr std::uint32_t kDdOptionAudit = 1u << 12;
inline constexpr std::uint32_t kDdOptionServerInfo = 1u << 16;
inline constexpr std::uint32_t kDdOptionLocalAccounts = 1u << 13;
inline constexpr std::uint32_t kDdOptionBResponses = 1u << 7;
inline constexpr std::uint32_t kDdOptionBDeviceLogNotifications = 1u << 13;
inline constexpr std::uint32_t kDdOptionBGraphs = 1u << 14;
inline constexpr std::uint32_t kDdOptionBDeviceLog = 1u << 15;
inline constexpr std::uint32_t kDdDefaultOptionsA = 0xFFFFFFFFu;
inline constexpr std::uint32_t kDdDefaultOptionsB = 0xFFFF7FFFu;

// Audit selection bits (offset 174).
inline constexpr std::uint16_t kAuditBase = 1u << 0;
inline constexpr std::uint16_t kAuditServer = 1u << 1;
inline constexpr std::uint16_t kAuditNetworkAdapters = 1u << 2;
inline constexpr std::uint16_t kAuditNetworkShares = 1u << 3;
inline constexpr std::uint16_t kAuditProcesses = 1u << 4;
inline constexpr std::uint16_t kAuditServices = 1u << 5;
inline constexpr std::uint16_t kAuditHotfixes = 1u << 6;
inline constexpr std::uint16_t kAuditMultimedia = 1u << 7;
inline constexpr std::uint16_t kAuditSoftware = 1u << 8;

// Hardware and security bits (offsets 56 and 152).
inline constexpr std::uint32_t kHwVirtualMachine = 1u << 16;

// Server-type bits (offset 36) as the network browser reports them.
inline constexpr std::uint32_t kSvTypeSqlServer = 0x4;
inline constexpr std::uint32_t kSvTypeDomainController = 0x8;
inline constexpr std::uint32_t kSvTypeBackupController = 0x10;
inline constexpr std::uint32_t kSvTypeCluster = 0x01000000;
inline constexpr std::uint32_t kSvTypeTerminalServer = 0x02000000;
inline constexpr std::uint32_t kSvTypeVirtualServer = 0x04000000;

// Change requests (upper 16 bits of the word at offset 156).
inline constexpr std::uint16_t kChangeRequestDeviceType = 1;
inline constexpr std::uint16_t kChangeRequestWatchCode = 2;
inline constexpr std::uint16_t kChangeRequestDomain = 3;

// Status watch codes of devices (offset 52).
inline constexpr std::uint16_t kWatchNone = 0;
inline constexpr std::uint16_t kWatchOffline = 1;
inline constexpr std::uint16_t kWatchOnline = 2;
inline constexpr std::uint16_t kWatchUserLoggedOn = 3;

// Devaluation word (offset 924): bit 31 = percentage mode.
inline constexpr std::uint32_t kDevaluationPercentBit = 0x80000000u;

// Bytes 8-71: the basic state, saved whole as a tracking entry.
struct DynamicDataBasic {
  std::uint64_t trackingLocator;      // 8: latest saved entry (in an entry: the one before)
  std::uint64_t userTrackingLocator;  // 16: users: latest device entry naming the user
  TimeTag created;                    // 24: scan time at which the record was created
  TimeTag recorded;                   // 28: when this state was recorded
  std::uint8_t deviceType;            // 32: 0 = user record
  std::uint8_t openEvents;            // 33
  std::uint16_t domainId;             // 34: 0xFFFF = -1, 0xFFFE = -2; 0 invalid
  std::uint32_t serverTypes;          // 36: server-type bits of the network browser
  std::uint32_t recordId;             // 40: copy of the record id at 136
  std::uint32_t loggedOnUserId;       // 44: devices: the user logged on now
  std::uint16_t pingResult;           // 48
  std::uint16_t auditError;           // 50
  std::uint16_t watchCode;            // 52: devices: watch code; users: logins allowed
  std::uint16_t devicesUsed;          // 54: users: distinct devices used
  std::uint32_t hardwareBits;         // 56
  std::uint8_t cpuLoad;               // 60: bit 7 = stored, bits 0-6 percent
  std::uint8_t notSettled61[11];      // 61

  // All 64 bytes 0.
  DynamicDataBasic();

  bool IsOnline() const;
  // Negative: no value (0); 0 to 99: 0x80 + percent; 100 and above: 0x80 + 100.
  void SetCpuLoad(int percent);
  // 0 when not online; else bits 0-6 of a byte that is at most 100 or has bit 7.
  int CpuLoad() const;
};

// Bytes 80-127: the device identity block.
struct DeviceIdentity {
  ObjectId objectId;               // 80: MAC address or a number
  TimeTag recorded;                // 88
  std::uint32_t ipv4;              // 92: 0 = none
  std::uint32_t ipv6[3];           // 96: address words 0-2
  std::uint32_t memoryMb;          // 108
  std::uint16_t osVersion;         // 112: major 12-15, minor 4-11, service pack 0-3
  std::uint16_t osLanguage;        // 114
  std::int16_t suiteFlags;         // 116
  std::uint16_t osBuild;           // 118
  std::uint8_t productType;        // 120: the flags form passed to the OS name
  std::uint8_t logicalProcessors;  // 121
  std::uint8_t processors;         // 122
  std::uint8_t ieVersion;          // 123: high nibble major, low nibble minor
  std::uint32_t ipv6Word3;         // 124

  std::string OsName() const;
  std::string OsNameWithServicePack() const;
  int OsServicePack() const { return osVersion & 0xF; }
  int OsMajorVersion() const { return (osVersion >> 12) & 0xF; }
  int OsMinorVersion() const { return (osVersion >> 4) & 0xFF; }
  std::string InternetExplorerVersion() const;
  std::string IPv4Text() const;
  std::string IPv6Text() const;
  std::array<std::uint32_t, 4> IPv6Words() const { return {ipv6[0], ipv6[1], ipv6[2], ipv6Word3}; }
  // Stores the four address words of a valid IPv6 text; anything else
  // leaves them as they are.
  void SetIPv6Text(const std::string& text);
  // major << 12 | (minor * 16, kept to 12 bits) | the service pack's low 4 bits.
  void SetOsVersion(int major, int minor, int servicePack);
  // "major.minor...": major * 16 | (minor & 15); a missing part counts 0.
  void SetBrowserVersion(const std::string& text);
};

// Bytes 72-135: the identity state, saved whole as a tracking entry.
struct DynamicDataPlus {
  std::uint64_t trackingLocator;  // 72
  DeviceIdentity identity;        // 80-127
  std::uint16_t diskTotalGb;      // 128
  std::uint16_t diskCount;        // 130
  std::uint8_t notSettled132[4];  // 132

  // All 64 bytes 0.
  DynamicDataPlus();
};

// The whole 1024-byte image.
struct DynamicDataImage {
  std::uint64_t locator;         // 0: database locator, 0 = not stored
  DynamicDataBasic basic;        // 8-71
  DynamicDataPlus plus;          // 72-135
  std::uint32_t recordId;        // 136: 0 = not a valid record
  std::uint32_t flags;           // 140
  TimeTag taskDeadline;          // 144
  std::uint16_t obsoleteDays;    // 148: 0 = never
  std::uint16_t devicesInUse;    // 150: users: devices logged on to now
  std::uint32_t hardwareBitsAdd; // 152: ORed into the bits at 56 on each audit
  std::uint32_t changeRequest;   // 156
  std::uint32_t optionsA;        // 160
  std::uint32_t optionsB;        // 164
  std::uint32_t loginId;         // 168: security login for WMI and the audit
  std::uint16_t auditInterval;   // 172: hours
  std::uint16_t auditSelection;  // 174
  std::uint8_t auditSpread;      // 176: minutes
  std::uint8_t notificationCount;// 177
  std::uint8_t notSettled178;    // 178
  std::uint8_t maxDrive;         // 179: bits 0-6 drive number, bit 7 automatic
  char name[kDynamicDataNameSize];                    // 180
  char16_t description[kDynamicDataDescriptionUnits]; // 308: "head|description"
  std::int16_t monitorIds[kMonitorIdCapacity];        // 628
  std::int16_t responseIds[kResponseIdCapacity];      // 756
  std::uint32_t trackingCount;   // 820
  std::uint32_t auditCount;      // 824
  std::uint8_t notSettled828[4]; // 828
  std::uint64_t auditLocator;    // 832
  std::uint32_t auditLength;     // 840
  TimeTag lastAudit;             // 844
  std::uint32_t secondsOnline;   // 848
  std::uint32_t secondsOffline;  // 852
  TimeTag firstSeen;             // 856
  TimeTag lastSeen;              // 860
  TimeTag lastInDirectory;       // 864
  std::uint8_t reserved868[4];   // 868
  TimeTag unsettledTime872;      // 872: not settled; a merge keeps the later
  std::uint32_t taskUserId;      // 876
  std::uint32_t snmpLoginId;     // 880
  std::uint8_t notSettled884[24];// 884
  std::uint32_t memoryInUseMb;   // 908
  std::uint16_t diskInUseGb;     // 912
  std::uint16_t processorMhz;    // 914
  TimeTag purchaseDate;          // 916
  std::uint32_t purchaseValue;   // 920
  std::uint32_t devaluation;     // 924: bits 0-30 value, bit 31 percentage mode
  std::uint32_t ownerUserId;     // 928
  std::uint8_t notSettled932[4]; // 932
  std::uint8_t warrantyMonths;   // 936
  std::uint8_t notSettled937[3]; // 937
  char slaNumber[16];            // 940
  char customerNumber[16];       // 956
  TimeTag slaEnd;                // 972
  std::uint8_t notSettled976[40];// 976
  std::uint32_t nextSlot;        // 1016: chain slot; always 0 in an image
  std::uint8_t notSettled1020[4];// 1020

  // The image as stored (the chain slot written as 0).
  std::array<std::uint8_t, kDynamicDataSize> ToBytes() const;
  // Reads a stored image; false (and `out` unchanged) unless exactly 1024
  // bytes are given. The chain slot is cleared: it is never a pointer.
  static bool FromBytes(std::span<const std::uint8_t> bytes, DynamicDataImage& out);
};

static_assert(sizeof(DynamicDataBasic) == 64);
static_assert(sizeof(DeviceIdentity) == 48);
static_assert(sizeof(DynamicDataPlus) == 64);
static_assert(sizeof(DynamicDataImage) == kDynamicDataSize);
static_assert(std::is_trivially_copyable_v<DynamicDataImage>);
static_assert(std::is_standard_layout_v<DynamicDataImage>);
static_assert(offsetof(DynamicDataImage, basic) == 8);
static_assert(offsetof(DynamicDataImage, basic) + offsetof(DynamicDataBasic, deviceType) == 32);
static_assert(offsetof(DynamicDataImage, basic) + offsetof(DynamicDataBasic, domainId) == 34);
static_assert(offsetof(DynamicDataImage, basic) + offsetof(DynamicDataBasic, serverTypes) == 36);
static_assert(offsetof(DynamicDataImage, basic) + offsetof(DynamicDataBasic, loggedOnUserId) == 44);
static_assert(offsetof(DynamicDataImage, basic) + offsetof(DynamicDataBasic, pingResult) == 48);
static_assert(offsetof(DynamicDataImage, basic) + offsetof(DynamicDataBasic, watchCode) == 52);
static_assert(offsetof(DynamicDataImage, basic) + offsetof(DynamicDataBasic, hardwareBits) == 56);
static_assert(offsetof(DynamicDataImage, basic) + offsetof(DynamicDataBasic, cpuLoad) == 60);
static_assert(offsetof(DynamicDataImage, plus) == 72);
static_assert(offsetof(DynamicDataImage, plus) + offsetof(DynamicDataPlus, identity) == 80);
static_assert(offsetof(DynamicDataImage, plus) + offsetof(DynamicDataPlus, identity) +
                  offsetof(DeviceIdentity, ipv4) == 92);
static_assert(offsetof(DynamicDataImage, plus) + offsetof(DynamicDataPlus, identity) +
                  offsetof(DeviceIdentity, osVersion) == 112);
static_assert(offsetof(DynamicDataImage, plus) + offsetof(DynamicDataPlus, identity) +
                  offsetof(DeviceIdentity, productType) == 120);
static_assert(offsetof(DynamicDataImage, plus) + offsetof(DynamicDataPlus, identity) +
                  offsetof(DeviceIdentity, ipv6Word3) == 124);
static_assert(offsetof(DynamicDataImage, plus) + offsetof(DynamicDataPlus, diskTotalGb) == 128);
static_assert(offsetof(DynamicDataImage, recordId) == 136);
static_assert(offsetof(DynamicDataImage, flags) == 140);
static_assert(offsetof(DynamicDataImage, taskDeadline) == 144);
static_assert(offsetof(DynamicDataImage, obsoleteDays) == 148);
static_assert(offsetof(DynamicDataImage, devicesInUse) == 150);
static_assert(offsetof(DynamicDataImage, changeRequest) == 156);
static_assert(offsetof(DynamicDataImage, optionsA) == 160);
static_assert(offsetof(DynamicDataImage, optionsB) == 164);
static_assert(offsetof(DynamicDataImage, loginId) == 168);
static_assert(offsetof(DynamicDataImage, auditInterval) == 172);
static_assert(offsetof(DynamicDataImage, auditSelection) == 174);
static_assert(offsetof(DynamicDataImage, auditSpread) == 176);
static_assert(offsetof(DynamicDataImage, maxDrive) == 179);
static_assert(offsetof(DynamicDataImage, name) == 180);
static_assert(offsetof(DynamicDataImage, description) == 308);
static_assert(offsetof(DynamicDataImage, monitorIds) == 628);
static_assert(offsetof(DynamicDataImage, responseIds) == 756);
static_assert(offsetof(DynamicDataImage, trackingCount) == 820);
static_assert(offsetof(DynamicDataImage, auditCount) == 824);
static_assert(offsetof(DynamicDataImage, auditLocator) == 832);
static_assert(offsetof(DynamicDataImage, auditLength) == 840);
static_assert(offsetof(DynamicDataImage, lastAudit) == 844);
static_assert(offsetof(DynamicDataImage, firstSeen) == 856);
static_assert(offsetof(DynamicDataImage, lastSeen) == 860);
static_assert(offsetof(DynamicDataImage, lastInDirectory) == 864);
static_assert(offsetof(DynamicDataImage, unsettledTime872) == 872);
static_assert(offsetof(DynamicDataImage, taskUserId) == 876);
static_assert(offsetof(DynamicDataImage, snmpLoginId) == 880);
static_assert(offsetof(DynamicDataImage, memoryInUseMb) == 908);
static_assert(offsetof(DynamicDataImage, purchaseDate) == 916);
static_assert(offsetof(DynamicDataImage, purchaseValue) == 920);
static_assert(offsetof(DynamicDataImage, devaluation) == 924);
static_assert(offsetof(DynamicDataImage, ownerUserId) == 928);
static_assert(offsetof(DynamicDataImage, warrantyMonths) == 936);
static_assert(offsetof(DynamicDataImage, slaNumber) == 940);
static_assert(offsetof(DynamicDataImage, customerNumber) == 956);
static_assert(offsetof(DynamicDataImage, slaEnd) == 972);
static_assert(offsetof(DynamicDataImage, nextSlot) == 1016);
static_assert(offsetof(DynamicDataImage, locator) == 0);
static_assert(offsetof(DynamicDataImage, basic) + offsetof(DynamicDataBasic, trackingLocator) == 8);
static_assert(offsetof(DynamicDataImage, basic) + offsetof(DynamicDataBasic, userTrackingLocator) == 16);
static_assert(offsetof(DynamicDataImage, basic) + offsetof(DynamicDataBasic, created) == 24);
static_assert(offsetof(DynamicDataImage, basic) + offsetof(DynamicDataBasic, recorded) == 28);
static_assert(offsetof(DynamicDataImage, basic) + offsetof(DynamicDataBasic, openEvents) == 33);
static_assert(offsetof(DynamicDataImage, basic) + offsetof(DynamicDataBasic, recordId) == 40);
static_assert(offsetof(DynamicDataImage, basic) + offsetof(DynamicDataBasic, auditError) == 50);
static_assert(offsetof(DynamicDataImage, basic) + offsetof(DynamicDataBasic, devicesUsed) == 54);
static_assert(offsetof(DynamicDataImage, basic) + offsetof(DynamicDataBasic, notSettled61) == 61);
static_assert(offsetof(DynamicDataImage, plus) + offsetof(DynamicDataPlus, trackingLocator) == 72);
static_assert(offsetof(DynamicDataImage, plus) + offsetof(DynamicDataPlus, diskCount) == 130);
static_assert(offsetof(DynamicDataImage, plus) + offsetof(DynamicDataPlus, notSettled132) == 132);
static_assert(offsetof(DynamicDataImage, plus) + offsetof(DynamicDataPlus, identity) +
                  offsetof(DeviceIdentity, objectId) == 80);
static_assert(offsetof(DynamicDataImage, plus) + offsetof(DynamicDataPlus, identity) +
                  offsetof(DeviceIdentity, recorded) == 88);
static_assert(offsetof(DynamicDataImage, plus) + offsetof(DynamicDataPlus, identity) +
                  offsetof(DeviceIdentity, ipv6) == 96);
static_assert(offsetof(DynamicDataImage, plus) + offsetof(DynamicDataPlus, identity) +
                  offsetof(DeviceIdentity, memoryMb) == 108);
static_assert(offsetof(DynamicDataImage, plus) + offsetof(DynamicDataPlus, identity) +
                  offsetof(DeviceIdentity, osLanguage) == 114);
static_assert(offsetof(DynamicDataImage, plus) + offsetof(DynamicDataPlus, identity) +
                  offsetof(DeviceIdentity, suiteFlags) == 116);
static_assert(offsetof(DynamicDataImage, plus) + offsetof(DynamicDataPlus, identity) +
                  offsetof(DeviceIdentity, osBuild) == 118);
static_assert(offsetof(DynamicDataImage, plus) + offsetof(DynamicDataPlus, identity) +
                  offsetof(DeviceIdentity, logicalProcessors) == 121);
static_assert(offsetof(DynamicDataImage, plus) + offsetof(DynamicDataPlus, identity) +
                  offsetof(DeviceIdentity, processors) == 122);
static_assert(offsetof(DynamicDataImage, plus) + offsetof(DynamicDataPlus, identity) +
                  offsetof(DeviceIdentity, ieVersion) == 123);
static_assert(offsetof(DynamicDataImage, hardwareBitsAdd) == 152);
static_assert(offsetof(DynamicDataImage, notificationCount) == 177);
static_assert(offsetof(DynamicDataImage, notSettled178) == 178);
static_assert(offsetof(DynamicDataImage, notSettled828) == 828);
static_assert(offsetof(DynamicDataImage, secondsOnline) == 848);
static_assert(offsetof(DynamicDataImage, secondsOffline) == 852);
static_assert(offsetof(DynamicDataImage, reserved868) == 868);
static_assert(offsetof(DynamicDataImage, notSettled884) == 884);
static_assert(offsetof(DynamicDataImage, diskInUseGb) == 912);
static_assert(offsetof(DynamicDataImage, processorMhz) == 914);
static_assert(offsetof(DynamicDataImage, notSettled932) == 932);
static_assert(offsetof(DynamicDataImage, notSettled937) == 937);
static_assert(offsetof(DynamicDataImage, notSettled976) == 976);
static_assert(offsetof(DynamicDataImage, notSettled1020) == 1020);

class DomainWorkGroup;
class MonitorObject;

class DynamicData : public DynamicDataImage, public RecordChain<DynamicData> {
 public:
  // Both parts zeroed, then SetDefaults.
  DynamicData();
  // SetDefaults, first seen now, the type byte; server kinds get an audit
  // interval of 8 hours and the base and server audits, every other type but
  // the user the base audit.
  explicit DynamicData(std::uint8_t type);
  // A record holding a stored image (the chain slot cleared).
  explicit DynamicData(const DynamicDataImage& image);
  // Copies the image only; the copy is not chained.
  DynamicData(const DynamicData& other);
  // Copies the image only; this record keeps its chain link.
  DynamicData& operator=(const DynamicData& other);
  DynamicData& operator=(const DynamicDataImage& image);

  // Nodes live in a pool (record_pool.h): a mount reserves a segment's nodes
  // together, and the memory of a model that goes serves the next one.
  static void* operator new(std::size_t size);
  static void operator delete(void* node, std::size_t size) noexcept;
  // Makes room for `count` nodes that are about to be built, in one piece.
  static void ReserveNodes(std::size_t count);
  // The memory of `count` nodes taken from the pool under one lock, for a
  // thread that builds many nodes while other threads build theirs (a lock
  // a node would have them wait on each other). Make builds a node in the
  // next piece, by plain new once all are used; what was not built on goes
  // back to the pool with the batch. Used by one thread.
  class NodeBatch {
   public:
    explicit NodeBatch(std::size_t count);
    ~NodeBatch();
    NodeBatch(const NodeBatch&) = delete;
    NodeBatch& operator=(const NodeBatch&) = delete;
    std::unique_ptr<DynamicData> Make(const DynamicDataImage& image);

   private:
    std::vector<void*> memory_;
    std::size_t used_ = 0;
  };
  // Frees a whole chain as letting its first record go does (its nodes were
  // built by new, like every node), handing their memory back to the pool
  // many at a time.
  static void FreeChain(std::unique_ptr<DynamicData> chain) noexcept;

  DynamicDataImage& Image() { return *this; }
  const DynamicDataImage& Image() const { return *this; }

  // The chain: the record after this one, owned by this one.
  DynamicData* Next() const { return NextRecord(); }
  // Destroys the records that were after this one.
  void SetNext(std::unique_ptr<DynamicData> next) { ExchangeNext(std::move(next)); }
  std::unique_ptr<DynamicData> DetachNext() { return DetachNextRecord(); }

  // All 1024 bytes 0, then the default flags, options, audit interval 24 and
  // an audit spread of 30 minutes.
  void SetDefaults();

  // Id lists; Add and Remove answer true only when the list changed.
  bool AddMonitorId(std::int16_t id);
  bool RemoveMonitorId(std::int16_t id);
  bool HasMonitorId(std::int16_t id) const;
  bool AddResponseId(std::int16_t id);
  bool RemoveResponseId(std::int16_t id);
  bool HasResponseId(std::int16_t id) const;

  bool IsUser() const { return basic.deviceType == 0; }
  bool IsOnline() const { return basic.IsOnline(); }
  bool IsDeleted() const { return (flags & kDdDeleted) != 0; }
  // Whether the model takes the record at mount: not deleted, domain id not 0.
  bool IsLoadable() const { return !IsDeleted() && basic.domainId != 0; }

  // Texts.
  std::string Name() const;
  void SetName(const std::string& text);
  std::string Description() const;
  std::string DescriptionHead() const;
  void SetDescription(const std::string& text);
  // Option bit 0: users show "full name (name)"; bit 1: "name (head)".
  std::u16string DisplayName(int options) const;
  std::string TypeName() const;
  std::string RoleText() const;
  std::string AuditSelectionText() const;
  static std::string AuditErrorText(int code);
  std::string StatusText() const;
  std::string ObsoleteDateText() const;
  std::string NotificationCountText() const;
  std::string EventCountText() const;
  std::string OsName(bool withServicePack) const;
  std::string ConnectTarget(bool forceAddress) const;
  // Whether a scan logs in over WMI: not without option bit 0 or for a user;
  // always with flag bit 29 and for types 1-9 and 20-28; for a network
  // device (10) at most once in 10 days (the try date, the TimeTag at 872,
  // is set to `now` when it answers yes); never for other types.
  bool WantsWmiLogin(DateTime now);
  // The login of the SNMP community: 0 when flag bit 23 hands it to the
  // domain, else the SNMP login id, or the general login id when that is 0.
  std::uint32_t SnmpLoginId() const;
  std::string SlaNumber() const;
  void SetSlaNumber(const std::string& text);
  std::string CustomerNumber() const;
  void SetCustomerNumber(const std::string& text);

  // Tests and counts.
  bool HasRemoteDesktop() const;
  bool IsObsolete() const;
  bool DeadlinePassed() const;
  bool IsStatusAlert() const;
  int ImageIndex(bool plain) const;
  // The same against a given "now" (the local date-time), for callers that
  // compute many images at one moment.
  int ImageIndexAt(bool plain, DateTime now) const;
  int StatusImageIndex() const;
  // Own monitor ids, plus the domain's ids that name a monitor of the chain
  // applying to this record's type when the record inherits them.
  int MonitorCount(const DomainWorkGroup* domain, const MonitorObject* monitors) const;
  int ResponseCount(const DomainWorkGroup* domain) const;

  // Highest drive.
  void SetMaxDriveAuto(bool automatic);
  void SetMaxDrive(int number);

  // Asset values.
  void SetWarrantyMonths(int months);
  void SetDevaluationAmount(std::uint32_t value);
  void SetDevaluationPercent(std::uint32_t value);
  void SetDevaluationMode(bool percent);
  std::uint32_t DevaluationPercent() const;
  std::uint32_t DevaluationAmount() const;
  DateTime WarrantyEndDate() const;
  bool UnderWarranty() const;
  bool SlaActive() const;
  double CurrentValue() const;
  double NetPresentValue(double ratePercent, double years) const;
  // The same, against a given "now" (the local date-time); for callers and
  // tests that fix the moment.
  bool UnderWarrantyAt(DateTime now) const;
  bool SlaActiveAt(DateTime now) const;
  double CurrentValueAt(DateTime now) const;
  bool IsObsoleteAt(DateTime now) const;
  // Whether the record can be obsolete at all (offline, with a limit and a
  // last sighting).
  bool MayBeObsolete() const;
  bool DeadlinePassedAt(DateTime now) const;

  // Merging and upgrading.
  bool CanMerge(const DynamicData& other) const;
  bool Merge(const DynamicData& other, std::uint32_t& firstId, std::uint32_t& secondId);
  // User records of databases older than format 3.5: the old 32-bit count at
  // 144 moves, cut to 16 bits, to 150 (a count above 0 marks the user online)
  // and 144, now the task deadline, becomes 0.
  void UpgradeRecord();
  // User records of databases older than format 3.6: the flag word passes
  // through UpgradeDeviceFlagWord and the bits it answers become the audit
  // selection.
  void UpgradeUserFlagWord();
};

}  // namespace qv
