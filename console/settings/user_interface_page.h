// The page "User interface" (tag 2): the console's colours, calendars,
// default day counts and hints, all values of ClientSetupData. Apply stores
// them, has the main window apply its column sets again ({0, 18}) and saves
// the console settings.
#pragma once

#include <memory>

#include "console/settings/settings_page.h"

namespace qv {

class UserInterfacePage : public SettingsPage {
 public:
  static constexpr int32_t kTag = 2;
  UserInterfacePage();

  bool Press(std::string_view button, SettingsChannels& channels) override;

 protected:
  void DoLoad(SettingsChannels& channels) override;
  void DoApply(SettingsChannels& channels) override;
};

std::unique_ptr<SettingsPage> MakeUserInterfacePage();

}  // namespace qv
