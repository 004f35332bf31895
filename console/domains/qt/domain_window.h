// TDomainGUI: the domains window, window kind 17 ("Domains", group 17). On
// its left the tree of domains and workgroups (DomView) in a splitter, on
// its right the pages of the selected domain (DomainPages: "Overview",
// "Members", "Settings", "New members", "Audit", "Monitors"), below them
// the domain's text box and "Apply", and a status bar of three panels.
//
// Orders of group 17 (any command) show the domain whose id is the low 16
// bits of the data, as a signed number (0: the first domain); a frozen
// window declines them. With no database mounted every order answers -1
// and the window asks to be closed (Status -1). Data changed (32766): the
// window's copy is taken again by id and the read-only pages refilled; the
// settings pages' controls the user has not changed show the domain read
// again, the values he typed and has not applied stay. Apply writes only
// the controls that differ from what they showed of the domain.
// Values typed into the settings pages and not applied are asked about
// before a close discards them (TovaWindowBase), and before another domain
// is shown in their place (a click in the tree, an order, a filter that
// hides the domain): "No" keeps the domain and the typed values. Showing
// the same domain again refreshes the other pages and keeps the values.
// A handler whose dialog was open while the console ended the window
// (Status -1) does nothing more when the dialog returns.
//
// Every tree has the pop-up "Options" ("Filter" on the domain tree only,
// "Merge", "Delete"), "Collapse", "Expand" and "Copy table" ("Clipboard",
// "HTML"); the last three work on the tree that last took the focus or
// asked for the pop-up (ActiveList), and do nothing before there is one.
//
// Its rules live in DomainInformation, FillDomainTree and the settings
// form (console/domains); this class shows them. The monitor selection
// dialog (TSelectForm, domain_selection_dialog.h) and the merge dialog are
// seams (MonitorChooser, MergeChooser) that tests may replace; an empty
// chooser disables its buttons.
//
// User-interface thread only.
#pragma once

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/base/choice_list.h"
#include "console/domains/domain_information.h"
#include "console/domains/domain_tree.h"
#include "console/framework/qt/row_tree_model.h"
#include "console/framework/row_tree_export.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/framework/qt/tova_window_base.h"
#include "console/framework/send_check.h"
#include "console/lists/client_list_settings.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {

class ClientSetupData;
class ListViewBinding;

class TDomainGUI : public TovaWindowBase {
  Q_OBJECT

 public:
  static constexpr int kWidth = 850;
  static constexpr int kHeight = 650;
  static constexpr int kMinimumWidth = 800;
  static constexpr int kMinimumHeight = 650;
  static constexpr HelpTopic kHelpPage = HelpTopic::kDomain;
  // Asked before another domain is shown in place of unapplied values.
  static constexpr const char* kUnappliedDomainQuestion =
      "The changes to this domain have not been applied.\n\nShow the other domain and discard them?";
  enum Page { kOverview, kMembers, kSettings, kNewMembers, kAudit, kMonitors, kPageCount };

  // The selection dialog: mode 1 monitors / 2 responses with the context
  // code in bits 16-23, the limit, the domain; none when cancelled.
  using MonitorChooser = std::function<std::optional<MonitorChoice>(int32_t mode, int limit, const DomainWorkGroup&)>;
  // The merge dialog: the id of the domain to merge into this one, 0 for
  // none.
  using MergeChooser = std::function<int16_t(int16_t domainId)>;

  TDomainGUI(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings);
  ~TDomainGUI() override;

  // The registry's factory of kind 17.
  static WindowFactory Factory(ConsoleServices& services, ClientSetupData& settings);

  int32_t HandleOrder(const TovaOrderItem& order) override;

  DomainInformation& Information() { return information_; }
  void SetMonitorChooser(MonitorChooser chooser);
  void SetMergeChooser(MergeChooser chooser);

