#include "console/information/qt/device_monitors_page.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "common/presentation/monitor_rows.h"
#include "console/information/device_copy.h"
#include "console/information/qt/device_info_window.h"
#include "console/information/qt/device_list_setup.h"
#include "console/information/qt/device_selection_dialog.h"
#include "console/lists/qt/list_view_binding.h"

namespace qv {

DeviceMonitorsPage::DeviceMonitorsPage(TDeviceInfo& window, QWidget* parent, bool notifications)
    : DevicePage(window, parent), notifications_(notifications) {
  auto* layout = new QVBoxLayout(this);
  view_ = new RowTreeView(this);
  view_->setObjectName(notifications ? QStringLiteral("NotificationList") : QStringLiteral("MonitorList"));
  binding_ = SetUpDeviceList(window, *view_, model_, {notifications ? "Source" : "Monitor", notifications ? "Message" : "State"},
                             {220, 300}, true);
  layout->addWidget(view_, 1);
  pop_ = new QMenu(this);
  pop_->setObjectName(notifications ? QStringLiteral("NotificationsPop") : QStringLiteral("MonitorPop"));
  const int table = notifications ? kCopyNotifications : kCopyMonitors;
  SetUpListPop(window, *view_, *pop_, notifications ? "NotificationsStop" : "MonitorStop", table);
  window.RegisterCopyList(table, &tree_, DeviceCopyHeaders(table));
  if (notifications) return;
  const MonitorButtonRow row = AddMonitorButtonRow(*this, *layout, [this](bool responses) { EditMonitorClick(responses); });
  showPaused_ = row.showPaused;
  monitorButton_ = row.monitors;
  responseButton_ = row.responses;
  connect(showPaused_, &QCheckBox::clicked, this, [this] { ShowMonitors(); });
  chooser_ = [this](const SelectionRequest& request) {
    DeviceInformation& information = Window().Information();
    return SelectionDialogChooser(&Window(), &information.Model(), &information.EditDevice())(request);
  };
}

MonitorButtonRow AddMonitorButtonRow(QWidget& page, QVBoxLayout& layout, std::function<void(bool responses)> edit) {
  MonitorButtonRow row;
  auto* buttons = new QHBoxLayout();
  row.showPaused = new QCheckBox(QStringLiteral("Show paused monitors"), &page);
  row.showPaused->setObjectName(QStringLiteral("ShowPaused"));
  row.monitors = new QPushButton(QStringLiteral("Monitors"), &page);
  row.monitors->setObjectName(QStringLiteral("monitorbutton"));
  row.responses = new QPushButton(QStringLiteral("Responses"), &page);
  row.responses->setObjectName(QStringLiteral("responsebutton"));
  QObject::connect(row.monitors, &QPushButton::clicked, &page, [edit] { edit(false); });
  QObject::connect(row.responses, &QPushButton::clicked, &page, [edit] { edit(true); });
  buttons->addWidget(row.showPaused);
  buttons->addStretch(1);
  buttons->addWidget(row.monitors);
  buttons->addWidget(row.responses);
  layout.addLayout(buttons);
  return row;
}

DeviceMonitorsPage::~DeviceMonitorsPage() = default;

void DeviceMonitorsPage::ShowPage() {
  if (!Window().Information().Loaded()) return;
  if (notifications_) {
    ShowNotifications();
  } else {
    ShowMonitors();
  }
}

void DeviceMonitorsPage::ShowMonitors() {
  DeviceInformation& information = Window().Information();
  const MonitorButtons buttons = MonitorButtonsOf(information.Device());
  const bool canChoose = static_cast<bool>(chooser_) && !information.ChangesDenied();
  monitorButton_->setEnabled(canChoose && buttons.monitors);
  responseButton_->setEnabled(canChoose && buttons.responses);
  tree_.HoldUpdates(true);
  tree_.Clear();
  std::string status;
  const unsigned flags = kTargetRowsMonitors | (showPaused_->isChecked() ? kTargetRowsPausedMonitors : 0u);
  FillTargetMonitorNodes(tree_, TreeRowTree::kNoRow, TreeRowTree::kNoRow, information.Model(), flags, status,
                         information.Domain(), information.Device());
  tree_.HoldUpdates(false);
  view_->expandAll();
  Window().SetStatusPanel(status);
}

void DeviceMonitorsPage::ShowNotifications() {
  if (filled_) return;
  DeviceInformation& information = Window().Information();
  tree_.HoldUpdates(true);
  tree_.Clear();
  const std::size_t count = FillDeviceNotifications(tree_, information.Model(), information.Device());
  tree_.HoldUpdates(false);
  filled_ = true;
  Window().SetStatusPanel(NotificationsStatus(count));
}

void DeviceMonitorsPage::EditMonitorClick(bool responses) {
  DeviceInformation& information = Window().Information();
  if (information.ChangesDenied()) return;
  const NodeEditResult result = EditMonitors(Window().Commits(), responses, chooser_);
  // A pairing record that failed leaves the lists stored: the page shows
  // what is, and then why the choice failed.
  if (result != NodeEditResult::kNothing) ShowMonitors();
  if (result == NodeEditResult::kFailed) Window().SetStatusPanel(Window().Commits().StatusText());
}

}  // namespace qv
