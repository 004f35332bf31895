// The page "_Location and backup" (tag 203): the engine's folders and its
// daily backup switches, service settings that Apply writes to the
// "\Commit" subkey. Folders show as they are on the database's server.
// Apply refuses empty folders, and a folder the user changed that does not
// exist here (the engine would make it, or move the database into it) or,
// for the database, one that already holds a database of this name (the
// engine never moves a database over another); each refusal says why and
// nothing is stored. After Apply, a notice beside each folder whose setting
// now differs from the folder the engine last used.
#pragma once

#include <array>
#include <memory>
#include <string>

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
  // Why a changed folder cannot be taken; empty when it can.
  std::string FolderRefusal(size_t folder, SettingsChannels& channels) const;

  // The folder edits as the last load filled them (database, log,
  // per-device, backup).
  std::array<std::string, 4> loaded_;
};

std::unique_ptr<SettingsPage> MakeLocationPage();

}  // namespace qv
