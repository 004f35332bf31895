// TDeviceInfo: the device information window, window kind 1 ("Device
// Information", group 1). It shows one device of the mounted database on
// its pages, chosen in the content index on its left (IndexList, a
// RowTreeView over the pages' stack), with a status bar of three panels
// (0 the up-time with the state icon, 1 the task deadline, 2 the window's
// status texts).
//
// Orders of group 1 (a frozen window declines them all, so the registry
// offers them elsewhere or opens another window):
//   1..4  show the device (data) on the Overview, _Monitors, Graphs or
//         Notifications page; an id that names no device (a user's, or one
//         gone) closes the window (Status -1) and answers 0;
//   10/11 hide / show the window; any other command is taken and ignored.
// DataChanged reloads the device by id: a device gone closes the window; a
// change stamp (`basic.recorded`) that moved rebuilds the pages, an equal
// one keeps the timeline and the audit tree.
//
// The window holds one count of the main window's busy counter while an
// editable page ("_" caption) is active (TovaWindowBase::SetBusy): taken
// once, given back once, however the window ends.
//
// Its widget-free rules live in DeviceInformation and the page modules
// (device_overview.h, device_details.h, device_timeline.h,
// device_audit_walk.h); this class only shows them. Pages are DevicePage
// subclasses in a table; a page without one is empty.
//
// User-interface thread only.
#pragma once

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/framework/qt/tova_window_base.h"
#include "console/information/device_commits.h"
#include "console/information/device_copy.h"
#include "console/information/device_information.h"
#include "console/information/device_settings.h"
#include "console/information/information_index.h"
#include "console/lists/client_list_settings.h"
#include "console/lists/v_list_view_handler.h"

class QCloseEvent;

namespace qv {

class ClientSetupData;
class DevicePage;
class ListViewBinding;

class TDeviceInfo : public TovaWindowBase {
  Q_OBJECT

 public:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;
  static constexpr int kMinimumWidth = 750;
  static constexpr int kMinimumHeight = 580;
  static constexpr const char* kHelpPage = "device";
  static constexpr const char* kNoDeadline = "No deadline";

  TDeviceInfo(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings);
  ~TDeviceInfo() override;

  // The registry's factory of kind 1.
  static WindowFactory Factory(ConsoleServices& services, ClientSetupData& settings);

  DeviceInformation& Information() { return information_; }
  ClientSetupData& Settings() { return settings_; }
  VListViewHandler& Handler() { return handler_; }
  // The editable pages' controls, their rules and the commits.
  DeviceSettingsForm& Form() { return form_; }
  DeviceSettings& Editing() { return editing_; }
  DeviceCommits& Commits() { return commits_; }
  const ClientListSettings& ListSettings() const { return listSettings_; }
  // TDeviceInfo::ShowDeadlineStatus: the status bar's deadline panel.
  void ShowDeadlineStatus();
  // The window's clock (the services' one, else the system's).
  DateTime Now();

  // ---- frame ----
  // Selects the first index node whose page Tag is `tag` (the page becomes
  // active); false when none.
  bool SelectPage(int32_t tag);
  // The Tag of the active page; 0 before any.
  int32_t ActivePageTag() const;
  // The page of a Tag; null when the window has none.
  DevicePage* Page(int32_t tag) const;
  // RefreshDevice: after every load of the copy (see the file notes).
  void RefreshDevice(bool keepDates, bool unchanged);
  // The status panels 0 to 2.
  std::string StatusText(int panel) const;
  void SetStatusPanel(const std::string& text);
  // The texts "Copy key" and "Copy value" take (the last selected row of a
  // list).
  void KeepSelectedTexts(const std::string& key, const std::string& value);
  // "Copy key" (0) and "Copy value" (1).
  void ValueToClipBoard(int which);

