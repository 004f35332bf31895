// ListPages: the main window's device, user, monitor and event pages with
// their lists, the monitor page's summary tree on the navigation pane's
// "Monitors" page, the placeholders shown while no database is mounted, and
// the fills RefreshViews asks for.
//
// User-interface thread only.
#pragma once

class QTabWidget;

namespace qv {

class TQuorvantis;

class ListPages {
 public:
  ListPages(TQuorvantis& window, QTabWidget& masterPanel, QTabWidget& navigation);
  ~ListPages();

  // The device and user lists (placeholders without a database).
  void RefreshDeviceAndUserLists();
  void FillMonitorList();
  void FillInformationList();
  // Empties the event page (an unmount).
  void ClearInformationList();

 private:
  TQuorvantis& window_;
};

}  // namespace qv
