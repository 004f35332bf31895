// DashboardPage: the main window's first page. Two headlines with rich-text
// summaries of devices and users, and the tree GeneralInformation of
// monitoring events, task deadlines, notifications and a newer-database
// warning (dashboard_fill.h computes all of it). It also composes the counts
// text (the hidden page's status text and the tray tip's second part) and
// the status texts of the device and user pages, and keeps the window
// caption.
//
// A click on GeneralInformation writes the database information into the
// information pane; a double click opens what its row stands for
// (dashboard_click.h), as a double click on the navigation pane's status
// list does through DoubleClick. The two "More" links and the "Monitors"
// label show their pages; the users' box takes half of the page's width.
//
// User-interface thread only.
#pragma once

#include <QObject>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "console/framework/qt/row_tree_model.h"
#include "console/framework/row_tree.h"
#include "console/lists/client_list_settings.h"
#include "console/lists/qt/list_view_binding.h"
#include "console/lists/v_list_view_handler.h"
#include "console/main_window/dashboard_fill.h"

class QGroupBox;
class QLabel;
class QTextEdit;
class QWidget;

namespace qv {

class RowTreeView;
class TQuorvantis;

class DashboardPage : public QObject {
  Q_OBJECT

 public:
  DashboardPage(TQuorvantis& window, QWidget& page);
  ~DashboardPage() override;

  // FillDashboard, the window caption, then (with a database mounted) the
  // counts text, which also becomes the hidden page's status text.
  void UpdateCountsText();
  // Refills the headlines, the summaries and GeneralInformation; with a
  // populated database also the status texts of the device and user pages.
  void FillDashboard();
  void SetMainCaption();
  // "\rDomains: ..": the tray tip's second part; unchanged while nothing is
  // mounted.
  const std::string& CountsText() const { return countsText_; }
  // The counters of the last fill that showed them.
  const std::optional<DashboardCounts>& LastCounts() const { return lastCounts_; }

  // A double click on a row: `caption` its caption, `parentCaption` its
  // parent's (none for a top-level row), `recordId` its record field. From
  // the status list the information windows open on their second page,
  // from GeneralInformation on their third.
  void DoubleClick(const std::string& caption, const std::optional<std::string>& parentCaption, int32_t recordId,
                   bool fromStatusList);

  // ---- controls (tests look at them) ----
  QLabel& WizardHeadline() { return *wizardHeadline_; }
  QLabel& DeviceHeadline() { return *deviceHeadline_; }
  QLabel& UserHeadline() { return *userHeadline_; }
  QTextEdit& DeviceText() { return *deviceText_; }
  QTextEdit& UserText() { return *userText_; }
  QGroupBox& UsersGroupBox() { return *usersGroup_; }
  QLabel& DevicesLink() { return *devicesLink_; }
  QLabel& UsersLink() { return *usersLink_; }
  QLabel& MonitorsLabel() { return *monitorsLabel_; }
  RowTree& GeneralInformation() { return information_; }
  RowTreeView& GeneralInformationView() { return *informationView_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void BindGeneralInformation();
  void OverviewInfoClick();
  void DashBoardDblClick();
  void DashboardResize();

  TQuorvantis& window_;
  QWidget& page_;
  ClientListSettings listSettings_;
  VListViewHandler handler_;
  RowTree information_;
  RowTreeModel informationModel_{information_};
  std::unique_ptr<ListViewBinding> binding_;
  QLabel* wizardHeadline_ = nullptr;
  QLabel* deviceHeadline_ = nullptr;
  QLabel* userHeadline_ = nullptr;
  QLabel* devicesLink_ = nullptr;
  QLabel* usersLink_ = nullptr;
  QLabel* monitorsLabel_ = nullptr;
  QTextEdit* deviceText_ = nullptr;
  QTextEdit* userText_ = nullptr;
  QWidget* boxes_ = nullptr;
  QGroupBox* devicesGroup_ = nullptr;
  QGroupBox* usersGroup_ = nullptr;
  RowTreeView* informationView_ = nullptr;
  std::string countsText_;
  // The counters of the last fill (none when it showed no statistics).
  std::optional<DashboardCounts> lastCounts_;
};

}  // namespace qv