  // ---- commands ----
  // CopyTo_HTML_Txt: the list of the item's Tag (device_copy.h) as
  // "copy_device.html" opened by the shell, or as text on the clipboard.
  // False when the window has no such list or the page was not written.
  bool CopyToHtmlTxt(int tag);
  // A page's list that "Copy table" copies; `filters` adds what the page
  // filters by (the legend, the dates) to the copy.
  void RegisterCopyList(int table, const RowTree* tree, std::vector<std::string> headers,
                        std::function<void(DeviceCopyRequest&)> filters = {});
  // ApplyClick: the editable pages into the copy, committed.
  void ApplyClick();
  // "Device type", "Change domain", "Lock to domain" and "Delete".
  void ChangeDeviceType(int type, const std::string& typeName);
  void DomainListClick(uint16_t domainId);
  void LockToDomainClick(bool locked);
  void DeleteDeviceClick();
  void RunTool(DeviceTool tool, uint32_t userId = 0);
  // An Explore item: Tag 51, 52 or 53 and its caption ("C$").
  void ExploreShareClick(int32_t tag, const QString& caption);
  void ViewEventLog();
  // Adds users to "Detected users" and builds the menu anew.
  void AddDetectedUsers(const std::vector<uint32_t>& ids);
  // Status panel 0: the up-time text and the state image.
  void SetUptime(const std::string& text, int statusImage);
  // A control's hint in status panel 2, unless a share-explore text was
  // shown on this page within the last 10 seconds.
  void ShowHintInformation(const std::string& hint);
  // Posts (replace) an order of the window, with its payload.
  void PostToolOrder(const DeviceToolOrder& order);

  // ---- controls (tests and the snapshot driver look at them) ----
  RowTreeView& IndexList() { return *indexView_; }
  QStackedWidget& Pages() { return *pages_; }
  QMenu& ExploreMenu() { return *exploreMenu_; }
  QMenu& DetectedUsersMenu() { return *usersMenu_; }
  QMenu& DeviceTypeMenu() { return *typeMenu_; }
  QMenu& ChangeDomainMenu() { return *domainMenu_; }
  QAction& EventLogAction() { return *eventLogAction_; }
  QAction& LockToDomainAction() { return *lockAction_; }
  QAction& MergeAction() { return *mergeAction_; }
  QAction& DeleteAction() { return *deleteAction_; }
  QPushButton& ApplyButton() { return *applyButton_; }
  const InformationIndex& Index() const { return index_; }

 protected:
  int32_t HandleOwnOrder(const TovaOrderItem& order) override;
  void OnDataChanged(const TovaOrderItem& order) override;
  void ShowStatusText(const std::string& text) override { SetStatusPanel(text); }

 private:
  struct PageEntry {
    int32_t tag = 0;
    DevicePage* page = nullptr;
  };
  void BuildMenus();
  void BuildStatusBar(QWidget& bar);
  void BuildPages();
  void BuildIndexList();
  void IndexListChange(TreeRowTree::RowId row);
  void SetEditing(bool on);
  void ApplyMenus();
  void ShowDevice(int32_t command);
  // After a menu command: a change shown, a failure kept, a cancelled box
  // keeping the window open through the Escape that ended it.
  void AfterEdit(DeviceEditResult result);
  int ActivePageIndex() const { return pages_->currentIndex(); }

  ClientSetupData& settings_;
  ClientListSettings listSettings_;
  VListViewHandler handler_;
  DeviceInformation information_;
  DeviceCommits commits_;
  DeviceSettings editing_;
  DeviceSettingsForm form_;
  InformationIndex index_;
  RowTree indexTree_;
  RowTreeModel indexModel_{indexTree_};
  std::unique_ptr<ListViewBinding> indexBinding_;
  RowTreeView* indexView_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  std::vector<PageEntry> pageTable_;
  QLabel* deviceUp_ = nullptr;
  std::array<QLabel*, 3> panels_{};
  QPushButton* applyButton_ = nullptr;
  QMenu* exploreMenu_ = nullptr;
  QMenu* usersMenu_ = nullptr;
  QMenu* typeMenu_ = nullptr;
  QMenu* domainMenu_ = nullptr;
  QAction* eventLogAction_ = nullptr;
  QAction* lockAction_ = nullptr;
  QAction* mergeAction_ = nullptr;
  QAction* deleteAction_ = nullptr;
  QAction* domainInformation_ = nullptr;
  struct CopyList {
    int table = 0;
    const RowTree* tree = nullptr;
    std::vector<std::string> headers;
    std::function<void(DeviceCopyRequest&)> filters;
  };
  std::vector<CopyList> copyLists_;
  std::string eventFile_;
  std::string selectedKey_;
  std::string selectedValue_;
  int rememberedPage_ = -2;
  bool selectingPage_ = false;
  bool loading_ = false;  // a device is being loaded: pages show at the end
  std::chrono::steady_clock::time_point exploreShown_;
  int explorePage_ = -1;
};

}  // namespace qv
