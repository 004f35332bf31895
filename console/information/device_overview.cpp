#include "console/information/device_overview.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

#include "common/base/format_tools.h"
#include "common/base/fixed_text.h"
#include "common/base/mac_address.h"
#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "common/records/audit_information.h"
#include "common/records/device_type.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "console/lists/record_audit_facts.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {

namespace {

constexpr uint32_t kVirtualServerRoles = (1u << 24) | (1u << 26);

// Joins the parts that are not empty with ". ".
std::string Joined(std::initializer_list<std::string> parts) {
  std::string text;
  for (const std::string& part : parts) {
    if (!part.empty()) TextTools::AppendWithSeparator(text, part, ". ");
  }
  return text;
}

std::string WithoutLineBreaks(std::string text) {
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }), text.end());
  return text;
}

// "<used> used (<percent>)" of a size, from the unit of both values.
std::string UsedText(int unit, double used, double size) {
  return FormatTools::ByteSizeText(unit, 0, used) + " used (" + FormatTools::PercentText(used, size, 0) + ")";
}

}  // namespace

uint32_t OverviewColourRgb(OverviewColour colour) {
  switch (colour) {
    case OverviewColour::kRed: return 0xFF0000;
    case OverviewColour::kGreyText: return 0x808080;
    case OverviewColour::kBlue: return 0x0000FF;
    default: return 0x000000;
  }
}

std::string UserCaption(const DynamicData& user) {
  const std::string description = user.Description();
  return description.empty() ? user.Name() : description + " (" + user.Name() + ")";
}

std::string DeviceVirtualMachineVendor(const ObjectId& objectId) {
  return SystemTools::VirtualMachineVendor(static_cast<int64_t>(objectId.Value()));
}

const OverviewLabel* DeviceOverview::Label(std::string_view name) const {
  for (const OverviewLabel& label : labels) {
    if (label.name == name) return &label;
  }
  return nullptr;
}

const OverviewIcon* DeviceOverview::Icon(std::string_view name) const {
  for (const OverviewIcon& icon : icons) {
    if (icon.name == name) return &icon;
  }
  return nullptr;
}

