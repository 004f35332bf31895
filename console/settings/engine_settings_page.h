// The page "_Settings" (tag 301): the idle time between scan cycles, the
// watchdog, trend statistics and the engine's default login. Apply commits
// "_Engine", writes the service settings and has the main window broadcast
// that the data changed ({0, 32766}).
#pragma once

#include <memory>
#include <vector>

#include "console/settings/settings_page.h"

namespace qv {

class EngineSettingsPage : public SettingsPage {
 public:
  static constexpr int32_t kTag = 301;
  EngineSettingsPage();

 protected:
  void DoLoad(SettingsChannels& channels) override;
  void DoApply(SettingsChannels& channels) override;

 private:
  // The login id of each entry of "EngineConnect".
  std::vector<int64_t> loginIds_;
};

std::unique_ptr<SettingsPage> MakeEngineSettingsPage();

}  // namespace qv
