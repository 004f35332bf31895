// The Overview and Notifications pages of the user information window.
//
// Overview: the labels UserName (large, bold, struck out when obsolete),
// LoginName, Info_Domain, Info_UpPro, ErrorInfo, EventInfo and
// NotificationInfo, the icons DomainIcon and DeviceTypeIcon, and the
// key-value tree DeviceNumbers (user_overview.h). A click on a value label
// copies it; EventInfo opens the _Monitors page, NotificationInfo the
// Notifications page.
//
// Notifications: NotificationList, multi-line rows of the user's
// notification events, built when the page shows after a full refresh (a
// new user never keeps the rows of the one before); a data change keeps
// them.
//
// User-interface thread only.
#pragma once

#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <map>
#include <memory>
#include <string>

#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/information/qt/overview_controls.h"
#include "console/information/qt/user_page.h"

namespace qv {

class ListViewBinding;

class UserOverviewPage : public UserPage {
  Q_OBJECT

 public:
  UserOverviewPage(TUserInformation& window, QWidget* parent);
  ~UserOverviewPage() override;

  void Refreshed(bool full) override;
  void ShowPage() override;
  QLabel* Label(const std::string& name) const { return controls_.Label(name); }
  QToolButton* Icon(const std::string& name) const { return controls_.Icon(name); }
  RowTree& Tree() { return tree_; }
  RowTreeView& View() { return *view_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  OverviewControls controls_;
  RowTree tree_;
  RowTreeModel model_{tree_};
  std::unique_ptr<ListViewBinding> binding_;
  RowTreeView* view_ = nullptr;
  QMenu* pop_ = nullptr;
  std::string status_;
};

class UserNotificationsPage : public UserPage {
  Q_OBJECT

 public:
  UserNotificationsPage(TUserInformation& window, QWidget* parent);
  ~UserNotificationsPage() override;

  void Refreshed(bool full) override;
  void ShowPage() override;
  RowTree& Tree() { return tree_; }
  RowTreeView& View() { return *view_; }
  // The times the list was built (tests).
  int Builds() const { return builds_; }

 private:
  RowTree tree_;
  RowTreeModel model_{tree_};
  std::unique_ptr<ListViewBinding> binding_;
  RowTreeView* view_ = nullptr;
  QMenu* pop_ = nullptr;
  bool built_ = false;
  int rows_ = 0;
  int builds_ = 0;
};

}  // namespace qv
