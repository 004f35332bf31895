#include "console/settings/discovery_page.h"

#include <algorithm>

#include "common/model/engine_data.h"
#include "common/settings/file_connection_control.h"
#include "common/settings/hosts_file.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/console_services.h"
#include "console/settings/engine_block.h"
#include "console/settings/name_list_controls.h"
#include "console/tools/change_refusals.h"
#include "console/settings/settings_channels.h"

namespace qv {
namespace {

constexpr int64_t kDefaultRediscoverMinutes = 60;

// The boxes that are a bit of option word 2.
struct DiscoveryBox {
  const char* control;
  uint32_t bit;
};
constexpr DiscoveryBox kDiscoveryBoxes[] = {
    {"Discover_Win", kDiscoveryWindowsNetwork},
    {"Discover_PCList", kDiscoveryComputerLists},
    {"Discover_NetworkList", kDiscoveryNetworkDeviceLists},
    {"Discover_DeviceLists", kDiscoveryDeviceLists},
    {"Discover_HOSTS", kDiscoveryHostsFile},
    {"DetectHost", kDiscoveryAlwaysDetectHost},
};

}  // namespace

std::string DesktopFolderAddress(const std::string& folder) {
  if (!folder.starts_with("\\\\")) return folder;
  std::string address = "smb://" + folder.substr(2);
  std::replace(address.begin(), address.end(), '\\', '/');
  return address;
}

DiscoveryPage::DiscoveryPage()
    : SettingsPage(kTag, "_Discovery", "Define discovery options and edit device lists", SettingsPageKind::kService) {
  // The box "Discovery methods" holds every choice of how devices are found.
  for (SettingsControl control : {
           CheckControl("Discover_Win", "Windows Network", true),
           CheckControl("Discover_PCList", "Computer device lists", true),
           CheckControl("Discover_NetworkList", "Network device lists", true),
           CheckControl("Discover_DeviceLists", "Device lists", true),
           SettingsControl{.name = "JvImgBtn1", .caption = "Browse", .kind = SettingsControlKind::kButton},
           CheckControl("Discover_HOSTS", "HOSTS file", false),
           SettingsControl{.name = "OpenHOSTS", .caption = "Open", .kind = SettingsControlKind::kButton},
           CheckControl("DetectHost", "Always detect host", true),
           CheckControl("AutoRediscover", "Auto rediscover", true),
           NumberControl("RediscoverMinutes", "Rediscover period (min):", 1, 240, kDefaultRediscoverMinutes),
           CheckControl("AlwaysScan", "Probe all devices in each scan cycle", false),
       }) {
    control.box = "Discovery methods";
    Add(std::move(control));
  }
  // "Devices to ignore": the name box (its drop-down rows the devices'
  // names), the list, its selected rows as the window hands them over, Add,
  // Delete and the count.
  Add({.name = "IgnoreName", .caption = "Device name", .kind = SettingsControlKind::kText, .value = "."});
  Add({.name = "IgnoreBox", .caption = "Devices to ignore", .kind = SettingsControlKind::kList});
  Add({.name = "IgnoreSelection", .kind = SettingsControlKind::kText, .visible = false});
  Add({.name = "AddToIgnore", .caption = "Add", .kind = SettingsControlKind::kButton});
  Add({.name = "DeleteFromIgnore", .caption = "Delete", .kind = SettingsControlKind::kButton});
  Add({.name = "IgnoreCount", .kind = SettingsControlKind::kLabel});
}

void DiscoveryPage::ShowIgnoreList() {
  std::vector<std::string>& rows = At("IgnoreBox").choices;
  rows.clear();
  for (const NameListItem& item : ignore_.Items()) rows.push_back(item.name);
}

void DiscoveryPage::DoLoad(SettingsChannels& channels) {
  const EngineDataStore& store = channels.Model().store;
  SetText("IgnoreName", ".");
  deviceNames_.Fill(channels.Model());
  ignore_.Load(channels.Model());
  ShowIgnoreList();
  SetText("IgnoreSelection", "");
  SetText("IgnoreCount", ignore_.HadTable() ? IgnoreCountText(static_cast<int>(ignore_.Items().size())) : "");
  const bool rediscover = store.rediscoverMinutes != 0;
  SetChecked("AutoRediscover", rediscover);
  SetNumber("RediscoverMinutes", rediscover ? store.rediscoverMinutes : kDefaultRediscoverMinutes);
  SetChecked("AlwaysScan", (store.engineOptions & kEngineOptionProbeAllDevices) != 0);
  for (const DiscoveryBox& box : kDiscoveryBoxes) SetChecked(box.control, (store.discoveryOptions & box.bit) != 0);
  Follow();
}

void DiscoveryPage::Follow() {
  SettingsControl& rediscover = At("AutoRediscover");
  rediscover.enabled = Checked("Discover_Win");
  At("RediscoverMinutes").enabled = rediscover.enabled && Checked("AutoRediscover");
}

void DiscoveryPage::ModelTakenOver(SettingsChannels& channels) { deviceNames_.Renew(channels.Model()); }

void DiscoveryPage::Changed(const SettingsControl&, SettingsChannels*) { Follow(); }

bool DiscoveryPage::Press(std::string_view button, SettingsChannels& channels) {
  ClientSetupData& settings = channels.Settings();
  ShellService* shell = channels.Services() != nullptr ? channels.Services()->shell : nullptr;
  if (button == "AddToIgnore" || button == "DeleteFromIgnore") {
    if (button == "AddToIgnore") {
      AddName(ignore_, Value("IgnoreName"), channels);
    } else {
      ignore_.Remove(SelectedRows(Value("IgnoreSelection")));
    }
    SetText("IgnoreSelection", "");
    ShowIgnoreList();
    SetText("IgnoreCount", IgnoreCountText(static_cast<int>(ignore_.Items().size())));
    return true;
  }
  if (button == "OpenHOSTS") {
    const std::string path = HostsFilePath();
    if (settings.IsRemoteMount()) {
      // The engine reads the hosts file of its own machine.
      channels.ShowStatus("The hosts file is " + path + " on the server " + settings.Mount().Status().server);
      return true;
    }
    if (shell != nullptr) shell->Open(path);
    channels.ShowStatus("Opened: " + path);
    return true;
  }
  if (button == "JvImgBtn1") {
    FileConnectionControl location;
    location.SetLocation(settings.Mount().Status().path, settings.workstationName);
    const std::string folder = location.AccessPath();
    if (folder.empty()) return true;
    if (shell != nullptr) shell->Open(DesktopFolderAddress(folder));
    channels.ShowStatus("Exploring: \"" + folder + "\"");
    return true;
  }
  return false;
}

void DiscoveryPage::DoApply(SettingsChannels& channels) {
  // The ignore list first, each changed entry its own record.
  const NameListEditor::Applied ignored = ApplyIgnoreList(channels.Model(), ignore_);
  if (ignored.failures > 0) channels.Fail(TakeCommitRefusalText(channels.Settings(), ignored.firstFailure));
  ShowIgnoreList();
  SetText("IgnoreCount", ignore_.HadTable() ? IgnoreCountText(static_cast<int>(ignore_.Items().size())) : "");
  EngineDataStore& store = channels.Model().store;
  SetOptionBit(store.engineOptions, kEngineOptionProbeAllDevices, Checked("AlwaysScan"));
  for (const DiscoveryBox& box : kDiscoveryBoxes) SetOptionBit(store.discoveryOptions, box.bit, Checked(box.control));
  // A set box stores the minutes even while it is greyed (Windows network
  // discovery off).
  store.rediscoverMinutes = Checked("AutoRediscover") ? static_cast<uint8_t>(Number("RediscoverMinutes")) : 0;
  CommitEngineSection(channels, kEngineSection);
  CommitEngineSection(channels, kEngineSection3);
}

std::unique_ptr<SettingsPage> MakeDiscoveryPage() { return std::make_unique<DiscoveryPage>(); }

}  // namespace qv
