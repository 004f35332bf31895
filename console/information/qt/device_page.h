// DevicePage: one page of the device information window (TDeviceInfo) in
// its page stack. The window calls the page at fixed moments:
//  - Loaded: a device was copied into the window by a "show device" order
//    (the pages that keep controls of their own fill them here);
//  - Changed: the device changed (RefreshDevice found another change
//    stamp, or another device was loaded): what the page built is dropped,
//    to be built again when it shows;
//  - DatesReset: the date pickers take the database's range anew;
//  - ShowPage: the page became the active one (or the refresh shows it
//    again).
// A page that has nothing to show keeps the defaults: an empty page. A new
// page is a subclass and one entry of the window's page table.
//
// User-interface thread only.
#pragma once

#include <QWidget>

namespace qv {

class TDeviceInfo;

class DevicePage : public QWidget {
  Q_OBJECT

 public:
  DevicePage(TDeviceInfo& window, QWidget* parent);

  virtual void Loaded() {}
  virtual void Changed() {}
  virtual void DatesReset() {}
  virtual void ShowPage() {}

 protected:
  TDeviceInfo& Window() const { return window_; }

 private:
  TDeviceInfo& window_;
};

}  // namespace qv
