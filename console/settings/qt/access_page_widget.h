// The widgets of "_Access control" (1304): the group "Quorvantis Client -
// Update access" with its note, the radio buttons Allow and Deny, the
// write-access list (NameListPanel, several rows selectable) and the line
// that tells whether this console may change settings (red when it may not,
// green when it may); the group "Kiosk options" with the six boxes under
// "Settings", "Main" and "Options".
//
// User-interface thread only.
#pragma once

#include <QLabel>
#include <QRadioButton>
#include <memory>

#include "console/settings/qt/name_list_panel.h"
#include "console/settings/qt/settings_layout_widget.h"

namespace qv {

class AccessPageWidget : public SettingsLayoutWidget {
 public:
  NameListPanel& List() { return *list_; }

 protected:
  void Lay(const SettingsPage& page, QWidget& root) override;
  void ShowMore(const SettingsPage& page) override;

 private:
  NameListPanel* list_ = nullptr;
  QRadioButton* allow_ = nullptr;
  QRadioButton* deny_ = nullptr;
  QLabel* myAccess_ = nullptr;
};

std::unique_ptr<SettingsPageWidget> MakeAccessPageWidget();

}  // namespace qv
