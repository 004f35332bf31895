// The page "_Location and backup" (tag 203): the engine's folders and its
// daily backup switches, service settings that Apply writes to the
// "\Commit" subkey. Folders show as they are on the database's server.
// Apply refuses missing folders; after it, a notice beside each folder
// whose setting now differs from the folder the engine last used.
#pragma once

#include <memory>

#include "console/settings/settings_page.h"

namespace qv {

class LocationPage : public SettingsPage {
 public:
  static constexpr int32_t kTag = 203;
  LocationPage();

  SettingsPageState State(const ClientSetupData& settings) const override;
  bool Press(std::string_view button, SettingsChannels& channels) override;

 protected:
  void DoLoad(SettingsChannels& channels) override;
  void DoApply(SettingsChannels& channels) override;
  void Changed(const SettingsControl& control, SettingsChannels* channels) override;

 private:
  void Follow();
};

std::unique_ptr<SettingsPage> MakeLocationPage();

}  // namespace qv
