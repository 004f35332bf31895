// ListPages: the main window's device, user, monitor and event pages with
// their lists, the monitor page's summary tree on the navigation pane's
// "Monitors" page, the placeholders shown while no database is mounted, and
// the fills RefreshViews asks for.
//
// The lists, by number (View, Model, Tree):
//   0 ComputerList   devices, master page 1, filled by the view handler
//   1 UserList       users, master page 2, filled by the view handler
//   2 MonitorList    monitors (matrix or list view), master page 3
//   3 InformationList the event feed, master page 4
//   4 StatusList     the summary rows, navigation page "Monitors"
// Each is a RowTreeView over a RowTreeModel; the lists' rows live in a
// RowTree, which keeps its id for a row across refills that keep the row.
//
// The four master lists share the pop-up menu (its commands become orders
// in the main record), their double clicks open information windows by
// order, "Copy" puts the list of the active page on the clipboard or into
// an HTML page, Ctrl+C copies the focused cell and a click on the status
// bar its message. Ctrl+P, E, H, W and M run the pop-up's list commands
// (ping, message, shutdown, wake-on-LAN, mail) on the selection; Enter
// opens the information window of a selected device or user row.
//
// User-interface thread only.
#pragma once

#include <QPoint>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/framework/row_tree_export.h"
#include "console/lists/list_columns.h"

class QPushButton;
class QTabWidget;
class QWidget;

namespace qv {

class ClientListSettings;
class ListViewBinding;
class MainWindowLists;
class MainWindowPopUp;
class RowTree;
class RowTreeModel;
class RowTreeView;
class TQuorvantis;
class VListViewHandler;
struct PopUpState;

class ListPages {
 public:
  enum ListId { kDevices = 0, kUsers = 1, kMonitors = 2, kEvents = 3, kStatus = 4 };
  static constexpr int kListCount = 5;

  ListPages(TQuorvantis& window, QTabWidget& masterPanel, QTabWidget& navigation);
  ~ListPages();
  ListPages(const ListPages&) = delete;
  ListPages& operator=(const ListPages&) = delete;

  // ---- the lists (list: a ListId; null for any other number) ----
  RowTreeView* View(int list) const;
  RowTreeModel* Model(int list) const;
  RowTree* Tree(int list) const;
  // The binding of the device (0) or user (1) list to the view handler
  // (column Tags, the records' sort); null for the other lists.
  ListViewBinding* Binding(int list) const;
  // The columns of the device (0) or user (1) list, from the field chooser
  // (Tag: the column code); empty for the other lists.
  const std::vector<ListColumn>& Columns(int list) const;
  // The list shown on a master page (1 to 4), -1 for the other pages.
  static int ListOfPage(int page);
  // The list of the active master page, -1 when it has none.
  int CurrentListId() const;
  // The view handler of the main window's lists: it fills the device and
  // user lists, computes their cells and posts into the main record.
  VListViewHandler& Handler() { return *handler_; }
  // The monitor and event lists' fills (page status texts, columns).
  MainWindowLists& Lists() { return *lists_; }
  MainWindowPopUp& PopUp() { return *popUp_; }
  // The monitor page's buttons: "List view"/"Matrix view" and the wizards.
  QPushButton& MonitorViewButton() { return *monitorView_; }
  QPushButton& MonitorWizardButton() { return *monitorWizard_; }
  QPushButton& ResponseWizardButton() { return *responseWizard_; }
  // Whether the device (0) or user (1) list shows its placeholder rows.
  bool ShowsPlaceholder(int list) const;

  // ---- fills ----
  // The device and user lists (placeholders without a database).
  void RefreshDeviceAndUserLists();
  // The device (0) or user (1) list alone, after its filter changed; the
  // placeholders stay while the database shows them.
  void FillFilteredList(int list);
  void FillMonitorList();
  void FillInformationList();
  // Empties the event page (an unmount).
  void ClearInformationList();
  // Empties every list before the model's records go (an unmount); the
  // next refresh shows the placeholders.
  void ClearLists();
  // The field chooser changed the columns of the device or user list.
  void RebuildColumns(bool devices, bool users);
  // "List view" / "Matrix view": the other view, filled again.
  void ToggleMonitorView();

  // ---- pop-up and commands ----
  // Prepares the pop-up for the active page and its selection (what the
  // menu's commands then work on).
  const PopUpState& PreparePopUp();
  // Prepares the pop-up and opens it at a global position.
  void ShowPopUp(const QPoint& globalPosition);
  // "Copy" > "Clipboard" and "HTML" for the active page's list.
  void CopyToClipboard();
  void CopyAsHtml();
  // Ctrl+C in a list: its focused cell to the clipboard.
  void CopyFocusedCell(int list);
  // The double click of a list (open the row's information window).
  void DoubleClick(int list);
  // A double click in the navigation page's summary (StatusList).
  void StatusDoubleClick();
  // A click on the status bar: its message to the clipboard, shown as
  // "Clipboard: <message>".
  void StatusBarClick();
  // "Date range" of the pop-up: 14 or 30 days (the filter page moves the
  // event feed's window).
  std::function<void(int days)> showFilterDays;

 private:
  struct RecordList;
  class EventFilter;
  // Ctrl with a list command's key: the command of the pop-up item, run
  // when the pop-up shows it for the selection.
  bool RunCommandKey(int item);
  // Enter in a list: the information window of the first selected row's
  // device or user.
  bool EnterKey(int list);
  // F4 in a list: the domains window on the first selected row's domain.
  bool DomainKey(int list);
  void BuildDeviceAndUserList(int list, QWidget& page);
  void BuildMonitorPage(QWidget& page);
  void BuildEventPage(QWidget& page);
  void BuildStatusList(QWidget& page);
  void WireList(int list);
  void ApplyRecordColumns(int list);
  void ShowPlaceholder(int list);
  void RestoreRecordList(int list);
  // typed: after a filter text changed alone (the rows may only be tested
  // again); else a whole fill.
  void FillRecordList(int list, bool typed = false);
  // Without a database, during the initial scan and before the first scan
  // the device and user lists show their placeholders.
  bool ShowsPlaceholders();
  std::vector<std::string> Headers(int list) const;
  RowTextFunction ShownTexts(int list) const;
  std::string CurrentStatusMessage() const;
  std::string PageCaption() const;
  void RunCommand(int32_t tag, const std::string& caption);
  void RunMenuOrder(int32_t tag);
  void ExpandCurrent(bool expand);

  TQuorvantis& window_;
  QTabWidget& masterPanel_;
  std::unique_ptr<ClientListSettings> listSettings_;
  std::unique_ptr<VListViewHandler> handler_;
  std::unique_ptr<MainWindowLists> lists_;
  std::unique_ptr<MainWindowPopUp> popUp_;
  std::unique_ptr<PopUpState> popUpState_;
  std::unique_ptr<EventFilter> events_;
  std::array<std::unique_ptr<RecordList>, 2> records_;
  std::array<RowTreeView*, kListCount> views_{};
  std::unique_ptr<ListViewBinding> eventBinding_;
  std::unique_ptr<ListViewBinding> statusBinding_;
  QPushButton* monitorView_ = nullptr;
  QPushButton* monitorWizard_ = nullptr;
  QPushButton* responseWizard_ = nullptr;
  // The mount the event list's rows were found in (their records).
  double eventsMountTime_ = -1;
};

}  // namespace qv
