// The page "_Advanced options" (tag 303): scan, ping and worker options of
// the settings block and three service settings. Apply commits "_Engine"
// and writes the service settings.
#pragma once

#include <memory>

#include "console/settings/settings_page.h"

namespace qv {

class AdvancedOptionsPage : public SettingsPage {
 public:
  static constexpr int32_t kTag = 303;
  AdvancedOptionsPage();

 protected:
  void DoLoad(SettingsChannels& channels) override;
  void DoApply(SettingsChannels& channels) override;
};

std::unique_ptr<SettingsPage> MakeAdvancedOptionsPage();

}  // namespace qv
