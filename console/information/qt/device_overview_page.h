// The Overview page of the device information window: the labels and icons
// of DeviceOverview (device_overview.h) on a form. A click on a value label
// copies its text; the user and domain icons, the events and notifications
// labels and the remote-desktop icon run their commands. The page is built
// once per change of the device (the window's Changed clears its mark).
//
// User-interface thread only.
#pragma once

#include <QColor>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>
#include <map>
#include <string>

#include "console/information/device_overview.h"
#include "console/information/qt/overview_controls.h"
#include "console/information/qt/device_page.h"

namespace qv {

class DeviceOverviewPage : public DevicePage {
  Q_OBJECT

 public:
  DeviceOverviewPage(TDeviceInfo& window, QWidget* parent);

  void Loaded() override { ShowPage(); }
  void Changed() override { filled_ = false; }
  void ShowPage() override;

  // Whether the page holds the device's values (OverviewShow ran since the
  // last change).
  bool Filled() const { return filled_; }
  // How many times the page was built (tests: no rebuild without a change).
  int Builds() const { return builds_; }
  // The label or icon of a form name; null when none.
  QLabel* Label(const std::string& name) const { return controls_.Label(name); }
  QToolButton* Icon(const std::string& name) const { return controls_.Icon(name); }
  QGroupBox& SystemBox() { return *systemBox_; }
  // The colour a label's colour code stands for.
  static QColor Colour(OverviewColour colour);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  OverviewControls controls_;
  QGroupBox* systemBox_ = nullptr;
  bool filled_ = false;
  int builds_ = 0;
};

}  // namespace qv
