// TUserInformation: the user information window, window kind 2 ("User
// Information", group 2). It shows one user of the mounted database on its
// pages, chosen in the content index on its left (IndexList, a RowTreeView
// over the pages' stack), with a status bar of three panels (0 the display
// name, 1 the task deadline, 2 the window's status texts).
//
// Orders of group 2 (a frozen window declines them all, so the registry
// offers them elsewhere or opens another window):
//   1..4  show the user (data) on the Overview page, the _Monitors page,
//         the page it shows (3 names a page this window lacks) or the
//         Notifications page; an id that names no user (a device's, or one
//         gone) closes the window (Status -1) and answers 0;
//   any other command is taken and ignored (declined, the registry would
//   open another window for it that never shows).
// DataChanged reloads the user by id: a user gone closes the window; else
// the light refresh runs (the Details and User tracking pages keep what
// they built).
//
// The window holds one count of the main window's busy counter while an
// editable page ("_" caption) is active (TovaWindowBase::SetBusy): taken
// once, given back once, however the window ends.
//
// The widget-free rules live in UserInformation and the page modules
// (user_overview.h, user_account.h, user_timeline.h); this class only shows
// them. The editable pages stand in the index, empty: their settings are
// committed elsewhere.
//
// User-interface thread only.
#pragma once

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/framework/qt/tova_window_base.h"
#include "console/information/information_index.h"
#include "console/information/qt/information_list_host.h"
#include "console/information/user_account.h"
#include "console/information/user_information.h"
#include "console/lists/client_list_settings.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {

class ClientSetupData;
class ListViewBinding;
class UserPage;

class TUserInformation : public TovaWindowBase, public InformationListHost {
  Q_OBJECT

 public:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;
  static constexpr int kMinimumWidth = 750;
  static constexpr int kMinimumHeight = 580;
  static constexpr const char* kHelpPage = "user";
  static constexpr const char* kNoDeadline = "No deadline";

  TUserInformation(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings);
  ~TUserInformation() override;

  // The registry's factory of kind 2.
  static WindowFactory Factory(ConsoleServices& services, ClientSetupData& settings);

  UserInformation& Information() { return information_; }
  ClientSetupData& Settings() override { return settings_; }
  VListViewHandler& Handler() override { return handler_; }
  // The Details page's lookup (the interface library's by default).
  void SetDirectoryLookup(DirectoryLookup lookup) { lookup_ = std::move(lookup); }
  const DirectoryLookup& Lookup() const { return lookup_; }

  // ---- frame ----
  bool SelectPage(int32_t tag);
  int32_t ActivePageTag() const;
  UserPage* Page(int32_t tag) const;
  // Refresh: full when a user is shown, light after a data change.
  void Refresh(bool full);
  std::string StatusText(int panel) const;
  void SetStatusPanel(const std::string& text);
  void KeepSelectedTexts(const std::string& key, const std::string& value) override;
  void ValueToClipBoard(int which) override;
  // The devices placed on the timeline by its last fill (the overview's
  // "known and deleted" row).
  int TimelineDevices() const { return timelineDevices_; }
  void SetTimelineDevices(int count) { timelineDevices_ = count; }
  // Asks a question (yes/no); "No" refuses the next close once, so that
  // the Escape that answered does not close the window too.
  bool Confirm(const std::string& question);

  // ---- commands ----
  void RunTool(UserTool tool, uint32_t deviceId = 0);
  void ViewEventLog();

  // ---- controls (tests and the snapshot driver look at them) ----
  RowTreeView& IndexList() { return *indexView_; }
  QStackedWidget& Pages() { return *pages_; }
  QMenu& DeviceMenu() { return *deviceMenu_; }
  QAction& EventLogAction() { return *eventLogAction_; }
  QAction& DirectoryConsoleAction() { return *directoryAction_; }
  QAction& LockToDomainAction() { return *lockAction_; }
  QAction& DeleteAction() { return *deleteAction_; }
  QAction& MergeAction() { return *mergeAction_; }
  QPushButton& ApplyButton() { return *applyButton_; }
  const InformationIndex& Index() const { return index_; }

 protected:
  int32_t HandleOwnOrder(const TovaOrderItem& order) override;
  void OnDataChanged(const TovaOrderItem& order) override;
  void ShowStatusText(const std::string& text) override { SetStatusPanel(text); }

 private:
  struct PageEntry {
    int32_t tag = 0;
    UserPage* page = nullptr;
  };
  void BuildMenus();
  void BuildStatusBar(QWidget& bar);
  void BuildPages();
  void BuildIndexList();
  void IndexListChange(TreeRowTree::RowId row);
  void ApplyMenus();
  void ShowUser(int32_t command);
  int ActivePageIndex() const { return pages_->currentIndex(); }

  ClientSetupData& settings_;
  ClientListSettings listSettings_;
  VListViewHandler handler_;
  UserInformation information_;
  DirectoryLookup lookup_;
  InformationIndex index_;
  RowTree indexTree_;
  RowTreeModel indexModel_{indexTree_};
  std::unique_ptr<ListViewBinding> indexBinding_;
  RowTreeView* indexView_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  std::vector<PageEntry> pageTable_;
  std::array<QLabel*, 3> panels_{};
  QPushButton* applyButton_ = nullptr;
  QMenu* deviceMenu_ = nullptr;
  QMenu* domainMenu_ = nullptr;
  QAction* eventLogAction_ = nullptr;
  QAction* lockAction_ = nullptr;
  QAction* mergeAction_ = nullptr;
  QAction* deleteAction_ = nullptr;
  QAction* directoryAction_ = nullptr;
  std::string eventFile_;
  std::string selectedKey_;
  std::string selectedValue_;
  int lastShownPage_ = -2;
  int timelineDevices_ = 0;
  bool selectingPage_ = false;
  bool loading_ = false;
};

}  // namespace qv
