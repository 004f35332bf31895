#include "common/records/audit_item_list.h"

#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <string>

namespace qv {

static_assert(std::endian::native == std::endian::little, "node images are copied as little-endian bytes");

namespace {

using Kind = AuditImageField::Kind;

#define QV_NUM(T, member, offset, width) \
  AuditImageField { offset, width, Kind::kNumber, static_cast<uint16_t>(offsetof(T, member)), 0, #member }
#define QV_TEXT(T, member, offset, tag) \
  AuditImageField { offset, 4, Kind::kText, static_cast<uint16_t>(offsetof(T, member)), tag, #member }
#define QV_LINK(T, offset) \
  AuditImageField { offset, 4, Kind::kLink, static_cast<uint16_t>(offsetof(T, next)), 0, "next" }

constexpr AuditImageField kCacheFields[] = {
    QV_NUM(PK_WMI_CacheData, associativity, 0, 2), QV_NUM(PK_WMI_CacheData, cacheType, 2, 2),
    QV_NUM(PK_WMI_CacheData, installedSize, 4, 2), QV_NUM(PK_WMI_CacheData, level, 6, 2),
    QV_NUM(PK_WMI_CacheData, writePolicy, 8, 2),   QV_NUM(PK_WMI_CacheData, reserved10, 10, 2),
    QV_LINK(PK_WMI_CacheData, 12)};
constexpr uint32_t kCacheTexts[] = {0};

constexpr AuditImageField kHardwareFields[] = {
    QV_TEXT(PK_WMI_Hardware, name, 0, 24),     QV_TEXT(PK_WMI_Hardware, manufacturer, 4, 23),
    QV_TEXT(PK_WMI_Hardware, service, 8, 22),  QV_TEXT(PK_WMI_Hardware, pnpDeviceId, 12, 21),
    QV_NUM(PK_WMI_Hardware, bus, 16, 4),       QV_LINK(PK_WMI_Hardware, 20)};
constexpr uint32_t kHardwareTexts[] = {24, 23, 22, 21};

constexpr AuditImageField kSlotFields[] = {
    QV_NUM(PK_WMI_SystemSlots, currentUsage, 0, 2),      QV_NUM(PK_WMI_SystemSlots, maxDataWidth, 2, 2),
    QV_TEXT(PK_WMI_SystemSlots, slotDesignation, 4, 26), QV_NUM(PK_WMI_SystemSlots, supportsHotPlug, 8, 2),
    QV_NUM(PK_WMI_SystemSlots, reserved10, 10, 2),       QV_LINK(PK_WMI_SystemSlots, 12)};
constexpr uint32_t kSlotTexts[] = {26};

constexpr AuditImageField kAdapterFields[] = {
    QV_TEXT(PK_WMI_NetworkAdapter, description, 0, 171),  QV_TEXT(PK_WMI_NetworkAdapter, addresses, 4, 172),
    QV_TEXT(PK_WMI_NetworkAdapter, connectionId, 8, 173), QV_NUM(PK_WMI_NetworkAdapter, connectionStatus, 12, 2),
    QV_NUM(PK_WMI_NetworkAdapter, reserved14, 14, 2),     QV_NUM(PK_WMI_NetworkAdapter, speed, 16, 4),
    QV_NUM(PK_WMI_NetworkAdapter, reserved20, 20, 4),     QV_NUM(PK_WMI_NetworkAdapter, macAddress, 24, 8),
    QV_NUM(PK_WMI_NetworkAdapter, adapterType, 32, 2),    QV_NUM(PK_WMI_NetworkAdapter, dhcpEnabled, 34, 2),
    QV_LINK(PK_WMI_NetworkAdapter, 36)};
constexpr uint32_t kAdapterTexts[] = {171, 172, 173};

constexpr AuditImageField kPrinterFields[] = {
    QV_NUM(PK_WMI_Printers, capabilities, 0, 4),          QV_TEXT(PK_WMI_Printers, comment, 4, 0),
    QV_NUM(PK_WMI_Printers, isDefault, 8, 2),             QV_NUM(PK_WMI_Printers, reserved10, 10, 2),
    QV_NUM(PK_WMI_Printers, horizontalResolution, 12, 4), QV_TEXT(PK_WMI_Printers, name, 16, 38),
    QV_TEXT(PK_WMI_Printers, portName, 20, 37),           QV_NUM(PK_WMI_Printers, printerStatus, 24, 2),
    QV_NUM(PK_WMI_Printers, reserved26, 26, 2),           QV_TEXT(PK_WMI_Printers, printProcessor, 28, 36),
    QV_NUM(PK_WMI_Printers, verticalResolution, 32, 4),   QV_LINK(PK_WMI_Printers, 36)};
constexpr uint32_t kPrinterTexts[] = {38, 37, 36};

constexpr AuditImageField kShareFields[] = {
    QV_TEXT(PK_WMI_Shares, name, 0, 41), QV_TEXT(PK_WMI_Shares, path, 4, 42), QV_NUM(PK_WMI_Shares, type, 8, 4),
    QV_LINK(PK_WMI_Shares, 12)};
constexpr uint32_t kShareTexts[] = {42, 41};

constexpr AuditImageField kDiskFields[] = {
    QV_NUM(PK_WMI_HDData, bytesPerSector, 0, 2),    QV_NUM(PK_WMI_HDData, reserved2, 2, 2),
    QV_NUM(PK_WMI_HDData, interfaceBus, 4, 4),      QV_NUM(PK_WMI_HDData, mediaLoaded, 8, 2),
    QV_NUM(PK_WMI_HDData, mediaKind, 10, 2),        QV_TEXT(PK_WMI_HDData, model, 12, 47),
    QV_TEXT(PK_WMI_HDData, name, 16, 46),           QV_NUM(PK_WMI_HDData, partitions, 20, 2),
    QV_NUM(PK_WMI_HDData, sectorsPerTrack, 22, 2),  QV_NUM(PK_WMI_HDData, size, 24, 8),
    QV_NUM(PK_WMI_HDData, totalCylinders, 32, 2),   QV_NUM(PK_WMI_HDData, totalHeads, 34, 2),
    QV_NUM(PK_WMI_HDData, reserved36, 36, 4),       QV_NUM(PK_WMI_HDData, totalSectors, 40, 8),
    QV_NUM(PK_WMI_HDData, totalTracks, 48, 8),      QV_NUM(PK_WMI_HDData, tracksPerCylinder, 56, 2),
    QV_NUM(PK_WMI_HDData, reserved58, 58, 2),       QV_LINK(PK_WMI_HDData, 60)};
constexpr uint32_t kDiskTexts[] = {47, 46};

constexpr AuditImageField kMemoryFields[] = {
    QV_NUM(PK_WMI_MemoryBlocks, capacity, 0, 4), QV_NUM(PK_WMI_MemoryBlocks, formFactor, 4, 2),
    QV_NUM(PK_WMI_MemoryBlocks, reserved6, 6, 2), QV_LINK(PK_WMI_MemoryBlocks, 8)};
constexpr uint32_t kMemoryTexts[] = {0};

constexpr AuditImageField kCpuFields[] = {
    QV_NUM(PK_WMI_CPU, addressWidth, 0, 2),      QV_NUM(PK_WMI_CPU, reserved2, 2, 2),
    QV_NUM(PK_WMI_CPU, currentClockSpeed, 4, 4), QV_NUM(PK_WMI_CPU, currentVoltage, 8, 2),
    QV_NUM(PK_WMI_CPU, dataWidth, 10, 2),        QV_NUM(PK_WMI_CPU, extClock, 12, 2),
    QV_NUM(PK_WMI_CPU, loadPercentage, 14, 2),   QV_TEXT(PK_WMI_CPU, manufacturer, 16, 57),
    QV_NUM(PK_WMI_CPU, maxClockSpeed, 20, 2),    QV_NUM(PK_WMI_CPU, reserved22, 22, 2),
    QV_TEXT(PK_WMI_CPU, name, 24, 56),           QV_NUM(PK_WMI_CPU, stepping, 28, 2),
    QV_NUM(PK_WMI_CPU, upgradeMethod, 30, 2),    QV_LINK(PK_WMI_CPU, 32)};
constexpr uint32_t kCpuTexts[] = {57, 56};

constexpr AuditImageField kLogicalDiskFields[] = {
    QV_TEXT(PK_WMI_LogicalDisks, caption, 0, 63),        QV_NUM(PK_WMI_LogicalDisks, compressed, 4, 2),
    QV_NUM(PK_WMI_LogicalDisks, reserved6, 6, 2),        QV_NUM(PK_WMI_LogicalDisks, driveType, 8, 4),
    QV_TEXT(PK_WMI_LogicalDisks, fileSystem, 12, 62),    QV_NUM(PK_WMI_LogicalDisks, freeSpace, 16, 8),
    QV_NUM(PK_WMI_LogicalDisks, mediaType, 24, 4),       QV_NUM(PK_WMI_LogicalDisks, quotasDisabled, 28, 2),
    QV_NUM(PK_WMI_LogicalDisks, reserved30, 30, 2),      QV_NUM(PK_WMI_LogicalDisks, size, 32, 8),
    QV_NUM(PK_WMI_LogicalDisks, supportsDiskQuotas, 40, 2), QV_NUM(PK_WMI_LogicalDisks, volumeDirty, 42, 2),
    QV_TEXT(PK_WMI_LogicalDisks, volumeName, 44, 61),    QV_LINK(PK_WMI_LogicalDisks, 48),
    QV_NUM(PK_WMI_LogicalDisks, reserved52, 52, 4)};
constexpr uint32_t kLogicalDiskTexts[] = {63, 62, 61};

constexpr AuditImageField kProcessFields[] = {
    QV_TEXT(PK_WMI_Process, caption, 0, 163),       QV_TEXT(PK_WMI_Process, executablePath, 4, 162),
    QV_TEXT(PK_WMI_Process, commandLine, 8, 161),   QV_NUM(PK_WMI_Process, priority, 12, 1),
    QV_NUM(PK_WMI_Process, reserved13, 13, 3),      QV_NUM(PK_WMI_Process, processorSeconds, 16, 4),
    QV_NUM(PK_WMI_Process, workingSetKB, 20, 4),    QV_LINK(PK_WMI_Process, 24)};
constexpr uint32_t kProcessTexts[] = {163, 162, 161};

constexpr AuditImageField kServiceFields[] = {
    QV_NUM(PK_WMI_Services, acceptPause, 0, 2),     QV_NUM(PK_WMI_Services, acceptStop, 2, 2),
    QV_TEXT(PK_WMI_Services, caption, 4, 104),      QV_NUM(PK_WMI_Services, isDriver, 8, 2),
    QV_NUM(PK_WMI_Services, reserved10, 10, 2),     QV_TEXT(PK_WMI_Services, description, 12, 103),
    QV_TEXT(PK_WMI_Services, displayName, 16, 102), QV_NUM(PK_WMI_Services, errorControl, 20, 2),
    QV_NUM(PK_WMI_Services, started, 22, 2),        QV_NUM(PK_WMI_Services, startMode, 24, 2),
    QV_NUM(PK_WMI_Services, reserved26, 26, 2),     QV_TEXT(PK_WMI_Services, startName, 28, 101),
    QV_LINK(PK_WMI_Services, 32)};
constexpr uint32_t kServiceTexts[] = {104, 103, 102, 101};

constexpr AuditImageField kHotFixFields[] = {
    QV_TEXT(PK_WMI_QFE, description, 0, 113), QV_TEXT(PK_WMI_QFE, fixComments, 4, 114),
    QV_TEXT(PK_WMI_QFE, hotFixId, 8, 112),    QV_TEXT(PK_WMI_QFE, installDate, 12, 115),
    QV_TEXT(PK_WMI_QFE, servicePackInEffect, 16, 111), QV_LINK(PK_WMI_QFE, 20)};
constexpr uint32_t kHotFixTexts[] = {115, 114, 113, 112, 111};

constexpr AuditImageField kSoftwareFields[] = {
    QV_TEXT(PK_WMI_Software, description, 0, 123), QV_TEXT(PK_WMI_Software, installDate, 4, 124),
    QV_TEXT(PK_WMI_Software, vendor, 8, 122),      QV_TEXT(PK_WMI_Software, version, 12, 121),
    QV_LINK(PK_WMI_Software, 16)};
constexpr uint32_t kSoftwareTexts[] = {124, 123, 122, 121};

constexpr AuditImageField kVideoFields[] = {
    QV_TEXT(PK_WMI_Video, adapterDacType, 0, 133),             QV_NUM(PK_WMI_Video, adapterRam, 4, 4),
    QV_TEXT(PK_WMI_Video, caption, 8, 132),                    QV_NUM(PK_WMI_Video, currentBitsPerPixel, 12, 2),
    QV_NUM(PK_WMI_Video, reserved14, 14, 2),                   QV_NUM(PK_WMI_Video, currentHorizontalResolution, 16, 4),
    QV_NUM(PK_WMI_Video, reserved20, 20, 4),                   QV_NUM(PK_WMI_Video, currentNumberOfColors, 24, 8),
    QV_NUM(PK_WMI_Video, currentRefreshRate, 32, 2),           QV_NUM(PK_WMI_Video, reserved34, 34, 2),
    QV_NUM(PK_WMI_Video, currentVerticalResolution, 36, 4),    QV_NUM(PK_WMI_Video, driverDate, 40, 4),
    QV_TEXT(PK_WMI_Video, driverVersion, 44, 131),             QV_NUM(PK_WMI_Video, maxRefreshRate, 48, 2),
    QV_NUM(PK_WMI_Video, minRefreshRate, 50, 2),               QV_LINK(PK_WMI_Video, 52)};
constexpr uint32_t kVideoTexts[] = {133, 132, 131};

constexpr AuditImageField kSoundFields[] = {
    QV_TEXT(PK_WMI_Sound, caption, 0, 141), QV_NUM(PK_WMI_Sound, bus, 4, 4), QV_LINK(PK_WMI_Sound, 8)};
constexpr uint32_t kSoundTexts[] = {141};

constexpr AuditImageField kMonitorFields[] = {
    QV_TEXT(PK_WMI_Monitor, monitorManufacturer, 0, 151), QV_TEXT(PK_WMI_Monitor, name, 4, 152),
    QV_NUM(PK_WMI_Monitor, pixelsPerXLogicalInch, 8, 2),  QV_NUM(PK_WMI_Monitor, pixelsPerYLogicalInch, 10, 2),
    QV_NUM(PK_WMI_Monitor, screenHeight, 12, 2),          QV_NUM(PK_WMI_Monitor, screenWidth, 14, 2),
    QV_LINK(PK_WMI_Monitor, 16)};
constexpr uint32_t kMonitorTexts[] = {152, 151};

constexpr AuditImageField kKeyboardFields[] = {
    QV_TEXT(PK_WMI_Keyboard, caption, 0, 202), QV_TEXT(PK_WMI_Keyboard, description, 4, 201),
    QV_NUM(PK_WMI_Keyboard, bus, 8, 4),        QV_NUM(PK_WMI_Keyboard, layout, 12, 4),
    QV_LINK(PK_WMI_Keyboard, 16)};
constexpr uint32_t kKeyboardTexts[] = {202, 201};

constexpr AuditImageField kPointingFields[] = {
    QV_TEXT(PK_WMI_PointingDevice, caption, 0, 212), QV_TEXT(PK_WMI_PointingDevice, manufacturer, 4, 211),
    QV_NUM(PK_WMI_PointingDevice, bus, 8, 4), QV_LINK(PK_WMI_PointingDevice, 12)};
constexpr uint32_t kPointingTexts[] = {212, 211};

constexpr AuditImageField kPortFields[] = {
    QV_NUM(PK_WMI_PortConnector, portType, 0, 2), QV_NUM(PK_WMI_PortConnector, count, 2, 2),
    QV_LINK(PK_WMI_PortConnector, 4)};
constexpr uint32_t kPortTexts[] = {0};

constexpr AuditImageField kEnvironmentFields[] = {
    QV_TEXT(PK_WMI_Environment, name, 0, 181), QV_TEXT(PK_WMI_Environment, variableValue, 4, 182),
    QV_LINK(PK_WMI_Environment, 8)};
constexpr uint32_t kEnvironmentTexts[] = {181, 182};

#undef QV_NUM
#undef QV_TEXT
#undef QV_LINK

template <typename Node>
void* MakeNode() {
  return new Node();
}
template <typename Node>
void DestroyNode(void* node) {
  delete static_cast<Node*>(node);
}

// A text-order list of {0} stands for "no texts".
template <size_t N>
constexpr std::span<const uint32_t> Texts(const uint32_t (&tags)[N]) {
  return tags[0] == 0 ? std::span<const uint32_t>() : std::span<const uint32_t>(tags, N);
}

#define QV_IMAGE(T, tag, size, list, fields, texts) \
  AuditNodeImage { #T, tag, size, offsetof(PK_WMI_Common, list), fields, Texts(texts), &MakeNode<T>, &DestroyNode<T> }

const AuditNodeImage kImages[] = {
    QV_IMAGE(PK_WMI_CacheData, 10, 16, cacheList, kCacheFields, kCacheTexts),
    QV_IMAGE(PK_WMI_Hardware, 20, 24, hardware, kHardwareFields, kHardwareTexts),
    QV_IMAGE(PK_WMI_SystemSlots, 25, 16, systemSlots, kSlotFields, kSlotTexts),
    QV_IMAGE(PK_WMI_NetworkAdapter, 170, 40, networkAdapters, kAdapterFields, kAdapterTexts),
    QV_IMAGE(PK_WMI_Printers, 35, 40, printers, kPrinterFields, kPrinterTexts),
    QV_IMAGE(PK_WMI_Shares, 40, 16, shares, kShareFields, kShareTexts),
    QV_IMAGE(PK_WMI_HDData, 45, 64, diskDrives, kDiskFields, kDiskTexts),
    QV_IMAGE(PK_WMI_MemoryBlocks, 50, 12, memoryBlocks, kMemoryFields, kMemoryTexts),
    QV_IMAGE(PK_WMI_CPU, 55, 36, processors, kCpuFields, kCpuTexts),
    QV_IMAGE(PK_WMI_LogicalDisks, 60, 56, logicalDisks, kLogicalDiskFields, kLogicalDiskTexts),
    QV_IMAGE(PK_WMI_Process, 160, 28, processes, kProcessFields, kProcessTexts),
    QV_IMAGE(PK_WMI_Services, 100, 36, services, kServiceFields, kServiceTexts),
    QV_IMAGE(PK_WMI_QFE, 110, 24, hotFixes, kHotFixFields, kHotFixTexts),
    QV_IMAGE(PK_WMI_Software, 120, 20, software, kSoftwareFields, kSoftwareTexts),
    QV_IMAGE(PK_WMI_Video, 130, 56, video, kVideoFields, kVideoTexts),
    QV_IMAGE(PK_WMI_Sound, 140, 12, sound, kSoundFields, kSoundTexts),
    QV_IMAGE(PK_WMI_Monitor, 150, 20, monitors, kMonitorFields, kMonitorTexts),
    QV_IMAGE(PK_WMI_Keyboard, 200, 20, keyboards, kKeyboardFields, kKeyboardTexts),
    QV_IMAGE(PK_WMI_PointingDevice, 210, 16, pointingDevices, kPointingFields, kPointingTexts),
    QV_IMAGE(PK_WMI_PortConnector, 220, 8, portConnectors, kPortFields, kPortTexts),
    QV_IMAGE(PK_WMI_Environment, 180, 12, environment, kEnvironmentFields, kEnvironmentTexts),
};

#undef QV_IMAGE

const AuditNodeImage& ImageByTag(uint32_t tag) { return *FindAuditNodeImage(tag); }

void* PointerAt(const void* base, size_t offset) {
  void* pointer;
  std::memcpy(&pointer, static_cast<const uint8_t*>(base) + offset, sizeof pointer);
  return pointer;
}

void SetPointerAt(void* base, size_t offset, const void* pointer) {
  std::memcpy(static_cast<uint8_t*>(base) + offset, &pointer, sizeof pointer);
}

// The texts and scalars of PK_WMI_Common by tag.
struct CommonText {
  uint32_t tag;
  char* PK_WMI_Common::*field;
};
constexpr CommonText kCommonTexts[] = {
    {kAuditTagBiosDescription, &PK_WMI_Common::biosDescription},
    {kAuditTagBiosVersion, &PK_WMI_Common::biosVersion},
    {kAuditTagSmbiosVersion, &PK_WMI_Common::smbiosBiosVersion},
    {kAuditTagBootDirectory, &PK_WMI_Common::bootDirectory},
    {kAuditTagBootDescription, &PK_WMI_Common::bootDescription},
    {kAuditTagAntivirusProduct, &PK_WMI_Common::antivirusProduct},
    {kAuditTagAntispywareProduct, &PK_WMI_Common::antispywareProduct},
    {kAuditTagFirewallProduct, &PK_WMI_Common::firewallProduct},
    {kAuditTagSystemDevice, &PK_WMI_Common::systemDevice},
    {kAuditTagSystemDirectory, &PK_WMI_Common::systemDirectory},
    {kAuditTagPrimaryOwner, &PK_WMI_Common::primaryOwnerName},
};

struct CommonScalar {
  uint32_t tag;
  size_t offset;
  size_t size;
};
constexpr CommonScalar kCommonScalars[] = {
    {kAuditTagIpv6First, offsetof(PK_WMI_Common, ipv6), 8},
    {kAuditTagIpv6Last, offsetof(PK_WMI_Common, ipv6) + 8, 8},
    {kAuditTagAntivirusState, offsetof(PK_WMI_Common, antivirusState), 4},
    {kAuditTagAntispywareState, offsetof(PK_WMI_Common, antispywareState), 4},
    {kAuditTagFirewallState, offsetof(PK_WMI_Common, firewallState), 4},
};

// Whether a tag is the text tag of a node field (they are all below 256).
bool IsNodeTextTag(uint32_t tag) {
  static const std::array<bool, 256> tags = [] {
    std::array<bool, 256> made{};
    for (const AuditNodeImage& image : kImages) {
      for (const AuditImageField& field : image.fields) {
        if (field.kind == Kind::kText && field.textTag != 0) made[field.textTag] = true;
      }
    }
    return made;
  }();
  return tag < tags.size() && tags[tag];
}

uint32_t LoadWord(const uint8_t* bytes) {
  uint32_t word;
  std::memcpy(&word, bytes, 4);
  return word;
}

}  // namespace

std::span<const AuditNodeImage> AuditNodeImages() { return kImages; }

const AuditNodeImage* FindAuditNodeImage(uint32_t nodeTag) {
  for (const AuditNodeImage& image : kImages) {
    if (image.nodeTag == nodeTag) return &image;
  }
  return nullptr;
}

template <> const AuditNodeImage& AuditNodeImageOf<PK_WMI_CacheData>() { return ImageByTag(10); }
template <> const AuditNodeImage& AuditNodeImageOf<PK_WMI_Hardware>() { return ImageByTag(20); }
template <> const AuditNodeImage& AuditNodeImageOf<PK_WMI_SystemSlots>() { return ImageByTag(25); }
template <> const AuditNodeImage& AuditNodeImageOf<PK_WMI_Printers>() { return ImageByTag(35); }
template <> const AuditNodeImage& AuditNodeImageOf<PK_WMI_Shares>() { return ImageByTag(40); }
template <> const AuditNodeImage& AuditNodeImageOf<PK_WMI_HDData>() { return ImageByTag(45); }
template <> const AuditNodeImage& AuditNodeImageOf<PK_WMI_MemoryBlocks>() { return ImageByTag(50); }
template <> const AuditNodeImage& AuditNodeImageOf<PK_WMI_CPU>() { return ImageByTag(55); }
template <> const AuditNodeImage& AuditNodeImageOf<PK_WMI_LogicalDisks>() { return ImageByTag(60); }
template <> const AuditNodeImage& AuditNodeImageOf<PK_WMI_Services>() { return ImageByTag(100); }
template <> const AuditNodeImage& AuditNodeImageOf<PK_WMI_QFE>() { return ImageByTag(110); }
template <> const AuditNodeImage& AuditNodeImageOf<PK_WMI_Software>() { return ImageByTag(120); }
template <> const AuditNodeImage& AuditNodeImageOf<PK_WMI_Video>() { return ImageByTag(130); }
template <> const AuditNodeImage& AuditNodeImageOf<PK_WMI_Sound>() { return ImageByTag(140); }
template <> const AuditNodeImage& AuditNodeImageOf<PK_WMI_Monitor>() { return ImageByTag(150); }
template <> const AuditNodeImage& AuditNodeImageOf<PK_WMI_Process>() { return ImageByTag(160); }
template <> const AuditNodeImage& AuditNodeImageOf<PK_WMI_NetworkAdapter>() { return ImageByTag(170); }
template <> const AuditNodeImage& AuditNodeImageOf<PK_WMI_Environment>() { return ImageByTag(180); }
template <> const AuditNodeImage& AuditNodeImageOf<PK_WMI_Keyboard>() { return ImageByTag(200); }
template <> const AuditNodeImage& AuditNodeImageOf<PK_WMI_PointingDevice>() { return ImageByTag(210); }
template <> const AuditNodeImage& AuditNodeImageOf<PK_WMI_PortConnector>() { return ImageByTag(220); }

namespace {

// Writes the image of `node` into `out` (imageSize bytes, zero-filled).
void WriteNodeImage(const AuditNodeImage& image, const void* node, uint8_t* out) {
  const auto* base = static_cast<const uint8_t*>(node);
  for (const AuditImageField& field : image.fields) {
    if (field.kind == Kind::kNumber) {
      std::memcpy(out + field.imageOffset, base + field.memoryOffset, field.width);
    } else if (field.kind == Kind::kText) {
      const auto* text = static_cast<const char*>(PointerAt(node, field.memoryOffset));
      const uint32_t length = text == nullptr ? 0 : static_cast<uint32_t>(std::strlen(text));
      std::memcpy(out + field.imageOffset, &length, 4);
    }
  }
}

constexpr size_t kLargestImage = 64;

}  // namespace

std::vector<uint8_t> EncodeAuditNodeImage(const AuditNodeImage& image, const void* node) {
  std::vector<uint8_t> bytes(image.imageSize, 0);
  WriteNodeImage(image, node, bytes.data());
  return bytes;
}

void DecodeAuditNodeNumbers(const AuditNodeImage& image, std::span<const uint8_t> bytes, void* node) {
  if (bytes.size() < image.imageSize) return;
  auto* base = static_cast<uint8_t*>(node);
  for (const AuditImageField& field : image.fields) {
    if (field.kind == Kind::kNumber) std::memcpy(base + field.memoryOffset, bytes.data() + field.imageOffset, field.width);
  }
}

AuditItemListWriter::AuditItemListWriter(uint32_t selectionWord) : words_{1, selectionWord} {}

int AuditItemListWriter::AppendItem(uint32_t tag, const void* data, size_t size) {
  if (data == nullptr) return -1;
  const size_t dataWords = (size + 3) / 4;
  const size_t start = words_.size();
  words_.resize(start + 2 + dataWords, 0);
  words_[start] = static_cast<uint32_t>(dataWords + 2);
  words_[start + 1] = tag;
  if (size > 0) std::memcpy(words_.data() + start + 2, data, size);
  words_[0] = static_cast<uint32_t>(words_.size() - 1);
  return 1;
}

int AuditItemListWriter::AppendText(uint32_t tag, const char* text) {
  if (text == nullptr) return -1;
  return AppendItem(tag, text, std::strlen(text) + 1);
}

void AuditItemListWriter::AppendNode(const AuditNodeImage& image, const void* node) {
  for (uint32_t tag : image.textOrder) {
    for (const AuditImageField& field : image.fields) {
      if (field.kind == Kind::kText && field.textTag == tag) {
        AppendText(tag, static_cast<const char*>(PointerAt(node, field.memoryOffset)));
      }
    }
  }
  std::array<uint8_t, kLargestImage> bytes{};
  WriteNodeImage(image, node, bytes.data());
  AppendItem(image.nodeTag, bytes.data(), image.imageSize);
}

void AuditItemListWriter::AppendList(const AuditNodeImage& image, const void* head) {
  size_t linkOffset = 0;
  for (const AuditImageField& field : image.fields) {
    if (field.kind == Kind::kLink) linkOffset = field.memoryOffset;
  }
  for (const void* node = head; node != nullptr; node = PointerAt(node, linkOffset)) AppendNode(image, node);
}

void AuditItemListWriter::AppendCommonScalars(const PK_WMI_Common& common) {
  const auto* base = reinterpret_cast<const uint8_t*>(&common);
  for (const CommonScalar& scalar : kCommonScalars) AppendItem(scalar.tag, base + scalar.offset, scalar.size);
}

void AuditItemListWriter::AppendCommonTexts(const PK_WMI_Common& common) {
  for (const CommonText& text : kCommonTexts) AppendText(text.tag, common.*text.field);
}

std::vector<uint8_t> AuditItemListWriter::Bytes() const {
  std::vector<uint8_t> bytes(words_.size() * 4);
  std::memcpy(bytes.data(), words_.data(), bytes.size());
  return bytes;
}

std::vector<uint8_t> EncodeAuditItemList(const PK_WMI_Common& common, uint32_t selectionWord) {
  AuditItemListWriter writer(selectionWord);
  writer.AppendCommonScalars(common);
  writer.AppendCommonTexts(common);
  for (const AuditNodeImage& image : kImages) {
    writer.AppendList(image, PointerAt(&common, image.listOffset));
  }
  return writer.Bytes();
}

AuditItemListRead ReadAuditItemList(std::span<const uint8_t> bytes, const AuditItemListInputs& inputs) {
  AuditItemListRead read;
  read.common = std::make_unique<PK_WMI_Common>();
  PK_WMI_Common& common = *read.common;
  auto* commonBytes = reinterpret_cast<uint8_t*>(&common);

  // Texts of node fields held under their tag until the next node item (a
  // later text of a tag replaces an earlier one); views into `bytes`.
  std::vector<std::pair<uint32_t, std::string_view>> pending;

  const size_t available = bytes.size() / 4;
  if (available == 0) {
    read.damaged = true;
  } else {
    size_t last = LoadWord(bytes.data());  // index of the last word of the list
    if (last > available - 1) {
      read.damaged = true;
      last = available - 1;
    }
    if (last >= 1) common.presence = LoadWord(bytes.data() + 4);
    size_t pos = 2;
    while (pos <= last) {
      const uint32_t length = LoadWord(bytes.data() + pos * 4);
      if (length == 0) break;
      if (length < 2 || length - 1 > last - pos) {
        read.damaged = true;
        break;
      }
      const uint32_t tag = LoadWord(bytes.data() + (pos + 1) * 4);
      const std::span<const uint8_t> data = bytes.subspan((pos + 2) * 4, (length - 2) * size_t{4});
      const auto textOfData = [&] {
        const auto* chars = reinterpret_cast<const char*>(data.data());
        const size_t end = std::string_view(chars, data.size()).find('\0');
        return std::string_view(chars, end == std::string_view::npos ? data.size() : end);
      };

      bool ended = false;
      if (tag >= kAuditTagHeadFirst && tag <= kAuditTagHeadLast) {
        if (inputs.headText) inputs.headText(tag, textOfData());
      } else if (const AuditNodeImage* image = FindAuditNodeImage(tag)) {
        if (data.size() < image->imageSize) {
          read.damaged = ended = true;
        } else {
          void* node = image->make();
          try {
            DecodeAuditNodeNumbers(*image, data, node);
            for (const AuditImageField& field : image->fields) {
              if (field.kind != Kind::kText || field.textTag == 0) continue;
              std::string_view text;
              for (const auto& [heldTag, held] : pending) {
                if (heldTag == field.textTag) text = held;
              }
              if (!text.empty()) SetPointerAt(node, field.memoryOffset, NewAuditText(text));
            }
          } catch (...) {
            image->destroy(node);
            throw;
          }
          size_t linkOffset = 0;
          for (const AuditImageField& field : image->fields) {
            if (field.kind == Kind::kLink) linkOffset = field.memoryOffset;
          }
          SetPointerAt(node, linkOffset, PointerAt(commonBytes, image->listOffset));
          SetPointerAt(commonBytes, image->listOffset, node);
          pending.clear();
        }
      } else if (IsNodeTextTag(tag)) {
        pending.emplace_back(tag, textOfData());
      } else {
        bool known = false;
        for (const CommonText& text : kCommonTexts) {
          if (text.tag != tag) continue;
          known = true;
          const std::string_view value = textOfData();
          ReplaceAuditText(common.*text.field, value.empty() ? nullptr : NewAuditText(value));
        }
        for (const CommonScalar& scalar : kCommonScalars) {
          if (known || scalar.tag != tag) continue;
          known = true;
          if (data.size() < scalar.size) {
            read.damaged = ended = true;
          } else {
            std::memcpy(commonBytes + scalar.offset, data.data(), scalar.size);
          }
        }
      }
      if (ended) break;
      ++read.items;
      pos += length;
    }
  }

  if (inputs.macAddress) common.macAddress = *inputs.macAddress;
  common.physicalMemoryMB = inputs.physicalMemoryMB;
  return read;
}

}  // namespace qv
