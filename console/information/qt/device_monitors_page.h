// The _Monitors and Notifications pages of the device information window.
// _Monitors lists the monitors and responses that apply to the device (own
// and its domain's; paused ones with "Show paused monitors"), with the
// buttons "Monitors" and "Responses" enabled while the device's monitors or
// responses are; they open the selection dialog (TSelectForm, through
// device_selection_dialog.h) over the device copy, or the chooser a test or
// tool sets in its place. Notifications lists the model's notifications
// of the device once per device.
//
// User-interface thread only.
#pragma once

#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/information/device_monitor_choice.h"
#include "console/information/qt/device_page.h"

namespace qv {

class ListViewBinding;

// The row under a _Monitors list: "Show paused monitors", then the
// "Monitors" and "Responses" buttons (EditMonitorClick), added to `layout`.
struct MonitorButtonRow {
  QCheckBox* showPaused = nullptr;
  QPushButton* monitors = nullptr;
  QPushButton* responses = nullptr;
};
MonitorButtonRow AddMonitorButtonRow(QWidget& page, QVBoxLayout& layout, std::function<void(bool responses)> edit);

class DeviceMonitorsPage : public DevicePage {
  Q_OBJECT

 public:
  // notifications: the Notifications page, else _Monitors.
  DeviceMonitorsPage(TDeviceInfo& window, QWidget* parent, bool notifications);
  ~DeviceMonitorsPage() override;

  void Changed() override { filled_ = false; }
  void ShowPage() override;

  RowTree& Tree() { return tree_; }
  // MonitorPop or NotificationsPop: "Copy key", "Copy value", "Copy table".
  QMenu& Pop() { return *pop_; }
  QPushButton* MonitorButton() { return monitorButton_; }
  QPushButton* ResponseButton() { return responseButton_; }
  // Replaces the selection dialog (a script in tests and tools); an empty
  // chooser leaves both buttons disabled.
  void SetChooser(SelectionChooser chooser) { chooser_ = std::move(chooser); }
  // EditMonitorClick.
  void EditMonitorClick(bool responses);

 private:
  void ShowMonitors();
  void ShowNotifications();

  bool notifications_;
  RowTree tree_;
  RowTreeModel model_{tree_};
  std::unique_ptr<ListViewBinding> binding_;
  RowTreeView* view_ = nullptr;
  QMenu* pop_ = nullptr;
  QPushButton* monitorButton_ = nullptr;
  QPushButton* responseButton_ = nullptr;
  QCheckBox* showPaused_ = nullptr;
  SelectionChooser chooser_;
  bool filled_ = false;
};

}  // namespace qv
