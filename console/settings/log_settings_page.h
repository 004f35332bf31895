// The page "_Log settings" (tag 307): the service log, its time stamps and
// level, the event log and per-device logs; the two "Open" buttons have the
// main window open the service log ({0, 20}) or the event log ({0, 21}).
// Apply commits "_Engine" and writes the service settings.
#pragma once

#include <memory>

#include "console/settings/settings_page.h"

namespace qv {

class LogSettingsPage : public SettingsPage {
 public:
  static constexpr int32_t kTag = 307;
  LogSettingsPage();

  bool Press(std::string_view button, SettingsChannels& channels) override;

 protected:
  void DoLoad(SettingsChannels& channels) override;
  void DoApply(SettingsChannels& channels) override;
  void Changed(const SettingsControl& control, SettingsChannels* channels) override;

 private:
  // The boxes' dependants follow them.
  void Follow();
};

std::unique_ptr<SettingsPage> MakeLogSettingsPage();

}  // namespace qv