DeviceOverview OverviewOf(const DynamicData& device, EngineData& model, const DomainWorkGroup* domain,
                          const Audit_Information* audit, bool remoteDesktopClient) {
  DeviceOverview page;
  const DeviceIdentity& id = device.plus.identity;
  std::optional<RecordAuditFacts> facts;
  if (audit != nullptr) facts = RecordAuditFactsOf(*audit);
  const auto add = [&page](std::string name, std::string text, OverviewColour colour = OverviewColour::kWindowText,
                           std::string hint = {}) {
    page.labels.push_back({std::move(name), std::move(text), colour, std::move(hint), false});
    return &page.labels.back();
  };

  // Name, operating system, description and type.
  // The name, and the description's head in brackets when it says more.
  const std::string description = device.Description();
  add("DeviceName", description.empty() ? device.Name() : Utf16ToUtf8(device.DisplayName(2)));
  const bool obsolete = device.IsObsolete();
  add("Sys_OS", id.osVersion != 0 ? id.OsNameWithServicePack() : std::string())->strikeOut = obsolete;
  add("Info_Des", WithoutLineBreaks(description.empty() ? device.DescriptionHead() : description));
  std::string type = DeviceTypeName(device.basic.deviceType);
  if (const std::string roles = device.RoleText(); !roles.empty()) type += "   [" + roles + "]";
  add("Sys_Device", type);

  // The user logged on.
  // A user's picture until the user is known.
  OverviewIcon userIcon{"Icon_user", true, device.basic.loggedOnUserId != 0,
                        DeviceTypeImageIndex(kDeviceUser, false, false, false, false), {}};
  if (device.basic.loggedOnUserId != 0) {
    const DynamicData* user = FindUserRecord(model, device.basic.loggedOnUserId);
    if (user != nullptr) {
      std::string text = UserCaption(*user);
      if ((user->flags & kDdUserInDirectory) == 0) text += " [Local user]";
      add("Sys_User", text);
      userIcon.image = user->ImageIndex(false);
    } else {
      add("Sys_User", "<Unknown>");
    }
  } else {
    const bool notAnswering = static_cast<int16_t>(device.basic.pingResult) <= 0;
    if (notAnswering) {
      add("Sys_User", obsolete ? "Device obsolete" : "Device offline", OverviewColour::kRed);
    } else {
      add("Sys_User", "");
    }
  }

  // Events and notifications.
  const int monitors = device.MonitorCount(domain, model.FirstMonitor());
  const std::string monitorHint = std::to_string(monitors) + " active monitors";
  if (device.basic.openEvents != 0) {
    add("EventInfo", std::to_string(device.basic.openEvents) + " events", OverviewColour::kRed, monitorHint);
  } else {
    add("EventInfo", "No events", OverviewColour::kWindowText,
        monitors > 0 ? monitorHint : "There are currently no active monitors");
  }
  add("NotificationInfo", device.notificationCount == 0 ? std::string("No notifications")
                                                        : std::to_string(device.notificationCount) + " notifications");

  // The system box: a virtual server names its host and maker.
  const bool virtualServer = (device.basic.serverTypes & kVirtualServerRoles) != 0;
  const bool possiblyVirtual = (device.basic.hardwareBits & kHwVirtualMachine) != 0;
  if (virtualServer || possiblyVirtual) {
    page.systemCaption = virtualServer ? "Virtual server" : "Possible virtual/alias device";
    const uint32_t hostId = id.objectId.Number();
    const DynamicData* host =
        hostId != 0 && model.FirstDevice() != nullptr ? model.FindNode(model.FirstDevice(), hostId, false) : nullptr;
    page.systemCaption += host != nullptr ? ". Host: " + host->Name() : std::string(". Host unknown");
    if (const std::string vendor = DeviceVirtualMachineVendor(id.objectId); !vendor.empty()) {
      page.systemCaption += " (Provider: " + vendor + ")";
    }
  } else {
    page.systemCaption = "System";
  }

  // Processor, memory, disc, addresses and the machine.
  // A size or frequency of 0 is not known: it adds nothing.
  const int load = device.basic.CpuLoad();
  const std::string cpu =
      Joined({device.processorMhz != 0 ? FormatTools::FrequencyText(2, 0, device.processorMhz) : std::string(),
              load != 0 ? "Load: " + std::to_string(load) + "%" : std::string(),
              facts ? std::string(TextTools::Trim(facts->processorName)) : std::string()});
  std::string memory;
  if (id.memoryMb != 0) memory = FormatTools::ByteSizeText(2, 0, id.memoryMb);
  if (device.memoryInUseMb != 0) {
    memory = Joined({memory, UsedText(2, device.memoryInUseMb, id.memoryMb)});
  }
  std::string disc;
  if (device.plus.diskTotalGb != 0) disc = FormatTools::ByteSizeText(1, 0, device.plus.diskTotalGb);
  if (device.diskInUseGb != 0) disc = Joined({disc, UsedText(1, device.diskInUseGb, device.plus.diskTotalGb)});
  const auto words = id.IPv6Words();
  const bool hasIPv6 = std::any_of(words.begin(), words.end(), [](uint32_t w) { return w != 0; });
  const std::string addresses = Joined({id.ipv4 != 0 ? "IPv4: " + id.IPv4Text() : std::string(),
                                        hasIPv6 ? "IPv6: " + id.IPv6Text() : std::string(),
                                        id.objectId.IsMacAddress() ? "MAC: " + MACAddressText(id.objectId) : std::string()});
  const std::string machine = facts ? Joined({facts->vendor, facts->model, facts->identifier}) : std::string();
  for (const auto& [label, text] : {std::pair<const char*, std::string>{"Info_CPU", cpu},
                                    {"Info_Mem", memory},
                                    {"Info_Disk", disc},
                                    {"Info_IP", addresses},
                                    {"Info_Main", machine}}) {
    if (text.empty()) {
      add(label, "No information", OverviewColour::kGreyText);
    } else {
      add(label, text);
    }
  }

  // Domain, up-time and state.
  page.icons.push_back({"DomainIcon", true, true, domain != nullptr ? domain->ImageIndex() : 0, {}});
  add("Info_Domain", domain != nullptr ? domain->FullName() : std::string());
  add("Info_UpPro", "Uptime: " + FormatTools::PercentText(device.secondsOnline,
                                                          double(device.secondsOnline) + double(device.secondsOffline), 2));
  page.icons.push_back({"DeviceUp", true, true, device.StatusImageIndex(), {}});
  page.icons.push_back(userIcon);

  // Peripherals and security products by the bits of the peripheral word.
  const uint32_t bits = device.basic.hardwareBits;
  const struct {
    const char* name;
    int bit;
    const char* hint;
  } flagged[] = {{"ToolFloppy", 0, "Floppy drive"},       {"ToolUSB", 1, "USB"},
                 {"ToolFirewire", 2, "Firewire"},         {"ToolIR", 3, "Infrared adapter"},
                 {"ToolPCCard", 4, "PC Card"},            {"ToolBattery", 5, "Battery"},
                 {"SecurityAntivirus", 6, "Antivirus"},   {"SecurityFireWall", 7, "Firewall"},
                 {"SecurityAntispyware", 10, "Antispyware"}};
  for (const auto& icon : flagged) {
    page.icons.push_back({icon.name, (bits & (1u << icon.bit)) != 0, true, -1, icon.hint});
  }
  if (facts) {
    const struct {
      const char* icon;
      const char* product;
      const char* installed;
      int text;
    } security[] = {{"SecurityAntivirus", "Antivirus product: ", "Antivirus installed", 0},
                    {"SecurityAntispyware", "Antispyware product: ", "Antispyware installed", 1},
                    {"SecurityFireWall", "Firewall product: ", "Firewall installed", 2}};
    for (const auto& s : security) {
      for (OverviewIcon& icon : page.icons) {
        if (icon.name != s.icon) continue;
        const std::string& product = facts->securityTexts[s.text];
        icon.hint = icon.visible && !product.empty() ? s.product + product : std::string(s.installed);
      }
    }
  }
  page.icons.push_back({"ToolRDP", device.HasRemoteDesktop() && remoteDesktopClient, true, -1, "Remote Desktop"});

  add("ErrorInfo", device.basic.auditError != 0 ? "Error: " + DynamicData::AuditErrorText(device.basic.auditError)
                                               : std::string());
  return page;
}

}  // namespace qv
