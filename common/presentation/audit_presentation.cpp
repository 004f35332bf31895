#include "common/presentation/audit_presentation.h"

#include <fmt/format.h>

#include <string>
#include <string_view>

#include "common/base/audit_texts.h"
#include "common/base/fixed_text.h"
#include "common/base/format_tools.h"
#include "common/base/mac_address.h"
#include "common/base/os_tools.h"
#include "common/base/text_tools.h"
#include "common/base/time_tag.h"
#include "common/model/engine_data.h"
#include "common/presentation/audit_shown_values.h"
#include "common/records/audit_information.h"
#include "common/records/dynamic_data.h"

namespace qv {
namespace {

using RowId = TreeRowTree::RowId;
constexpr RowId kNoRow = TreeRowTree::kNoRow;

std::string Str(const char* text) { return text != nullptr ? std::string(text) : std::string(); }
bool NotEmpty(const char* text) { return text != nullptr && *text != 0; }
std::string YesNo(bool on) { return on ? "Yes" : "No"; }
std::string Num(std::int64_t value) { return std::to_string(value); }
std::string Mb(double mb, int decimals) { return FormatTools::ByteSizeText(2, decimals, mb); }
std::string Trimmed(std::string text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// The style bits of a row code's bits 16-22: the first matching case of
// each group.
std::uint16_t StyleOf(std::uint32_t code) {
  std::uint16_t style = 0;
  if ((code & kAuditRowRoot) == kAuditRowRoot) {
    style |= 0x1001;
  } else if ((code & kAuditRowSection) != 0) {
    style |= 0x2000;
  } else if ((code & kAuditRowGroup) != 0) {
    style |= 0x4000;
  } else if ((code & 0x40000) != 0) {
    style |= 0x2400;
  } else if ((code & kAuditRowFlagged) != 0) {
    style |= 0x200;
  }
  if ((code & kAuditRowStyle1) != 0) {
    style |= 0x100;
  } else if ((code & kAuditRowStyle2) != 0) {
    style |= 0x200;
  } else if ((code & kAuditRowStyle4) != 0) {
    style |= 0x400;
  }
  return style;
}

// A list group that shows its element count: added with the first element,
// its value "(count)" once elements were added.
class CountGroup {
 public:
  CountGroup(AuditPresentation& page, RowId parent, std::string caption, std::uint32_t code = kAuditRowGroup,
             std::string value = {})
      : page_(page), parent_(parent), caption_(std::move(caption)), code_(code), value_(std::move(value)) {}
  ~CountGroup() {
    if (group_ != kNoRow) page_.tree->SetSecondText(group_, "(" + std::to_string(count_) + ")");
  }
  // The next element's row.
  RowId Add(std::uint32_t code, const std::string& caption, const std::string& value) {
    if (group_ == kNoRow) group_ = page_.AddRow(parent_, code_, caption_, value_);
    return page_.AddRow(group_, code, caption, value, count_++);
  }

 private:
  AuditPresentation& page_;
  RowId parent_;
  std::string caption_;
  std::uint32_t code_;
  std::string value_;
  RowId group_ = kNoRow;
  int count_ = 0;
};

// A list group without a count.
class PlainGroup {
 public:
  PlainGroup(AuditPresentation& page, RowId parent, std::string caption)
      : page_(page), parent_(parent), caption_(std::move(caption)) {}
  RowId Add(std::uint32_t code, const std::string& caption, const std::string& value) {
    if (group_ == kNoRow) group_ = page_.AddRow(parent_, kAuditRowGroup, caption_, "");
    return page_.AddRow(group_, code, caption, value, count_++);
  }

 private:
  AuditPresentation& page_;
  RowId parent_;
  std::string caption_;
  RowId group_ = kNoRow;
  int count_ = 0;
};

struct WmiClassOfCaption {
  std::string_view caption;
  std::string_view wmiClass;
};
constexpr WmiClassOfCaption kWmiClasses[] = {
    {"Operating System", "Win32_OperatingSystem"},
    {"System", "Win32_ComputerSystemProduct"},
    {"System devices", "Win32_PnPEntity"},
    {"System slots", "Win32_SystemSlot"},
    {"Network Adapters", "Win32_NetworkAdapter WHERE NetConnectionStatus >= 0"},
    {"Modules", "Win32_PhysicalMemory"},
    {"Partitions", "CIM_LogicalDisk"},
    {"Drive Information", "Win32_DiskDrive"},
    {"Shares", "Win32_Share"},
    {"Details", "Win32_Processor"},
    {"Cache", "CIM_CacheMemory"},
    {"Printers", "Win32_Printer"},
    {"Processes", "Win32_Process"},
    {"Services", "Win32_BaseService"},
    {"Hotfixes", "Win32_QuickFixEngineering"},
};

}  // namespace

AuditPresentation::AuditPresentation() = default;

RowId AuditPresentation::AddRow(RowId parent, std::uint32_t rowCode, const std::string& caption,
                                const std::string& value, int instance) {
  if (tree == nullptr) return kNoRow;
  TreeRowRecord row;
  row.id = static_cast<std::int32_t>((rowCode & 0xFFFF) | (static_cast<std::uint32_t>(instance & 0xFFFF) << 16));
  row.flags = StyleOf(rowCode);
  row.caption = caption;
  row.secondText = value;
  return tree->AppendRow(parent, row);
}

std::string AuditPresentation::JoinedRowText(const std::string& caption, const std::string& value) {
  return value.empty() ? caption : caption + " " + value;
}

void AuditPresentation::Select(RowId row) {
  selectedCaption.clear();
  selectedParentText.clear();
  if (tree == nullptr) return;
  const TreeRowRecord* record = tree->Row(row);
  if (record == nullptr) return;
  selectedCaption = record->caption;
  // The tree gives children, not parents: find the row's parent from the
  // top rows down.
  std::vector<RowId> pending = tree->Children(kNoRow);
  while (!pending.empty()) {
    const RowId candidate = pending.back();
    pending.pop_back();
    for (const RowId child : tree->Children(candidate)) {
      if (child == row) {
        const TreeRowRecord* parent = tree->Row(candidate);
        selectedParentText = JoinedRowText(parent->caption, parent->secondText);
        return;
      }
      pending.push_back(child);
    }
  }
}

int AuditPresentation::CanBrowseWMI(RowId row) const {
  if (row == kNoRow) return -1;
  const TreeRowRecord* record = tree != nullptr ? tree->Row(row) : nullptr;
  if (record == nullptr) return -2;
  if ((record->flags & kAuditStyleSectionOrGroup) == 0) return 0;
  std::string query, nameSpace;
  return WMIQueryForNode(row, query, nameSpace) > 0 ? 1 : 0;
}

int AuditPresentation::WMIQueryForNode(RowId row, std::string& query, std::string& nameSpace) const {
  nameSpace = "cimv2";
  query.clear();
  const TreeRowRecord* record = tree != nullptr ? tree->Row(row) : nullptr;
  if (record == nullptr) return 0;
  for (const WmiClassOfCaption& entry : kWmiClasses) {
    if (record->caption == entry.caption) {
      query = "SELECT * FROM " + std::string(entry.wmiClass);
      break;
    }
  }
  return static_cast<int>(query.size());
}

int AuditPresentation::Show(const Audit_Information* audit) {
  if (audit == nullptr || tree == nullptr) return -1;
  const AuditHead& head = audit->head;
  const PK_WMI_Common* common = audit->Common();
  const AuditShownValues shown = ShownValues(*audit, fillIn, deviceId, deviceMemoryMb);

  if (head.time < oldestTime) oldestTime = head.time;
  lastDateTimeText = TimeTag::FromRaw(head.time).DateTimeText();
  const RowId root = AddRow(kNoRow, kAuditRowRoot, lastDateTimeText, "");
  lastRoot = root;

  const auto& texts = audit->texts;
  const auto text = [&](int index) { return texts[static_cast<std::size_t>(index)].value_or(""); };
  const auto has = [&](int index) { return texts[static_cast<std::size_t>(index)].has_value(); };

  // Operating system.
  {
    const RowId s = AddRow(root, 0x10001, "Operating System", AuditOsName(*audit, deviceSuiteFlags));
    AddRow(s, 2, "Service pack", Num(head.osVersion & 0xF));
    if (head.build != 0) AddRow(s, 3, "Build", Num(head.build));
    if (head.language != 0) AddRow(s, 4, "Language", LanguageName(head.language));
    if (const auto date = AuditInstallDateText(head.installDate)) AddRow(s, 5, "Installed", *date);
    AddRow(s, 6, "Owner", text(2));
  }

  // The user logged on at the audit.
  if ((head.userId & 0x7FFFFFFF) != 0) {
    const DynamicData* user = AuditUser(model, head.userId);
    if (user != nullptr) {
      const RowId s = AddRow(root, kAuditRowSection, "User", Utf16ToUtf8(user->DisplayName(1)));
      AddRow(s, 32, "Username", user->Name());
      if (!user->Description().empty()) AddRow(s, 33, "Full Name", user->Description());
    } else {
      const RowId s = AddRow(root, kAuditRowSection, "User", "[n/a]");
      AddRow(s, 0, "User", "Unknown (The user is deleted)");
    }
  }

  // System.
  {
    std::string value;
    if (has(5)) value += text(5) + ". ";
    if (has(3)) value += text(3) + ". ";
    if (has(4)) value += text(4) + ".";
    const RowId s = AddRow(root, kAuditRowSection, "System", value);
    if (has(5)) AddRow(s, 65, "Vendor", text(5));
    if (has(3)) AddRow(s, 66, "ID", text(3));
    if (has(4)) AddRow(s, 67, "Model", text(4));
    if (common != nullptr) {
      if (NotEmpty(common->biosDescription)) AddRow(s, 70, "BIOS description", common->biosDescription);
      if (NotEmpty(common->biosVersion)) AddRow(s, 71, "BIOS vendor", common->biosVersion);
      if (NotEmpty(common->smbiosBiosVersion)) AddRow(s, 72, "BIOS version", common->smbiosBiosVersion);
      if (NotEmpty(common->bootDirectory)) AddRow(s, 80, "Boot directory", common->bootDirectory);
      if (NotEmpty(common->bootDescription)) AddRow(s, 81, "Boot description", common->bootDescription);
    }
    const std::uint32_t macHigh = static_cast<std::uint32_t>(shown.mac >> 32);
    const std::uint32_t macLow = static_cast<std::uint32_t>(shown.mac);
    if (possiblyVirtual && macHigh == 0 && macLow < 0x0FFFFFFF) {
      const RowId v = AddRow(s, kAuditRowFlagged, "Possible virtual/alias device", "");
      const DynamicData* host = model != nullptr ? model->FindNode(nullptr, macLow, false) : nullptr;
      AddRow(v, 64, "Host server", host != nullptr ? host->Name() : "[unknown]");
    }
    const auto deviceMac = static_cast<std::int64_t>(deviceId.Value());
    if (SystemTools::IsVirtualMachineMac(deviceMac)) {
      // Shown as a flagged row whatever its code's style.
      AddRow(s, 64 | kAuditRowStyle2, "Virtual machine provider", SystemTools::VirtualMachineVendor(deviceMac));
    }
    if (common != nullptr) {
      CountGroup devices(*this, s, "System devices");
      for (const PK_WMI_Hardware* h = common->hardware; h != nullptr; h = h->next) {
        const RowId r = devices.Add(100, Str(h->name), Str(h->manufacturer));
        AddRow(r, 104, "Interface", DeviceBusTypeName(static_cast<std::int32_t>(h->bus)));
        if (h->service != nullptr) AddRow(r, 102, "Service", h->service);
        if (h->pnpDeviceId != nullptr) AddRow(r, 103, "PnP Device ID", h->pnpDeviceId);
      }
    }
    if (common != nullptr) {
      CountGroup slots(*this, s, "System slots");
      for (const PK_WMI_SystemSlots* slot = common->systemSlots; slot != nullptr; slot = slot->next) {
        const RowId r = slots.Add(110, Str(slot->slotDesignation), SlotUsageName(slot->currentUsage));
        AddRow(r, 112, "Data width", SlotDataWidthName(slot->maxDataWidth));
        AddRow(r, 113, "Hotplug support", YesNo(slot->supportsHotPlug == 1));
      }
    }
    if (common != nullptr) {
      CountGroup variables(*this, s, "System variables");
      for (const PK_WMI_Environment* e = common->environment; e != nullptr; e = e->next) {
        variables.Add(100, Str(e->name), Str(e->variableValue));
      }
    }
  }

  // Network address.
  {
    std::string value = "IPv4: " + audit->IPv4Text();
    if (common != nullptr && (common->ipv6[2] != 0 || common->ipv6[3] != 0)) value += ". IPv6: " + audit->IPv6Text();
    const RowId s = AddRow(root, 0x10100, "Network address", value);
    if (deviceId.IsMacAddress()) AddRow(s, 257, "MAC address", deviceId.MacAddressText());
    if (common != nullptr) {
      CountGroup adapters(*this, s, "Network Adapters", kAuditRowGroup, value);
      for (const PK_WMI_NetworkAdapter* a = common->networkAdapters; a != nullptr; a = a->next) {
        const RowId r =
            adapters.Add(270, Str(a->description), SystemTools::MacText(static_cast<std::int64_t>(a->macAddress)));
        AddRow(r, 271, "Network name", Str(a->connectionId));
        AddRow(r, 275, "IP Addresses", TextTools::ReplaceAll(Str(a->addresses), ";", "; "));
        AddRow(r, 272, NetworkAdapterTypeName(a->adapterType), NetConnectionStatusName(a->connectionStatus));
        AddRow(r, 275, "DHCP Assigned address", YesNo(a->dhcpEnabled == 1));
        if (a->speed != 0xFFFFFFFF) AddRow(r, 276, "Adapter speed", FormatTools::BitRateText(3, 0, a->speed) + "/s");
      }
    }
  }

  // Memory.
  {
    const RowId s = AddRow(root, 0x10140, "Memory", Mb(shown.totalMemoryMb, 0));
    AddRow(s, 330, "Memory slots", Num(head.memorySlots));
    AddRow(s, 331, "Memory slots used", Num(head.memorySlotsUsed));
    AddRow(s, 332, "Installable capacity", Mb(head.installableMemoryMB, 0));
    AddRow(s, 321, "Used", Mb(static_cast<double>(shown.totalMemoryMb) - head.freeMemoryMB, 0));
    AddRow(s, 322, "Free", Mb(head.freeMemoryMB, 0));
    AddRow(s, 323, "Virtual memory", Mb(head.virtualMemoryMB, 0));
    if (common != nullptr) {
      CountGroup modules(*this, s, "Modules", 0x20154);
      for (const PK_WMI_MemoryBlocks* m = common->memoryBlocks; m != nullptr; m = m->next) {
        modules.Add(341, Mb(m->capacity, 0), MemoryFormFactorName(m->formFactor));
      }
    }
  }

  // Disk drives, partitions and shares.
  {
    const RowId s = AddRow(root, kAuditRowSection, "Disk drives",
                           "(" + Num(head.diskDrives) + " - " + Mb(head.diskSizeMB, 0) + ")");
    AddRow(s, 384, "Size", Mb(head.diskSizeMB, 0));
    AddRow(s, 385, "Used", Mb(static_cast<double>(head.diskSizeMB) - head.diskFreeMB, 0));
    AddRow(s, 386, "Free", Mb(head.diskFreeMB, 0));
    const bool hasDisks = common != nullptr && common->logicalDisks != nullptr;
    const RowId partitions =
        AddRow(s, 388 | (hasDisks ? kAuditRowGroup : 0), "Partitions", "(" + Num(head.partitions) + ")");
    int index = 0;
    for (const PK_WMI_LogicalDisks* d = hasDisks ? common->logicalDisks : nullptr; d != nullptr; d = d->next) {
      const std::string type = DriveTypeName(static_cast<std::int32_t>(d->driveType));
      const RowId r = AddRow(partitions, 400, AuditDiskCaption(*d), type, index++);
      if (d->size != 0) {
        AddRow(r, 402, "Size", Mb(static_cast<double>(d->size), 2));
        AddRow(r, 403, "Free", Mb(static_cast<double>(d->freeSpace), 2));
        AddRow(r, 404, "Used", Mb(static_cast<double>(d->size) - static_cast<double>(d->freeSpace), 2));
      }
      AddRow(r, 405, "File system", Str(d->fileSystem));
      const RowId settings = AddRow(r, kAuditRowStyle2, "Settings", "");
      AddRow(settings, 407, "Compressed", YesNo(d->compressed == 1));
      AddRow(settings, 408, "Quotas disabled", YesNo(d->quotasDisabled == 1));
      AddRow(settings, 409, "Disk Quotas supported", YesNo(d->supportsDiskQuotas == 1));
      AddRow(settings, 410, "Volume Dirty", YesNo(d->volumeDirty == 1));
    }
    if (common != nullptr) {
      PlainGroup drives(*this, s, "Drive Information");
      for (const PK_WMI_HDData* d = common->diskDrives; d != nullptr; d = d->next) {
        const RowId r = drives.Add(420, Str(d->model), Str(d->name));
        AddRow(r, 422, FormatTools::ByteSizeText(4, 2, static_cast<double>(d->size)),
               d->partitions == 0xFFFF ? std::string() : Num(d->partitions) + " partitions");
        AddRow(r, 423, "Interface", DeviceBusTypeName(static_cast<std::int32_t>(d->interfaceBus)));
        AddRow(r, 425, "Mounted", YesNo(d->mediaLoaded == 1));
        const RowId setup = AddRow(r, 426, "Disk setup", "");
        AddRow(setup, 427, "Heads", Num(d->totalHeads));
        AddRow(setup, 428, "Cylinders", Num(d->totalCylinders));
        const RowId tracks = AddRow(setup, 429, "Tracks", Num(d->totalTracks));
        AddRow(tracks, 430, "Tracks Per Cylinder", Num(d->tracksPerCylinder));
        const RowId sectors = AddRow(setup, 431, "Sectors", Num(d->totalSectors));
        AddRow(sectors, 432, "Sectors Per Track", Num(d->sectorsPerTrack));
        AddRow(sectors, 433, "Bytes Per Sector", Num(d->bytesPerSector) + "bytes");
      }
      CountGroup shares(*this, s, "Shares");
      for (const PK_WMI_Shares* share = common->shares; share != nullptr; share = share->next) {
        const RowId r = shares.Add(450, Str(share->name), ShareTypeName(static_cast<std::int32_t>(share->type)));
        if (NotEmpty(share->path)) AddRow(r, 451, "Path", share->path);
      }
    }
  }

  // Processor.
  {
    const RowId s = AddRow(root, 0x10201, "Processor", Trimmed(text(0)));
    AddRow(s, 0x200208, "CPU Load (%)", Num(head.load));
    const RowId cores = AddRow(s, 0x200200, "Processing cores", Num(head.logicalProcessors));
    if (audit->IsMulticore()) AddRow(cores, kAuditRowFlagged, "Multicore", "");
    if (head.cores != 0 && head.cores != static_cast<std::uint8_t>(head.logicalProcessors)) {
      AddRow(s, 0x200206, "Physical cores", Num(head.cores));
    }
    AddRow(s, 514, "Manufacturer", text(1));
    AddRow(s, 515, "Frequency", FormatTools::FrequencyText(2, 0, head.clockMHz));
    if (head.busClockMHz != 0xFFFF) AddRow(s, 516, "Bus frequency", FormatTools::FrequencyText(2, 0, head.busClockMHz));
    AddRow(s, 517, "Data Execution Prevention", OsTools::DepStatusText(head.dep));
    if (head.sockets != 0) AddRow(s, 0x200207, "Sockets", Num(head.sockets));
    if (common != nullptr) {
      PlainGroup details(*this, s, "Details");
      for (const PK_WMI_CPU* c = common->processors; c != nullptr; c = c->next) {
        const RowId r = details.Add(530, Str(c->manufacturer), FormatTools::FrequencyText(2, 2, c->currentClockSpeed));
        if (c->maxClockSpeed != c->currentClockSpeed) {
          AddRow(r, 532, "Max frequency", FormatTools::FrequencyText(2, 2, c->maxClockSpeed));
        }
        const RowId bus = AddRow(r, 533, "Bus speed", FormatTools::FrequencyText(2, 0, c->extClock));
        AddRow(bus, 534, "Address width", Num(c->addressWidth) + " bit");
        AddRow(bus, 535, "Data width", Num(c->dataWidth) + " bit");
        AddRow(r, 536, "Current voltage", fmt::format("{:.1f} volt", c->currentVoltage / 10.0));
        AddRow(r, 537, "Stepping", Num(c->stepping));
        AddRow(r, 538, "Upgrade method", ProcessorUpgradeMethodName(c->upgradeMethod));
      }
      PlainGroup caches(*this, s, "Cache");
      for (const PK_WMI_CacheData* c = common->cacheList; c != nullptr; c = c->next) {
        const RowId r = caches.Add(550, CacheLevelName(c->level), FormatTools::ByteSizeText(3, 0, c->installedSize));
        AddRow(r, 552, "Associativity", CacheAssociativityName(c->associativity));
        AddRow(r, 553, "Write Policy", CacheWritePolicyName(c->writePolicy));
        AddRow(r, 554, "Type", CacheTypeName(c->cacheType));
      }
    }
  }
  if (common == nullptr) return 1;

  // Printers.
  if (common->printers != nullptr) {
    const RowId s = AddRow(root, kAuditRowSection, "Printers", "");
    int count = 0;
    for (const PK_WMI_Printers* p = common->printers; p != nullptr; p = p->next) {
      const bool isDefault = p->isDefault == 1;
      const RowId r = AddRow(s, 0x240 | (isDefault ? kAuditRowFlagged : 0), Str(p->name), Str(p->portName), count++);
      if (isDefault) AddRow(r, 582, "Default printer", "");
      AddRow(r, 578, "Print processor", Str(p->printProcessor));
      AddRow(r, 580, "Resolution, Horizontal", Num(p->horizontalResolution));
      AddRow(r, 581, "Resolution, Vertical", Num(p->verticalResolution));
    }
    tree->SetSecondText(s, "(" + Num(count) + ")");
  }

  // Multimedia.
  if (common->sound != nullptr || common->video != nullptr || common->monitors != nullptr ||
      common->keyboards != nullptr || common->pointingDevices != nullptr || common->portConnectors != nullptr) {
    const RowId s = AddRow(root, kAuditRowSection, "Multimedia", "");
    {
      CountGroup sound(*this, s, "Sound");
      for (const PK_WMI_Sound* d = common->sound; d != nullptr; d = d->next) {
        sound.Add(640, Str(d->caption), DeviceBusTypeName(static_cast<std::int32_t>(d->bus)));
      }
    }
    {
      CountGroup graphic(*this, s, "Graphic");
      for (const PK_WMI_Video* v = common->video; v != nullptr; v = v->next) {
        std::string value = FormatTools::ByteSizeText(4, 0, v->adapterRam) + " RAM ";
        if (NotEmpty(v->adapterDacType)) value += "(" + std::string(v->adapterDacType) + ")";
        const RowId r = graphic.Add(650, Str(v->caption), value);
        AddRow(r, 653, "Current resolution",
               Num(v->currentHorizontalResolution) + " x " + Num(v->currentVerticalResolution) + ", " +
                   Num(v->currentBitsPerPixel) + "bpp");
        const RowId refresh = AddRow(r, 656, "Refresh rate", Num(v->currentRefreshRate) + "Hz");
        AddRow(refresh, 657, "Min", Num(v->minRefreshRate));
        AddRow(refresh, 658, "Max", Num(v->maxRefreshRate));
        const RowId driver = AddRow(r, 659, "Driver version", Str(v->driverVersion));
        AddRow(driver, 660, "Driver date", AuditInstallDateText(v->driverDate).value_or(""));
      }
    }
    {
      CountGroup monitors(*this, s, "Monitors");
      for (const PK_WMI_Monitor* m = common->monitors; m != nullptr; m = m->next) {
        const RowId r = monitors.Add(670, Str(m->name), Str(m->monitorManufacturer));
        AddRow(r, 672, "Width, Height", Num(m->screenWidth) + " x " + Num(m->screenHeight) + " pixels");
        AddRow(r, 674, "Pixels Per Inch (PPI), Width, Height",
               Num(m->pixelsPerXLogicalInch) + " x " + Num(m->pixelsPerYLogicalInch));
      }
    }
    {
      CountGroup keyboards(*this, s, "Keyboards");
      for (const PK_WMI_Keyboard* k = common->keyboards; k != nullptr; k = k->next) {
        const RowId r = keyboards.Add(680, Str(k->caption), Str(k->description));
        AddRow(r, 681, "Language", LanguageName(static_cast<std::int32_t>(k->layout)));
        AddRow(r, 682, "InterFace", DeviceBusTypeName(static_cast<std::int32_t>(k->bus)));
      }
    }
    {
      CountGroup mice(*this, s, "Mouse");
      for (const PK_WMI_PointingDevice* p = common->pointingDevices; p != nullptr; p = p->next) {
        const RowId r = mice.Add(690, Str(p->caption), Str(p->manufacturer));
        AddRow(r, 691, "InterFace", DeviceBusTypeName(static_cast<std::int32_t>(p->bus)));
      }
    }
    {
      CountGroup ports(*this, s, "Device ports");
      for (const PK_WMI_PortConnector* p = common->portConnectors; p != nullptr; p = p->next) {
        ports.Add(690, PortConnectorTypeName(p->portType), Num(p->count));
      }
    }
  }

  // Processes and services.
  if (common->services != nullptr || common->processes != nullptr) {
    const RowId s = AddRow(root, kAuditRowSection, "Processes & Services", "");
    {
      CountGroup services(*this, s, "Services");
      for (const PK_WMI_Services* v = common->services; v != nullptr; v = v->next) {
        const RowId r = services.Add(896, Str(v->displayName), Str(v->description));
        if (Str(v->caption) != Str(v->displayName)) AddRow(r, 898, "Caption", Str(v->caption));
        AddRow(r, 901, "Running", YesNo(v->started == 1));
        AddRow(r, 899, "Start as", Str(v->startName));
        AddRow(r, 900, "Startup", ServiceStartModeName(v->startMode));
        AddRow(r, 902, "Accepts pause", YesNo(v->acceptPause == 1));
        AddRow(r, 903, "Accepts stop", YesNo(v->acceptStop == 1));
        AddRow(r, 904, "System service", YesNo(v->isDriver == 1));
        AddRow(r, 905, "Error control", ServiceErrorControlName(v->errorControl));
      }
    }
    {
      CountGroup processes(*this, s, "Processes");
      for (const PK_WMI_Process* p = common->processes; p != nullptr; p = p->next) {
        const RowId r = processes.Add(950, Str(p->caption), Str(p->executablePath));
        if (NotEmpty(p->commandLine)) AddRow(r, 951, "Command line", p->commandLine);
        AddRow(r, 952, "Priority", Num(p->priority));
        AddRow(r, 953, "Memory usage", FormatTools::ByteSizeText(3, 2, p->workingSetKB));
        AddRow(r, 954, "Runtime", Num(p->processorSeconds) + "s");
      }
    }
  }

  // Hot fixes and installed programs.
  if (common->hotFixes != nullptr || common->software != nullptr) {
    const RowId s = AddRow(root, kAuditRowSection, "Program information", "");
    {
      CountGroup fixes(*this, s, "Hotfixes");
      for (const PK_WMI_QFE* q = common->hotFixes; q != nullptr; q = q->next) {
        RowId r;
        if (NotEmpty(q->description)) {
          r = fixes.Add(1024, q->description, Str(q->installDate));
          AddRow(r, 1027, "Service pack level", Str(q->servicePackInEffect));
        } else {
          r = fixes.Add(1025, Str(q->servicePackInEffect), Str(q->installDate));
        }
        if (NotEmpty(q->fixComments)) AddRow(r, 1026, "Comments", q->fixComments);
      }
    }
    {
      CountGroup programs(*this, s, "Programs");
      for (const PK_WMI_Software* p = common->software; p != nullptr; p = p->next) {
        const RowId r = programs.Add(1050, Str(p->description), Str(p->vendor));
        AddRow(r, 1052, "Version", Str(p->version));
        AddRow(r, 1053, "Installation date", Str(p->installDate));
      }
    }
  }
  return 1;
}

}  // namespace qv
