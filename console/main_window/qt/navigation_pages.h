// NavigationPages: the navigation pane's "Trend", "Domain" and "Service"
// pages with the three graph panes, the status bar's mount and service
// panels, the database menus' states and the tray icon's tip and clicks.
//
// User-interface thread only.
#pragma once

#include <optional>
#include <string>

class QTabWidget;

namespace qv {

class TQuorvantis;

class NavigationPages {
 public:
  NavigationPages(TQuorvantis& window, QTabWidget& navigation);
  ~NavigationPages();

  void ShowMountState();
  void ShowServiceState();
  void ShowTrendCaptions();
  void UpdateMenuStates();
  // The domain overview tree of the "Domain" page.
  void BuildDomainOverview();
  // The "Service" page shown afresh (also after a take-over).
  void ServicePageShow();
  // After a take-over: the trend and scan-time graphs put back into their
  // panes, with the next scan's time when known.
  void ResetGraphs(std::optional<double> nextScan);
  // Every graph of the three panes removed (an unmount).
  void RemoveGraphs();
  // The tray icon's tip ("Quorvantis User Client" without a database).
  std::string TrayTip() const;

 private:
  TQuorvantis& window_;
  QTabWidget& navigation_;
};

}  // namespace qv
