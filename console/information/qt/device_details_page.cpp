#include "console/information/qt/device_details_page.h"

#include <QHeaderView>
#include <QVBoxLayout>

#include "console/framework/client_setup_data.h"
#include "console/information/device_copy.h"
#include "console/information/device_details.h"
#include "console/information/qt/device_info_window.h"
#include "console/information/qt/device_list_setup.h"
#include "console/lists/qt/list_view_binding.h"

namespace qv {

DeviceDetailsPage::DeviceDetailsPage(TDeviceInfo& window, QWidget* parent) : DevicePage(window, parent) {
  auto* layout = new QVBoxLayout(this);
  view_ = new RowTreeView(this);
  view_->setObjectName(QStringLiteral("DeviceNumbers"));
  binding_ = SetUpDeviceList(window, *view_, model_, {"Key", "Value"}, {220, 300}, true);
  // A long folder path keeps its end (the device's own folder) in view.
  view_->setTextElideMode(Qt::ElideMiddle);
  pop_ = new QMenu(this);
  pop_->setObjectName(QStringLiteral("DetailsPop"));
  SetUpListPop(window, *view_, *pop_, "StopHere", kCopyDetails);
  window.RegisterCopyList(kCopyDetails, &tree_, DeviceCopyHeaders(kCopyDetails));
  layout->addWidget(view_);
}

DeviceDetailsPage::~DeviceDetailsPage() = default;

void DeviceDetailsPage::ShowPage() {
  DeviceInformation& information = Window().Information();
  if (!information.Loaded()) return;
  tree_.HoldUpdates(true);
  tree_.Clear();
  const DeviceFolderFacts folder = DeviceFolderFactsOf(information.Settings().NodeFolder(&information.Device()));
  FillDeviceDetails(tree_, information.Device(), information.Model(), folder, DateTime::Now());
  tree_.HoldUpdates(false);
  view_->expandAll();
  Window().SetStatusPanel("");
}

}  // namespace qv
