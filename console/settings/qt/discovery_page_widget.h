// The widgets of "_Discovery" (309): its discovery options as a form on the
// left and the group "Devices to ignore" on the right (the ignore list as a
// NameListPanel with its count; the Delete key in the list deletes).
//
// User-interface thread only.
#pragma once

#include <memory>

#include "console/settings/qt/name_list_panel.h"
#include "console/settings/qt/settings_layout_widget.h"

namespace qv {

class DiscoveryPageWidget : public SettingsLayoutWidget {
 public:
  NameListPanel& IgnoreList() { return *ignore_; }

 protected:
  void Lay(const SettingsPage& page, QWidget& root) override;
  void ShowMore(const SettingsPage& page) override;

 private:
  NameListPanel* ignore_ = nullptr;
};

std::unique_ptr<SettingsPageWidget> MakeDiscoveryPageWidget();

}  // namespace qv
