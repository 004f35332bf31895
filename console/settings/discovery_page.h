// The page "_Discovery" (tag 309): how the engine finds devices (the
// Windows network, the device lists, the hosts file, host detection,
// periodic rediscovery, probing every device) and the devices the engine
// ignores ("Devices to ignore", the ignore table). Apply saves the ignore
// list first ("PortMap_1" per changed entry), then commits "_Engine" and
// "_EngineC"; nothing goes to the registry.
//
// "Open" opens the hosts file the engine reads; "Browse" the database
// folder, where the device lists lie. "IgnoreName" drops down the names of
// the model's devices (DeviceNames: record ids sorted by name when the page
// loads, the names read from the device chain as they show), renewed when
// the console takes over a new model.
#pragma once

#include <memory>
#include <string>

#include "console/settings/name_list_controls.h"
#include "console/settings/name_list_editor.h"
#include "console/settings/settings_page.h"

namespace qv {

class DiscoveryPage : public SettingsPage {
 public:
  static constexpr int32_t kTag = 309;
  DiscoveryPage();

  bool Press(std::string_view button, SettingsChannels& channels) override;
  void ModelTakenOver(SettingsChannels& channels) override;
  const NameListEditor& IgnoreList() const { return ignore_; }
  // The rows "IgnoreName" drops down.
  const DeviceNameRows& DeviceNames() const { return deviceNames_; }

 protected:
  void DoLoad(SettingsChannels& channels) override;
  void DoApply(SettingsChannels& channels) override;
  void Changed(const SettingsControl& control, SettingsChannels* channels) override;
  // Names added to or removed from the ignore list and not applied.
  bool EditedBesideControls() const override { return ignore_.Edited(); }

 private:
  void Follow();
  void ShowIgnoreList();
  NameListEditor ignore_{kPortMapIgnoredDevices};
  DeviceNameRows deviceNames_;
};

// The database folder as the desktop opens it: a Windows-form share path
// ("\\srv\c$\dir\") as an smb:// address, any other folder unchanged.
std::string DesktopFolderAddress(const std::string& folder);

std::unique_ptr<SettingsPage> MakeDiscoveryPage();

}  // namespace qv
