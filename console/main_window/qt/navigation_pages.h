// NavigationPages: the navigation pane's "Trend", "Domain" and "Service"
// pages with the three graph panes, the status bar's mount and service
// panels, the database menus' states and the tray icon's tip, menu and
// clicks.
//
// The pages (in the pane's order 1, 3 and 4):
//  - "Trend": the device-trend pane on ParentDevices under PanelDevices,
//    the user-trend pane on ParentUsers under PanelUsers, and "Usage
//    graphs" ({3, 1}, the trend file in the graph window);
//  - "Domain": the domain overview (DomainOverview), "Settings" ({17, 1})
//    and "Domain report" ({16, 1});
//  - "Service": the service details (ServiceDetails), the scan-time pane
//    under ScanTimePanelDivider, "Settings" ({11, 301}) and "Install"
//    ({11, 302}).
// The buttons post their Tag's order into the main record, as every tagged
// control does. The panes are graph panes in the pane role: they take no
// orders; after a take-over ResetGraphs gives each a copy of the mounted
// state's history graph (devices, scan time, users) and the next scan's
// time, at which the captions read the trend lines.
//
// The tray icon (through the console's tray service): a left click shows
// the window again, the menu holds "Show" and "Exit". Opening the "Help"
// menu enables "Check for updates" exactly while the service settings
// allow the online connection ("KXO_Enable"); moving the splitter keeps the
// pane's width as "Main_TabWidth".
//
// User-interface thread only.
#pragma once

#include <QMetaObject>
#include <optional>
#include <string>
#include <vector>

#include "console/framework/qt/row_tree_model.h"
#include "console/framework/row_tree.h"

class QLabel;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QWidget;

namespace qv {

class GraphPane;
class RowTreeView;
class TQuorvantis;

class NavigationPages {
 public:
  static constexpr int kTrendPage = 1;
  static constexpr int kMonitorsPage = 2;
  static constexpr int kDomainPage = 3;
  static constexpr int kServicePage = 4;

  NavigationPages(TQuorvantis& window, QTabWidget& navigation);
  ~NavigationPages();
  NavigationPages(const NavigationPages&) = delete;
  NavigationPages& operator=(const NavigationPages&) = delete;
  // Binds the window's menus (once they exist): opening "Help" enables
  // "Check for updates".
  void ConnectMenus();

  void ShowMountState();
  void ShowServiceState();
  void ShowTrendCaptions();
  void UpdateMenuStates();
  // The domain overview tree of the "Domain" page.
  void BuildDomainOverview();
  // The "Service" page shown afresh (also after a take-over).
  void ServicePageShow();
  // The "Trend" page shown afresh.
  void TrendPageShow();
  // After a take-over: the trend and scan-time graphs put back into their
  // panes, with the next scan's time when known.
  void ResetGraphs(std::optional<double> nextScan);
  // Every graph of the three panes removed (an unmount).
  void RemoveGraphs();
  // The tray icon's tip ("Quorvantis User Client" without a database).
  std::string TrayTip() const;
  // A click on the tray icon.
  void TrayNotification(bool leftButton);

  // ---- what the pages show (for the window's tests and snapshots) ----
  GraphPane& DevicePane() { return *devicePane_; }
  GraphPane& UserPane() { return *userPane_; }
  GraphPane& ScanTimePane() { return *scanTimePane_; }
  QLabel& DevicesCaption() { return *panelDevices_; }
  QLabel& UsersCaption() { return *panelUsers_; }
  QLabel& ScanTimeCaption() { return *scanTimeDivider_; }
  QTextEdit& ServiceDetails() { return *serviceDetails_; }
  QLabel& MountPanel() { return *mountPanel_; }
  QLabel& ServicePanel() { return *servicePanel_; }
  RowTreeModel& DomainModel() { return domainModel_; }
  int TrendImage() const { return trendImage_; }
  int TrendPageImage() const { return trendPageImage_; }
  int MonitorsImage() const { return monitorsImage_; }
  int DatabaseImage() const { return databaseImage_; }
  int ServiceImage() const { return serviceImage_; }

 private:
  void BuildTrendPage(QWidget& page);
  void BuildDomainPage(QWidget& page);
  void BuildServicePage(QWidget& page);
  void BuildStatusPanels();
  void ConnectWindow();
  QPushButton* TaggedButton(QWidget& parent, const char* name, const char* caption);
  void UpdateDomainCaption();
  // The next-scan trend of a pane (0 without a graph; never negative).
  static int32_t NextScanTrend(const GraphPane& pane);

  TQuorvantis& window_;
  QTabWidget& navigation_;
  QLabel* panelDevices_ = nullptr;
  QLabel* panelUsers_ = nullptr;
  GraphPane* devicePane_ = nullptr;
  GraphPane* userPane_ = nullptr;
  RowTree domainTree_;
  RowTreeModel domainModel_{domainTree_};
  RowTreeView* domainView_ = nullptr;
  QTextEdit* serviceDetails_ = nullptr;
  QLabel* scanTimeDivider_ = nullptr;
  GraphPane* scanTimePane_ = nullptr;
  QLabel* databaseIcon_ = nullptr;
  QLabel* mountPanel_ = nullptr;
  QLabel* serviceIcon_ = nullptr;
  QLabel* servicePanel_ = nullptr;
  int trendImage_ = 23;
  int trendPageImage_ = 23;
  int monitorsImage_ = 15;
  int databaseImage_ = -1;
  int serviceImage_ = -1;
  std::vector<QMetaObject::Connection> connections_;
};

}  // namespace qv