  // ---- the window's parts (tests and the snapshot driver use them) ----
  // Rebuilds the tree and selects the domain (0: the first); answers 1.
  int FillDomainTree(int16_t domainId);
  // Selects a tree row (DomViewChange).
  void DomViewChange(TreeRowTree::RowId row);
  int RefreshPages();
  void SetFilterBit(uint32_t bit, bool on);
  uint32_t FilterMask() const { return filterMask_; }
  void SetMemberFilter(MemberFilter filter);
  // The pages' controls as a form, and back.
  DomainSettingsForm ReadForm() const;
  void ShowForm(const DomainSettingsForm& form);
  // The settings pages' controls differ from what they showed when the
  // domain was shown or last applied.
  bool HasUnappliedChanges() const override;
  // Apply, assignment, delete and merge; false when nothing changed.
  bool ApplyButtonClick();
  bool SelectMonRes(bool responses);
  bool Delete1Click();
  bool Merge1Click();
  // The hourly graphs of a block go to the graph window (kind 3).
  void ForeverClick(DomainStatBlock block);
  void SelectPage(int page);
  std::string StatusText(int panel) const;
  // The pop-up of the trees and what its items do on ActiveList; the copies
  // answer false without a list (or when the page could not be written).
  QMenu& TreePopup() { return *treePopup_; }
  RowTreeView* ActiveList() const { return activeList_; }
  void CollapseExpandClick(bool expand);
  bool CopyClipboardClick();
  bool CopyHTMLClick();

  RowTree& DomTree() { return domTree_; }
  RowTree& MemberTree() { return memberTree_; }
  RowTree& OverviewTree() { return overviewTree_; }
  RowTree& DirectoryTree() { return directoryTree_; }
  RowTree& MonitorTree() { return monitorTree_; }
  RowTreeView& DomView() { return *domView_; }
  QTabWidget& DomainPages() { return *pages_; }
  QGroupBox& DomainList() { return *domainList_; }
  QPushButton& ApplyButton() { return *applyButton_; }
  QPushButton& MonitorButton() { return *monitorButton_; }
  QPushButton& ResponseButton() { return *responseButton_; }
  QAction& MergeAction() { return *mergeAction_; }
  QAction& DeleteAction() { return *deleteAction_; }
  QComboBox& SecLogin() { return *secLogin_; }
  QLineEdit& DomSuffix() { return *domSuffix_; }
  QTextEdit& DomainInformationBox() { return *infoBox_; }
  QWidget& DirectoryPanel() { return *directoryPanel_; }

 protected:
  int32_t HandleOwnOrder(const TovaOrderItem& order) override;
  void OnDataChanged(const TovaOrderItem& order) override;
  void ShowStatusText(const std::string& text) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct AuditColumn {
    std::array<QCheckBox*, kAuditItemCount> items{};
  };
  void BuildMenus(QWidget& owner);
  // Gives a tree the pop-up and makes it ActiveList when it takes the focus.
  void AddTreePopup(RowTreeView& view);
  void PopupThingPopup(RowTreeView& view);
  // The caption of the group box that holds a tree (the copies' heading).
  std::string ListHeading(const RowTreeView& view) const;
  // The texts a tree shows, its columns' headers (empty when hidden).
  RowTextFunction ShownText(const RowTreeView& view) const;
  std::vector<std::string> ShownHeaders(const RowTreeView& view) const;
  QWidget* BuildOverviewPage();
  QWidget* BuildMembersPage();
  QWidget* BuildSettingsPage();
  QWidget* BuildNewMembersPage();
  QWidget* BuildAuditPage();
  QWidget* BuildMonitorsPage();
  RowTreeView* MakeTree(RowTree& tree, RowTreeModel& model, std::unique_ptr<ListViewBinding>& binding,
                        const char* name, int columns);
  void LoadFormPages();
  // After a data change: the settings pages from the domain read again,
  // but for the controls the user changed since they were filled.
  void FollowFormPages();
  // The pages of the current domain; the settings pages only with `form`.
  int ShowPages(bool form);
  // Selects the current domain's row again, without a change handler.
  void SelectCurrentRow();
  // The fields the controls set (ReadForm's part), over `form`.
  void ReadControls(DomainSettingsForm& form) const;
  DomainSettingsForm ShownControls() const;
  void FillMembersPage(bool withStatistics);
  void DomainPagesChange();
  void EnableAuditControls();
  void SetFullName();
  void ShowFailure(const DomainChange& change);
  // After a question (the delete box, the merge chooser): a refusal of the
  // SendCheck made before it goes to the status bar; true when refused.
  bool RefusedAfterQuestion(const SendCheck& check);
  void UpdateChangeControls();

