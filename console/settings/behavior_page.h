// The page "Behavior" (tag 1): the default database and its detection,
// the mount and commit switches, start at login and the tray icon, values
// of ClientSetupData. "Start at login" is the desktop's autostart entry
// ($XDG_CONFIG_HOME/autostart/vandrel.desktop), written or removed by
// Apply; the box shows whether it exists. "Detect" reads the database
// location from the service settings of the machine in "ServerBox" (the
// setup wizard's client page detects through the same function).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "console/settings/settings_page.h"

namespace qv {

class BehaviorPage : public SettingsPage {
 public:
  static constexpr int32_t kTag = 1;
  BehaviorPage();

  bool Press(std::string_view button, SettingsChannels& channels) override;

 protected:
  void DoLoad(SettingsChannels& channels) override;
  void DoApply(SettingsChannels& channels) override;
  void Changed(const SettingsControl& control, SettingsChannels* channels) override;

 private:
  // The tray boxes follow "Show tray icon"; the main window shows or hides
  // its icon at once.
  void TrayClick(SettingsChannels* channels);
};

// The autostart entry of the console.
std::filesystem::path AutostartFile();
// Its contents: a desktop entry that starts `program`.
std::string AutostartEntry(const std::filesystem::path& program);

// The default database as "Detect" finds it on `server` ("" or "." this
// machine): the location, or the text of the message that refuses it (also
// for a server that cannot be reached or has no service settings, with the
// reason).
struct DetectedDatabase {
  std::string path;
  std::string refusal;
};
DetectedDatabase DetectDatabase(const std::string& server);

std::unique_ptr<SettingsPage> MakeBehaviorPage();

}  // namespace qv
