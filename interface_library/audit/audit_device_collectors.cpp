// The device collectors: six presence probes, Plug and Play devices, system
// slots, printers, video controllers, desktop monitors, sound devices,
// keyboards, pointing devices and port connectors. Slots, video
// controllers, monitors and sound devices are plain-copy tables; the others
// filter, group or combine values.
#include <cstddef>

#include "interface_library/audit/audit_collector.h"

namespace qv {

namespace {

#define QV_NODE(node, property, takes, rule, field) \
  AuditPropertyRule { property, AuditTakes::takes, AuditRule::rule, offsetof(node, field) }

constexpr AuditPropertyRule kSlotRules[] = {
    QV_NODE(PK_WMI_SystemSlots, "CurrentUsage", kInteger, kLow16, currentUsage),
    QV_NODE(PK_WMI_SystemSlots, "MaxDataWidth", kInteger, kLow16, maxDataWidth),
    QV_NODE(PK_WMI_SystemSlots, "SlotDesignation", kText, kText, slotDesignation),
    QV_NODE(PK_WMI_SystemSlots, "SupportsHotPlug", kYesNo, kYesNo16, supportsHotPlug),
};
constexpr AuditPropertyRule kVideoRules[] = {
    QV_NODE(PK_WMI_Video, "AdapterDACType", kText, kText, adapterDacType),
    QV_NODE(PK_WMI_Video, "AdapterRAM", kInteger, kLow32, adapterRam),
    QV_NODE(PK_WMI_Video, "Caption", kText, kText, caption),
    QV_NODE(PK_WMI_Video, "CurrentBitsPerPixel", kInteger, kLow16, currentBitsPerPixel),
    QV_NODE(PK_WMI_Video, "CurrentHorizontalResolution", kInteger, kLow16In32, currentHorizontalResolution),
    QV_NODE(PK_WMI_Video, "CurrentNumberOfColors", kText, kDecimal64, currentNumberOfColors),
    QV_NODE(PK_WMI_Video, "CurrentRefreshRate", kInteger, kLow16, currentRefreshRate),
    QV_NODE(PK_WMI_Video, "CurrentVerticalResolution", kInteger, kLow16In32, currentVerticalResolution),
    QV_NODE(PK_WMI_Video, "DriverDate", kText, kDateNumber, driverDate),
    QV_NODE(PK_WMI_Video, "DriverVersion", kText, kText, driverVersion),
    QV_NODE(PK_WMI_Video, "MaxRefreshRate", kInteger, kLow16, maxRefreshRate),
    QV_NODE(PK_WMI_Video, "MinRefreshRate", kInteger, kLow16, minRefreshRate),
};
constexpr AuditPropertyRule kMonitorRules[] = {
    QV_NODE(PK_WMI_Monitor, "MonitorManufacturer", kText, kText, monitorManufacturer),
    QV_NODE(PK_WMI_Monitor, "Name", kText, kText, name),
    QV_NODE(PK_WMI_Monitor, "PixelsPerXLogicalInch", kInteger, kLow16, pixelsPerXLogicalInch),
    QV_NODE(PK_WMI_Monitor, "PixelsPerYLogicalInch", kInteger, kLow16, pixelsPerYLogicalInch),
    QV_NODE(PK_WMI_Monitor, "ScreenHeight", kInteger, kLow16, screenHeight),
    QV_NODE(PK_WMI_Monitor, "ScreenWidth", kInteger, kLow16, screenWidth),
};
constexpr AuditPropertyRule kSoundRules[] = {
    QV_NODE(PK_WMI_Sound, "Caption", kText, kText, caption),
    QV_NODE(PK_WMI_Sound, "PNPDeviceID", kText, kBusCode, bus),
};

#undef QV_NODE

// The presence probes in the order they run, with their presence bits.
struct PresenceProbe {
  const char* className;
  uint32_t bit;
};
constexpr PresenceProbe kPresenceProbes[] = {
    {"Win32_FloppyDrive", kPresenceFloppy},         {"Win32_USBController", kPresenceUsb},
    {"Win32_1394Controller", kPresence1394},        {"Win32_InfraredDevice", kPresenceInfrared},
    {"Win32_PCMCIAController", kPresencePcmcia},    {"Win32_Battery", kPresenceBattery},
};

// Bus codes of devices the Plug and Play list leaves out: no bus, the
// machine's own root and legacy devices, storage volumes, displays and
// software devices.
bool LeftOutBus(uint32_t bus) {
  switch (bus) {
    case kBusOther: case kBusRoot: case kBusStorage: case kBusDisplay: case kBusSoftware: case kBusLegacy:
    case kBusRootMs:
      return true;
    default:
      return false;
  }
}

// The leading hexadecimal digits of a text ("00000407" is 0x407), low 32 bits.
uint32_t LeadingHex(std::string_view text) {
  uint32_t value = 0;
  for (char c : text) {
    const bool digit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    if (!digit) break;
    value = (value << 4) | AuditHexDigit(c);
  }
  return value;
}

// A port connector's type: PortType itself, or the first element above 0
// of a PortType list; 0 when there is none.
int32_t PortTypeOf(const AuditValue& value) {
  if (value.type == kVariantInt32) return value.integer;
  if (value.type == kVariantArray) {
    for (const AuditValue& element : value.elements) {
      if (element.type == kVariantInt32 && element.integer > 0) return element.integer;
    }
  }
  return 0;
}

}  // namespace

void AuditCollector::CollectPresenceProbes() {
  static constexpr const char* kNames[] = {"Status"};
  for (const PresenceProbe& probe : kPresenceProbes) {
    ReadRows(connections_[kCimV2], probe.className, true, kNames, [&](const PropertyReader& read) {
      if (read(0)) result_.presence |= probe.bit;
    });
  }
}

int AuditCollector::CollectPnPDevices(bool keepIdentifiers) {
  static constexpr const char* kNames[] = {"PNPDeviceID", "Name", "Manufacturer", "Service"};
  int kept = 0;
  ReadRows(connections_[kCimV2],
           "SELECT PNPDeviceID, Name, Manufacturer, Service FROM Win32_PnPEntity where Status <> \"Degraded\" and "
           "Manufacturer <> \"(Standard system devices)\"",
           false, kNames, [&](const PropertyReader& read) {
             auto* device = new PK_WMI_Hardware();
             try {
               if (auto v = read(0)) {
                 if (v->type == kVariantText) device->bus = AuditBusCodeOf(v->text);
                 // A code still at its default (no text) keeps the device.
                 if (device->bus != 0xFFFFFFFFu && LeftOutBus(device->bus)) {
                   delete device;
                   return;
                 }
                 if (keepIdentifiers && v->type == kVariantText) SetAuditTextCopy(device->pnpDeviceId, v->text);
               }
               if (auto v = read(1); AuditIsText(v)) SetAuditTextCopy(device->name, v->text);
               if (auto v = read(2); AuditIsText(v)) SetAuditTextCopy(device->manufacturer, v->text);
               if (auto v = read(3); AuditIsText(v)) SetAuditTextCopy(device->service, v->text);
             } catch (...) {
               delete device;
               throw;
             }
             PushAuditNode(result_.hardware, device);
             ++kept;
           });
  return kept;
}

int AuditCollector::CollectSystemSlots() {
  return ReadNodeClass(AuditClassTable{"Win32_SystemSlot", kSlotRules}, result_.systemSlots);
}

int AuditCollector::CollectPrinters() {
  static constexpr const char* kNames[] = {"Capabilities", "Comment",  "Default",        "HorizontalResolution",
                                           "Name",         "PortName", "PrinterStatus",  "PrintProcessor",
                                           "VerticalResolution"};
  return ReadRows(connections_[kCimV2], "Win32_Printer", true, kNames, [&](const PropertyReader& read) {
    auto* printer = new PK_WMI_Printers();
    PushAuditNode(result_.printers, printer);
    if (auto v = read(0); v && v->type == kVariantArray) {
      for (const AuditValue& element : v->elements) {
        if (element.type == kVariantInt32) printer->capabilities += 1u << (static_cast<uint32_t>(element.integer) % 32);
      }
    }
    if (auto v = read(1); AuditIsText(v)) SetAuditTextCopy(printer->comment, v->text);
    if (auto v = read(2); AuditIsYesNo(v)) printer->isDefault = v->boolean ? 1 : 0;
    if (auto v = read(3); AuditIsInteger(v)) printer->horizontalResolution = static_cast<uint32_t>(v->integer);
    if (auto v = read(4); AuditIsText(v)) SetAuditTextCopy(printer->name, v->text);
    if (auto v = read(5); AuditIsText(v)) SetAuditTextCopy(printer->portName, v->text);
    if (auto v = read(6); AuditIsInteger(v)) printer->printerStatus = static_cast<uint16_t>(v->integer);
    if (auto v = read(7); AuditIsText(v)) SetAuditTextCopy(printer->printProcessor, v->text);
    if (auto v = read(8); AuditIsInteger(v)) printer->verticalResolution = static_cast<uint32_t>(v->integer);
  });
}

int AuditCollector::CollectVideoControllers() {
  return ReadNodeClass(AuditClassTable{"CIM_VideoController", kVideoRules}, result_.video);
}

int AuditCollector::CollectDesktopMonitors() {
  return ReadNodeClass(AuditClassTable{"Win32_DesktopMonitor", kMonitorRules}, result_.monitors);
}

int AuditCollector::CollectSoundDevices() {
  return ReadNodeClass(AuditClassTable{"Win32_SoundDevice", kSoundRules}, result_.sound);
}

int AuditCollector::CollectKeyboards() {
  static constexpr const char* kNames[] = {"Caption", "Description", "PNPDeviceID", "Layout"};
  int count = 0;
  ReadRows(connections_[kCimV2], "Win32_Keyboard", true, kNames, [&](const PropertyReader& read) {
    const std::optional<AuditValue> caption = read(0);
    if (!AuditIsText(caption)) return;
    auto* keyboard = new PK_WMI_Keyboard();
    try {
      SetAuditTextCopy(keyboard->caption, caption->text);
      if (auto v = read(1); AuditIsText(v)) SetAuditTextCopy(keyboard->description, v->text);
      if (auto v = read(2); AuditIsText(v)) keyboard->bus = AuditBusCodeOf(v->text);
      if (auto v = read(3); AuditIsText(v)) keyboard->layout = LeadingHex(v->text);
    } catch (...) {
      delete keyboard;
      throw;
    }
    PushAuditNode(result_.keyboards, keyboard);
    ++count;
  });
  return count;
}

int AuditCollector::CollectPointingDevices() {
  static constexpr const char* kNames[] = {"Caption", "Manufacturer", "PNPDeviceID"};
  int count = 0;
  ReadRows(connections_[kCimV2], "Win32_PointingDevice", true, kNames, [&](const PropertyReader& read) {
    const std::optional<AuditValue> caption = read(0);
    if (!AuditIsText(caption)) return;
    auto* device = new PK_WMI_PointingDevice();
    try {
      SetAuditTextCopy(device->caption, caption->text);
      if (auto v = read(1); AuditIsText(v)) SetAuditTextCopy(device->manufacturer, v->text);
      if (auto v = read(2); AuditIsText(v)) device->bus = AuditBusCodeOf(v->text);
    } catch (...) {
      delete device;
      throw;
    }
    PushAuditNode(result_.pointingDevices, device);
    ++count;
  });
  return count;
}

int AuditCollector::CollectPortConnectors() {
  static constexpr const char* kNames[] = {"PortType"};
  int types = 0;
  ReadRows(connections_[kCimV2], "Win32_PortConnector", true, kNames, [&](const PropertyReader& read) {
    const std::optional<AuditValue> value = read(0);
    if (!value) return;
    const int32_t type = PortTypeOf(*value);
    if (type <= 0) return;
    for (PK_WMI_PortConnector* node = result_.portConnectors; node != nullptr; node = node->next) {
      if (node->portType == static_cast<uint16_t>(type)) {
        ++node->count;
        return;
      }
    }
    auto* node = new PK_WMI_PortConnector();
    node->portType = static_cast<uint16_t>(type);
    node->count = 1;
    PushAuditNode(result_.portConnectors, node);
    ++types;
  });
  return types;
}

}  // namespace qv
