// The editable pages of the user information window: _Settings and _Task
// deadline (UserFormPage, controls bound to the window's UserSettingsForm),
// _Notes (the shared NotePane) and _Monitors (the monitors and responses
// that apply to the user, with the buttons that assign them through the
// selection dialog).
//
// User-interface thread only.
#pragma once

#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <functional>
#include <memory>
#include <vector>

#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/information/device_monitor_choice.h"
#include "console/information/qt/form_binder.h"
#include "console/information/qt/note_pane.h"
#include "console/information/qt/user_page.h"
#include "console/information/user_settings.h"

class QFormLayout;

namespace qv {

class ListViewBinding;

class UserFormPage : public UserPage {
  Q_OBJECT

 public:
  // kind: kUserPageSettings or kUserPageTaskDeadline.
  UserFormPage(TUserInformation& window, QWidget* parent, int kind);

  void ShowPage() override { binder_.Show(); }
  template <typename T>
  T* Control(const char* name) const {
    return findChild<T*>(QString::fromLatin1(name));
  }

 private:
  void BuildSettings();
  void BuildDeadline();
  void Refresh();

  QFormLayout* layout_ = nullptr;
  FormBinder<UserSettingsForm> binder_;
  std::vector<std::function<void(const UserSettingsEnabling&)>> enable_;
};

class UserNotesPage : public UserPage {
  Q_OBJECT

 public:
  UserNotesPage(TUserInformation& window, QWidget* parent);
  void ShowPage() override { pane_->ShowPage(); }
  NotePane& Pane() { return *pane_; }

 private:
  NotePane* pane_ = nullptr;
};

class UserMonitorsPage : public UserPage {
  Q_OBJECT

 public:
  UserMonitorsPage(TUserInformation& window, QWidget* parent);
  ~UserMonitorsPage() override;

  void ShowPage() override;
  RowTree& Tree() { return tree_; }
  QCheckBox& ShowPaused() { return *showPaused_; }
  QPushButton& MonitorButton() { return *monitorButton_; }
  QPushButton& ResponseButton() { return *responseButton_; }
  // Replaces the selection dialog (a script in tests and tools).
  void SetChooser(SelectionChooser chooser) { chooser_ = std::move(chooser); }
  // EditMonitorClick.
  void EditMonitorClick(bool responses);

 private:
  RowTree tree_;
  RowTreeModel model_{tree_};
  std::unique_ptr<ListViewBinding> binding_;
  RowTreeView* view_ = nullptr;
  QMenu* pop_ = nullptr;
  QCheckBox* showPaused_ = nullptr;
  QPushButton* monitorButton_ = nullptr;
  QPushButton* responseButton_ = nullptr;
  SelectionChooser chooser_;
};

}  // namespace qv
