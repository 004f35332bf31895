// The page "_Discovery" (tag 309): how the engine finds devices (the
// Windows network, the device lists, the hosts file, host detection,
// periodic rediscovery, probing every device). Apply commits "_Engine" and
// "_EngineC"; nothing goes to the registry.
//
// "Open" opens the hosts file the engine reads; "Browse" the database
// folder, where the device lists lie. The device names for "IgnoreName"
// are read from the model's device chain where they are shown
// (DeviceNameAt), never copied.
#pragma once

#include <memory>
#include <string>

#include "console/settings/settings_page.h"

namespace qv {

class DiscoveryPage : public SettingsPage {
 public:
  static constexpr int32_t kTag = 309;
  DiscoveryPage();

  bool Press(std::string_view button, SettingsChannels& channels) override;

 protected:
  void DoLoad(SettingsChannels& channels) override;
  void DoApply(SettingsChannels& channels) override;
  void Changed(const SettingsControl& control, SettingsChannels* channels) override;

 private:
  void Follow();
};

// The database folder as the desktop opens it: a Windows-form share path
// ("\\srv\c$\dir\") as an smb:// address, any other folder unchanged.
std::string DesktopFolderAddress(const std::string& folder);

std::unique_ptr<SettingsPage> MakeDiscoveryPage();

}  // namespace qv
