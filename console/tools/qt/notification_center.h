// TNotificationCenter: the notification centre, window kind 18
// ("Notifications", group 18). Four pages under NotificationTabs:
//  - Overview: the model's notifications (NotificationList) with the three
//    filters and the ignore mark in the list's pop-up, "Show ignored" in the
//    Options menu, a double click that opens the source's window, and
//    copies as text or HTML;
//  - Setup: "Enable notifications" and the grid of target boxes (rows of
//    NotificationRows, columns information log, event file, mail);
//  - Mail forwarding: the notification mail addresses;
//  - System notifications: the service-log and event-log thresholds.
// "Apply" (shown on the three setting pages) commits the Setup page as
// "_Engine" and writes the service settings to "\Commit"; whatever was not
// saved is said in status panel 2, else "Data saved"; a forwarding text
// the engine cannot mail to is refused there with the reason, nothing
// stored. "Settings" on the
// Mail forwarding page posts (11, 1305): the settings window opens on its
// "Mail server" page. A setting page whose controls differ
// from what it showed when filled or last applied holds unapplied changes:
// a close asks before it discards them (TovaWindowBase).
//
// Orders of group 18: 1 fills every page and shows the window, 11 shows,
// 10 hides, any other is taken and ignored; a stuck window takes none. The
// data-changed broadcast does not rebuild the list.
//
// Rules live in console/tools/notification_centre.h. User-interface thread
// only.
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/framework/qt/tova_window_base.h"
#include "console/lists/client_list_settings.h"
#include "console/lists/v_list_view_handler.h"
#include "console/tools/notification_centre.h"

namespace qv {

class ClientSetupData;
class ListViewBinding;

class TNotificationCenter : public TovaWindowBase {
  Q_OBJECT

 public:
  static constexpr int kWidth = 600;
  static constexpr int kHeight = 500;
  static constexpr HelpTopic kHelpPage = HelpTopic::kNotifications;
  enum Page { kOverview = 0, kSetup = 1, kMailForward = 2, kSystemNotifications = 3 };

  TNotificationCenter(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings);
  ~TNotificationCenter() override;

  static WindowFactory Factory(ConsoleServices& services, ClientSetupData& settings);

  void FillNotificationList();
  void LoadTargets();
  void LoadMailForwarding();
  void LoadSystemNotifications();
  // The pop-up's opening: "Ignore" from the selected row's event.
  void OverviewPopPopup();
  // "Ignore" clicked (its check already flipped).
  void Ignore1Click();
  void NotificationListDblClick();
  // 0 "Clipboard", 1 "HTML".
  void Clipboard1Click(int which);
  void ApplyChangesClick();
  void ColumnAll(int column, bool all);
  bool HasUnappliedChanges() const override;

  // ---- controls (tests and the snapshot driver look at them) ----
  QTabWidget& Tabs() { return *tabs_; }
  RowTreeView& List() { return *listView_; }
  RowTree& Tree() { return tree_; }
  const NotificationList& Rows() const { return rows_; }
  QAction& OkFilter() { return *okFilter_; }
  QAction& SystemFilter() { return *systemFilter_; }
  QAction& InfoFilter() { return *infoFilter_; }
  QAction& ShowIgnored() { return *showIgnored_; }
  QAction& IgnoreAction() { return *ignore_; }
  QCheckBox& EnableNotifications() { return *enable_; }
  QCheckBox& Box(int column, int row) { return *boxes_[static_cast<size_t>(column)][static_cast<size_t>(row)]; }
  QLineEdit& MailTargets() { return *mailTargets_; }
  QLabel& CurrentMailserver() { return *mailServer_; }
  QCheckBox& SysServiceLog() { return *serviceLog_; }
  QSpinBox& ServiceSize() { return *serviceSize_; }
  QCheckBox& SysEventLog() { return *eventLog_; }
  QSpinBox& EventSize() { return *eventSize_; }
  QPushButton& ApplyButton() { return *apply_; }
  // "Settings" beside the mail note: the settings window on its "Mail
  // server" page.
  QPushButton& SettingsLink() { return *settingsLink_; }
  void Label13Click();
  // Panel 2 after an Apply that saved everything.
  static constexpr const char* kDataSaved = "Data saved";
  static constexpr int32_t kSettingsKind = 11;
  static constexpr int32_t kMailServerPage = 1305;
  QPushButton& CloseButton() { return *close_; }
  std::string StatusText(int panel) const;
  // Selects the list's row at `index` (display order); false when none.
  bool SelectRow(int index);

 protected:
  int32_t HandleOwnOrder(const TovaOrderItem& order) override;
  void ShowStatusText(const std::string& text) override;

 private:
  QWidget* BuildOverview();
  QWidget* BuildSetup();
  QWidget* BuildMailForward();
  QWidget* BuildSystemNotifications();
  void BuildMenus();
  void TabsChange();
  void EnableNotificationsClick();
  // What the setting pages' controls show.
  NotificationTargets TargetsShown() const;
  SystemThresholds ThresholdsShown() const;
  TreeRowTree::RowId SelectedRow() const;
  EventObject* SelectedEvent();

  ClientSetupData& settings_;
  ClientListSettings listSettings_;
  VListViewHandler handler_;
  NotificationList rows_;
  NotificationFilter filter_;
  RowTree tree_;
  RowTreeModel model_{tree_};
  std::unique_ptr<ListViewBinding> binding_;
  QTabWidget* tabs_ = nullptr;
  RowTreeView* listView_ = nullptr;
  QMenu* pop_ = nullptr;
  QAction* okFilter_ = nullptr;
  QAction* systemFilter_ = nullptr;
  QAction* infoFilter_ = nullptr;
  QAction* showIgnored_ = nullptr;
  QAction* ignore_ = nullptr;
  QCheckBox* enable_ = nullptr;
  QWidget* grid_ = nullptr;
  std::array<std::array<QCheckBox*, kNotificationRows>, kNotificationColumns> boxes_{};
  QLineEdit* mailTargets_ = nullptr;
  QLabel* mailServer_ = nullptr;
  QCheckBox* serviceLog_ = nullptr;
  QSpinBox* serviceSize_ = nullptr;
  QCheckBox* eventLog_ = nullptr;
  QSpinBox* eventSize_ = nullptr;
  QPushButton* apply_ = nullptr;
  QPushButton* settingsLink_ = nullptr;
  QPushButton* close_ = nullptr;
  std::array<QLabel*, 3> panels_{};
  // Each setting page as filled or last applied; none before it was filled.
  std::optional<NotificationTargets> filledTargets_;
  std::optional<std::string> filledMail_;
  std::optional<SystemThresholds> filledThresholds_;
};

}  // namespace qv