  ClientSetupData& settings_;
  ClientListSettings listSettings_;
  VListViewHandler handler_;
  DomainInformation information_;
  uint32_t filterMask_ = kDomainFilterInitial;
  MemberFilter memberFilter_ = MemberFilter::kAll;
  MonitorChooser monitorChooser_;
  MergeChooser mergeChooser_;
  VectorChoiceList loginChoices_;
  std::optional<DomainSettingsForm> shownControls_;  // the controls as filled or applied

  RowTree domTree_, overviewTree_, directoryTree_, memberTree_, monitorTree_;
  RowTreeModel domModel_{domTree_}, overviewModel_{overviewTree_}, directoryModel_{directoryTree_},
      memberModel_{memberTree_}, monitorModel_{monitorTree_};
  std::unique_ptr<ListViewBinding> domBinding_, overviewBinding_, directoryBinding_, memberBinding_,
      monitorBinding_;
  RowTreeView* domView_ = nullptr;
  QGroupBox* domainList_ = nullptr;
  QTabWidget* pages_ = nullptr;
  QTextEdit* infoBox_ = nullptr;
  QPushButton* applyButton_ = nullptr;
  std::array<QLabel*, 3> panels_{};          // the status bar's texts
  std::array<QLabel*, 2> statusImages_{};    // DeviceUp, DWGTypeIcon
  QMenu* filterMenu_ = nullptr;
  QMenu* treePopup_ = nullptr;
  QAction* popupFilter_ = nullptr;  // the "Filter" submenu in the pop-up's "Options"
  RowTreeView* activeList_ = nullptr;
  QAction* mergeAction_ = nullptr;
  QAction* deleteAction_ = nullptr;
  // Overview.
  QWidget* directoryPanel_ = nullptr;
  QSplitter* directorySplitter_ = nullptr;
  // Members.
  QButtonGroup* memberFilterGroup_ = nullptr;
  QLabel *domFirst_ = nullptr, *domLast_ = nullptr, *domScans_ = nullptr, *domRecords_ = nullptr,
         *domAudits_ = nullptr;
  QPushButton* editDeviceList_ = nullptr;
  std::array<QLabel*, 3> today_{};
  std::array<QComboBox*, 3> hourly_{};
  std::array<QPushButton*, 3> forever_{};
  // Settings.
  QComboBox* secLogin_ = nullptr;
  QLineEdit* domSuffix_ = nullptr;
  QLabel* fullDomainName_ = nullptr;
  QButtonGroup* ignoreState_ = nullptr;
  QCheckBox *scanEveryCycle_ = nullptr, *localScanPing_ = nullptr;
  QSpinBox* localScanInterval_ = nullptr;
  QGroupBox* domainBox_ = nullptr;
  QCheckBox *domLdap_ = nullptr, *autoObsolete_ = nullptr, *forceSync_ = nullptr;
  QSpinBox* syncInterval_ = nullptr;
  // New members.
  QSpinBox *obsoleteDays_ = nullptr, *loginCount_ = nullptr;
  QGroupBox *groupDevices_ = nullptr, *groupUsers_ = nullptr;
  QCheckBox *inheritMonitors_ = nullptr, *inheritResponses_ = nullptr, *wmi_ = nullptr, *snmp_ = nullptr,
            *ldap_ = nullptr, *warnServerOffline_ = nullptr, *notifyNewDevice_ = nullptr,
            *userInformation_ = nullptr, *notifyNewUser_ = nullptr, *warnLocalUser_ = nullptr;
  // Audit.
  QCheckBox* enableAudit_ = nullptr;
  QSpinBox *spread_ = nullptr, *serverInterval_ = nullptr, *interval_ = nullptr;
  QGroupBox* auditSetup_ = nullptr;
  AuditColumn servers_, nonServers_;
  // Monitors.
  QCheckBox* showPaused_ = nullptr;
  QPushButton *monitorButton_ = nullptr, *responseButton_ = nullptr;
};

}  // namespace qv
