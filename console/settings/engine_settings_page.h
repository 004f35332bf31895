// The page "_Settings" (tag 301): the idle time between scan cycles, the
// watchdog, trend statistics and the engine's default login. Apply commits
// "_Engine", writes the service settings and has the main window broadcast
// that the data changed ({0, 32766}). "Connect as" lists the logins by id
// (login_choices.h), filled again at each load and model take-over.
#pragma once

#include <cstdint>
#include <memory>

#include "console/settings/settings_page.h"

namespace qv {

class EngineSettingsPage : public SettingsPage {
 public:
  static constexpr int32_t kTag = 301;
  EngineSettingsPage();

 protected:
  void DoLoad(SettingsChannels& channels) override;
  void DoApply(SettingsChannels& channels) override;
  void ModelTakenOver(SettingsChannels& channels) override;

 private:
  // Fills "EngineConnect" selecting `id`; says so when no item carries it.
  void FillLogins(SettingsChannels& channels, int64_t id);
  // The default login as the page loaded it.
  int64_t storedLogin_ = 0;
};

std::unique_ptr<SettingsPage> MakeEngineSettingsPage();

}  // namespace qv
