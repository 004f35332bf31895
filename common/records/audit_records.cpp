#include "common/records/audit_records.h"

#include <array>
#include <cstring>
#include <utility>

namespace qv {

namespace {

constexpr uint16_t kAll16 = 0xFFFF;
constexpr uint32_t kAll32 = 0xFFFFFFFFu;
constexpr int64_t kAll64 = -1;

}  // namespace

char* NewAuditText(std::string_view text) {
  char* copy = new char[text.size() + 1];
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

char16_t* NewAuditWideText(std::u16string_view text) {
  char16_t* copy = new char16_t[text.size() + 1];
  if (!text.empty()) std::memcpy(copy, text.data(), text.size() * sizeof(char16_t));
  copy[text.size()] = u'\0';
  return copy;
}

void FreeAuditText(char* text) { delete[] text; }
void FreeAuditWideText(char16_t* text) { delete[] text; }

void ReplaceAuditText(char*& field, char* text) { FreeAuditText(std::exchange(field, text)); }
void ReplaceAuditWideText(char16_t*& field, char16_t* text) { FreeAuditWideText(std::exchange(field, text)); }

uint32_t AuditBusCodeOf(std::string_view identifier) {
  static constexpr std::array<std::pair<std::string_view, uint32_t>, 20> kPrefixes = {{
      {"PCI\\", kBusPci},         {"PCIIDE\\", kBusPciIde},  {"IDE\\", kBusIde},
      {"SCSI\\", kBusScsi},       {"ATA\\", kBusAta},        {"SATA\\", kBusSata},
      {"V1394\\", kBusV1394},     {"ISA\\", kBusIsa},        {"PNP\\", kBusPnp},
      {"ACPI\\", kBusAcpi},       {"MOTHERBOARD\\", kBusMotherboard},
      {"ROOT\\MS_", kBusRootMs},  {"ROOT\\", kBusRoot},      {"STORAGE\\", kBusStorage},
      {"BUS\\", kBusBus},         {"USB\\", kBusUsb},        {"HID\\", kBusHid},
      {"DISPLAY", kBusDisplay},   {"SOFTWARE\\", kBusSoftware}, {"LEGACY\\", kBusLegacy},
  }};
  for (const auto& [prefix, code] : kPrefixes) {
    if (identifier.starts_with(prefix)) return code;
  }
  return kBusOther;
}

PK_WMI_CacheData::PK_WMI_CacheData()
    : associativity(kAll16), cacheType(kAll16), installedSize(kAll16), level(kAll16), writePolicy(kAll16),
      reserved10(kAll16), next(nullptr) {}
PK_WMI_CacheData::~PK_WMI_CacheData() { DestroyAuditChain(std::exchange(next, nullptr)); }

PK_WMI_HDData::PK_WMI_HDData()
    : bytesPerSector(kAll16), reserved2(kAll16), interfaceBus(kAll32), mediaLoaded(kAll16), mediaKind(kAll16),
      model(nullptr), name(nullptr), partitions(kAll16), sectorsPerTrack(kAll16), size(kAll64),
      totalCylinders(kAll16), totalHeads(kAll16), reserved36(0), totalSectors(kAll64), totalTracks(kAll64),
      tracksPerCylinder(kAll16), reserved58(kAll16), next(nullptr) {}
PK_WMI_HDData::~PK_WMI_HDData() {
  DestroyAuditChain(std::exchange(next, nullptr));
  FreeAuditText(model);
  FreeAuditText(name);
}

PK_WMI_Hardware::PK_WMI_Hardware()
    : name(nullptr), manufacturer(nullptr), service(nullptr), pnpDeviceId(nullptr), bus(kAll32), next(nullptr) {}
PK_WMI_Hardware::~PK_WMI_Hardware() {
  DestroyAuditChain(std::exchange(next, nullptr));
  FreeAuditText(name);
  FreeAuditText(manufacturer);
  FreeAuditText(service);
  FreeAuditText(pnpDeviceId);
}

PK_WMI_Reserved::PK_WMI_Reserved()
    : reserved0(0), text(nullptr), reserved8(0), reserved12(0), reserved16(0), next(nullptr) {}
PK_WMI_Reserved::~PK_WMI_Reserved() {
  DestroyAuditChain(std::exchange(next, nullptr));
  FreeAuditText(text);
}

PK_WMI_NetworkAdapter::PK_WMI_NetworkAdapter()
    : description(nullptr), addresses(nullptr), connectionId(nullptr), connectionStatus(kAll16),
      reserved14(kAll16), speed(kAll32), reserved20(kAll32), macAddress(~uint64_t{0}), adapterType(kAll16),
      dhcpEnabled(kAll16), next(nullptr) {}
PK_WMI_NetworkAdapter::~PK_WMI_NetworkAdapter() {
  DestroyAuditChain(std::exchange(next, nullptr));
  FreeAuditText(description);
  FreeAuditText(addresses);
  FreeAuditText(connectionId);
}

PK_WMI_MemoryBlocks::PK_WMI_MemoryBlocks()
    : capacity(kAll32), formFactor(kAll16), reserved6(kAll16), next(nullptr) {}
PK_WMI_MemoryBlocks::~PK_WMI_MemoryBlocks() { DestroyAuditChain(std::exchange(next, nullptr)); }

PK_WMI_Printers::PK_WMI_Printers()
    : capabilities(0), comment(nullptr), isDefault(kAll16), reserved10(kAll16), horizontalResolution(kAll32),
      name(nullptr), portName(nullptr), printerStatus(kAll16), reserved26(kAll16), printProcessor(nullptr),
      verticalResolution(kAll32), next(nullptr) {}
PK_WMI_Printers::~PK_WMI_Printers() {
  DestroyAuditChain(std::exchange(next, nullptr));
  FreeAuditText(comment);
  FreeAuditText(name);
  FreeAuditText(portName);
  FreeAuditText(printProcessor);
}

PK_WMI_Shares::PK_WMI_Shares() : name(nullptr), path(nullptr), type(kAll32), next(nullptr) {}
PK_WMI_Shares::~PK_WMI_Shares() {
  DestroyAuditChain(std::exchange(next, nullptr));
  FreeAuditText(name);
  FreeAuditText(path);
}

PK_WMI_CPU::PK_WMI_CPU()
    : addressWidth(kAll16), reserved2(kAll16), currentClockSpeed(kAll32), currentVoltage(kAll16),
      dataWidth(kAll16), extClock(kAll16), loadPercentage(kAll16), manufacturer(nullptr), maxClockSpeed(kAll16),
      reserved22(kAll16), name(nullptr), stepping(kAll16), upgradeMethod(kAll16), next(nullptr) {}
PK_WMI_CPU::~PK_WMI_CPU() {
  DestroyAuditChain(std::exchange(next, nullptr));
  FreeAuditText(manufacturer);
  FreeAuditText(name);
}

PK_WMI_Sound::PK_WMI_Sound() : caption(nullptr), bus(kAll32), next(nullptr) {}
PK_WMI_Sound::~PK_WMI_Sound() {
  DestroyAuditChain(std::exchange(next, nullptr));
  FreeAuditText(caption);
}

PK_WMI_SystemSlots::PK_WMI_SystemSlots()
    : currentUsage(kAll16), maxDataWidth(kAll16), slotDesignation(nullptr), supportsHotPlug(kAll16),
      reserved10(kAll16), next(nullptr) {}
PK_WMI_SystemSlots::~PK_WMI_SystemSlots() {
  DestroyAuditChain(std::exchange(next, nullptr));
  FreeAuditText(slotDesignation);
}

PK_WMI_Video::PK_WMI_Video()
    : adapterDacType(nullptr), adapterRam(kAll32), caption(nullptr), currentBitsPerPixel(kAll16),
      reserved14(kAll16), currentHorizontalResolution(kAll32), reserved20(kAll32), currentNumberOfColors(kAll64),
      currentRefreshRate(kAll16), reserved34(kAll16), currentVerticalResolution(kAll32), driverDate(kAll32),
      driverVersion(nullptr), maxRefreshRate(kAll16), minRefreshRate(kAll16), next(nullptr) {}
PK_WMI_Video::~PK_WMI_Video() {
  DestroyAuditChain(std::exchange(next, nullptr));
  FreeAuditText(adapterDacType);
  FreeAuditText(caption);
  FreeAuditText(driverVersion);
}

PK_WMI_Monitor::PK_WMI_Monitor()
    : monitorManufacturer(nullptr), name(nullptr), pixelsPerXLogicalInch(0), pixelsPerYLogicalInch(0),
      screenHeight(0), screenWidth(0), next(nullptr) {}
PK_WMI_Monitor::~PK_WMI_Monitor() {
  DestroyAuditChain(std::exchange(next, nullptr));
  FreeAuditText(monitorManufacturer);
  FreeAuditText(name);
}

PK_WMI_Services::PK_WMI_Services()
    : acceptPause(kAll16), acceptStop(kAll16), caption(nullptr), isDriver(kAll16), reserved10(kAll16),
      description(nullptr), displayName(nullptr), errorControl(kAll16), started(kAll16), startMode(kAll16),
      reserved26(kAll16), startName(nullptr), next(nullptr) {}
PK_WMI_Services::~PK_WMI_Services() {
  DestroyAuditChain(std::exchange(next, nullptr));
  FreeAuditText(caption);
  FreeAuditText(description);
  FreeAuditText(displayName);
  FreeAuditText(startName);
}

PK_WMI_LogicalDisks::PK_WMI_LogicalDisks()
    : caption(nullptr), compressed(kAll16), reserved6(kAll16), driveType(kAll32), fileSystem(nullptr),
      freeSpace(kAll64), mediaType(kAll32), quotasDisabled(kAll16), reserved30(kAll16), size(kAll64),
      supportsDiskQuotas(kAll16), volumeDirty(kAll16), volumeName(nullptr), next(nullptr), reserved52(0) {}
PK_WMI_LogicalDisks::~PK_WMI_LogicalDisks() {
  DestroyAuditChain(std::exchange(next, nullptr));
  FreeAuditText(caption);
  FreeAuditText(fileSystem);
  FreeAuditText(volumeName);
}

PK_WMI_QFE::PK_WMI_QFE()
    : description(nullptr), fixComments(nullptr), hotFixId(nullptr), installDate(nullptr),
      servicePackInEffect(nullptr), next(nullptr) {}
PK_WMI_QFE::~PK_WMI_QFE() {
  DestroyAuditChain(std::exchange(next, nullptr));
  FreeAuditText(description);
  FreeAuditText(fixComments);
  FreeAuditText(hotFixId);
  FreeAuditText(installDate);
  FreeAuditText(servicePackInEffect);
}

PK_WMI_Software::PK_WMI_Software()
    : description(nullptr), installDate(nullptr), vendor(nullptr), version(nullptr), next(nullptr) {}
PK_WMI_Software::~PK_WMI_Software() {
  DestroyAuditChain(std::exchange(next, nullptr));
  FreeAuditText(description);
  FreeAuditText(installDate);
  FreeAuditText(vendor);
  FreeAuditText(version);
}

PK_WMI_Process::PK_WMI_Process()
    : caption(nullptr), executablePath(nullptr), commandLine(nullptr), priority(0), reserved13{0, 0, 0},
      processorSeconds(0), workingSetKB(0), next(nullptr) {}
PK_WMI_Process::~PK_WMI_Process() {
  DestroyAuditChain(std::exchange(next, nullptr));
  FreeAuditText(caption);
  FreeAuditText(executablePath);
  FreeAuditText(commandLine);
}

PK_WMI_Environment::PK_WMI_Environment() : name(nullptr), variableValue(nullptr), next(nullptr) {}
PK_WMI_Environment::~PK_WMI_Environment() {
  DestroyAuditChain(std::exchange(next, nullptr));
  FreeAuditText(name);
  FreeAuditText(variableValue);
}

PK_WMI_Keyboard::PK_WMI_Keyboard() : caption(nullptr), description(nullptr), bus(0), layout(0), next(nullptr) {}
PK_WMI_Keyboard::~PK_WMI_Keyboard() {
  DestroyAuditChain(std::exchange(next, nullptr));
  FreeAuditText(caption);
  FreeAuditText(description);
}

PK_WMI_PointingDevice::PK_WMI_PointingDevice() : caption(nullptr), manufacturer(nullptr), bus(0), next(nullptr) {}
PK_WMI_PointingDevice::~PK_WMI_PointingDevice() {
  DestroyAuditChain(std::exchange(next, nullptr));
  FreeAuditText(caption);
  FreeAuditText(manufacturer);
}

PK_WMI_PortConnector::PK_WMI_PortConnector() : portType(0), count(0), next(nullptr) {}
PK_WMI_PortConnector::~PK_WMI_PortConnector() { DestroyAuditChain(std::exchange(next, nullptr)); }

PK_WMI_Common::PK_WMI_Common()
    : progress(0), cacheList(nullptr), diskDrives(nullptr), hardware(nullptr), reservedList(nullptr),
      networkAdapters(nullptr), memoryBlocks(nullptr), printers(nullptr), shares(nullptr), processors(nullptr),
      sound(nullptr), systemSlots(nullptr), video(nullptr), monitors(nullptr), services(nullptr),
      logicalDisks(nullptr), hotFixes(nullptr), software(nullptr), processes(nullptr), environment(nullptr),
      keyboards(nullptr), pointingDevices(nullptr), portConnectors(nullptr), cacheSizeKB(0), memoryModuleCount(0),
      diskDriveCount(0), adapterCount(0), printerCount(0), hardwareCount(0), shareCount(0), processorCount(0),
      logicalProcessorCount(0), soundCount(0), slotCount(0), videoCount(0), monitorCount(0), serviceCount(0),
      logicalDiskCount(0), totalFreeSpaceMB(0), totalSizeMB(0), hotFixCount(0), productCount(0), accountType(0),
      accountDescription(nullptr), accountFullName(nullptr), normalAccount(0), passwordChangeable(0),
      passwordExpires(0), passwordRequired(0), freePhysicalMemoryMB(0), installDate(0), ipv4(0), reserved204(0),
      ipv6{0, 0, 0, 0}, macAddress(0), totalVirtualMemoryMB(0), physicalMemoryMB(0), maxMemoryCapacityMB(0),
      osVersion(0), numberOfUsers(0), averageLoad(0), osLanguage(0), buildNumber(0), memorySlots(0),
      dataExecutionPrevention(0), productType(0), edition(0), antivirusState(0), antispywareState(0),
      firewallState(0), presence(0), systemDevice(nullptr), systemDirectory(nullptr), computerName(nullptr),
      osDescription(nullptr), primaryOwnerName(nullptr), domain(nullptr), userName(nullptr), serialNumber(nullptr),
      model(nullptr), manufacturer(nullptr), biosDescription(nullptr), biosVersion(nullptr),
      smbiosBiosVersion(nullptr), bootDirectory(nullptr), bootDescription(nullptr), browserVersion(nullptr),
      antivirusProduct(nullptr), antispywareProduct(nullptr), firewallProduct(nullptr), further(nullptr),
      reserved364(0) {}

PK_WMI_Common::~PK_WMI_Common() {
  delete std::exchange(further, nullptr);
  DestroyAuditChain(std::exchange(cacheList, nullptr));
  DestroyAuditChain(std::exchange(diskDrives, nullptr));
  DestroyAuditChain(std::exchange(hardware, nullptr));
  DestroyAuditChain(std::exchange(reservedList, nullptr));
  DestroyAuditChain(std::exchange(networkAdapters, nullptr));
  DestroyAuditChain(std::exchange(memoryBlocks, nullptr));
  DestroyAuditChain(std::exchange(printers, nullptr));
  DestroyAuditChain(std::exchange(shares, nullptr));
  DestroyAuditChain(std::exchange(processors, nullptr));
  DestroyAuditChain(std::exchange(sound, nullptr));
  DestroyAuditChain(std::exchange(systemSlots, nullptr));
  DestroyAuditChain(std::exchange(video, nullptr));
  DestroyAuditChain(std::exchange(monitors, nullptr));
  DestroyAuditChain(std::exchange(services, nullptr));
  DestroyAuditChain(std::exchange(logicalDisks, nullptr));
  DestroyAuditChain(std::exchange(hotFixes, nullptr));
  DestroyAuditChain(std::exchange(software, nullptr));
  DestroyAuditChain(std::exchange(processes, nullptr));
  DestroyAuditChain(std::exchange(environment, nullptr));
  DestroyAuditChain(std::exchange(keyboards, nullptr));
  DestroyAuditChain(std::exchange(pointingDevices, nullptr));
  DestroyAuditChain(std::exchange(portConnectors, nullptr));
  FreeAuditWideText(accountDescription);
  FreeAuditWideText(accountFullName);
  for (char* text : {systemDevice, systemDirectory, computerName, osDescription, primaryOwnerName, domain, userName,
                     serialNumber, model, manufacturer, biosDescription, biosVersion, smbiosBiosVersion,
                     bootDirectory, bootDescription, browserVersion, antivirusProduct, antispywareProduct,
                     firewallProduct}) {
    FreeAuditText(text);
  }
}

}  // namespace qv
