// The widgets of "_Security" (1310): the group "Logins" with the sorted
// list, Edit, New and Delete, and below them what keeps Delete off (the
// uses of the selected login); the group "Details" with the usage line,
// the Test button with its list of target devices, the details memo and
// the usage tree (LoginList, a RowTreeView over the page's tree).
//
// Edit, New and a double click open the login editor; Test the login test
// (this computer from the button, a device from its list). Both dialogs are
// window-modal and not waited for: when one closes the page loads again.
// The target list is a pop-up list over a model of the sorted device names
// (a menu of one action per device would take seconds to build).
//
// User-interface thread only.
#pragma once

#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolButton>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/framework/qt/choice_list_model.h"
#include "console/framework/qt/drop_down_list.h"
#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/settings/name_list_controls.h"
#include "console/settings/qt/settings_layout_widget.h"

namespace qv {

class SecurityLoginsPage;
class TEditLogin;
class TLoginTest;

class SecurityPageWidget : public SettingsLayoutWidget {
 public:
  // Opens the login editor for the selected login (none: a new login).
  TEditLogin* OpenEditor(bool newLogin);
  // Opens the login test on a device (0: this computer).
  TLoginTest* OpenTest(std::uint32_t deviceId);
  // Fills and pops up the target list (TestTargetsPopup).
  QListView* PopupTargets();

 protected:
  void Lay(const SettingsPage& page, QWidget& root) override;
  void ShowMore(const SettingsPage& page) override;

 private:
  const SecurityLoginsPage* page_ = nullptr;
  QListWidget* items_ = nullptr;
  QPlainTextEdit* details_ = nullptr;
  QToolButton* test_ = nullptr;
  QToolButton* arrow_ = nullptr;
  DropDownList* targets_ = nullptr;
  ChoiceListModel* targetNames_ = nullptr;
  DeviceNameRows targetRows_;  // what the pop-up lists, read from the model
  std::unique_ptr<RowTreeModel> usageModel_;
  RowTreeView* usage_ = nullptr;
  std::vector<std::string> shownItems_;
};

std::unique_ptr<SettingsPageWidget> MakeSecurityPageWidget();

}  // namespace qv
