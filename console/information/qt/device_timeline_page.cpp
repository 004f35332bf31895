#include "console/information/qt/device_timeline_page.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/model/engine_data.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/qt/elided_title.h"
#include "console/information/device_copy.h"
#include "console/information/device_timeline.h"
#include "console/information/qt/date_menu_actions.h"
#include "console/information/qt/device_info_window.h"
#include "console/information/qt/device_list_setup.h"
#include "console/lists/qt/list_view_binding.h"

namespace qv {


DeviceTimelinePage::DeviceTimelinePage(TDeviceInfo& window, QWidget* parent) : DevicePage(window, parent) {
  auto* layout = new QVBoxLayout(this);
  options_ = new QGroupBox(QStringLiteral("Options"), this);
  options_->setObjectName(QStringLiteral("TimeLineOption"));
  QGridLayout* grid = SetUpDateFilter(*options_, from_, to_, now_);
  differential_ = new QCheckBox(QStringLiteral("Differential mode"), options_);
  differential_->setObjectName(QStringLiteral("DeltaStyle"));
  grid->addWidget(differential_, 0, 5);
  grid->setColumnStretch(6, 1);
  layout->addWidget(options_);

  box_ = new QGroupBox(QStringLiteral("Timeline"), this);
  box_->setObjectName(QStringLiteral("Timeline"));
  auto* boxLayout = new QVBoxLayout(box_);
  view_ = new RowTreeView(box_);
  view_->setObjectName(QStringLiteral("TimeLineList"));
  binding_ = SetUpDeviceList(window, *view_, model_, {"Entry", "Value"}, {330, 220}, false);
  boxLayout->addWidget(view_);
  layout->addWidget(box_, 1);

  pop_ = new QMenu(this);
  pop_->setObjectName(QStringLiteral("TrackPop"));
  stopHere_ = SetUpListPop(window, *view_, *pop_, "StopHere", kCopyTrack);
  window.RegisterCopyList(kCopyTrack, &tree_, DeviceCopyHeaders(kCopyTrack), [this](DeviceCopyRequest& request) {
    request.legend = box_->title().toStdString();
    CopyFilterDates(Window(), *from_, *to_, now_->isChecked(), request);
    request.differential = differential_->isChecked();
  });

  const auto dateChanged = [this](QDateEdit* edit) {
    if (!CalendarDropped(*edit)) Rebuild();  // the close-up follows
  };
  connect(from_, &QDateEdit::dateChanged, this, [this, dateChanged] { dateChanged(from_); });
  connect(to_, &QDateEdit::dateChanged, this, [this, dateChanged] { dateChanged(to_); });
  connect(differential_, &QCheckBox::clicked, this, [this] { Rebuild(); });
  connect(now_, &QCheckBox::clicked, this, [this](bool checked) {
    to_->setEnabled(!checked);
    Rebuild();
  });
}

DeviceTimelinePage::~DeviceTimelinePage() = default;

void DeviceTimelinePage::OpenEntries() {
  const std::vector<TreeRowTree::RowId> top = tree_.Children(TreeRowTree::kNoRow);
  for (std::size_t i = 0; i < top.size(); ++i) {
    // An entry's (or an "Offline" row's) caption is its only text: it takes
    // the whole width, so that a long period stays readable.
    view_->setFirstColumnSpanned(static_cast<int>(i), QModelIndex(), true);
    // The entry opens along the path to its last row.
    for (TreeRowTree::RowId row = top[i];;) {
      const std::vector<TreeRowTree::RowId> children = tree_.Children(row);
      if (children.empty()) break;
      view_->expand(model_.IndexOf(row));
      row = children.back();
    }
  }
}

void DeviceTimelinePage::ClearList() {
  tree_.Clear();
  dates_.Clear();
  ClearDateActions(*pop_, *stopHere_);
}

void DeviceTimelinePage::Rebuild() {
  if (loading_) return;
  ClearList();
  if (isVisible()) ShowPage();
}

void DeviceTimelinePage::DatesReset() { ResetDatePickers(Window(), *from_, *to_, *options_); }

void DeviceTimelinePage::ShowPage() {
  if (tree_.Size() != 0) {
    Window().SetStatusPanel(status_ + kTip);
    return;
  }
  DeviceInformation& information = Window().Information();
  if (!information.Loaded() || loading_) return;
  const EngineData& model = information.Model();
  TimelineRequest request;
  request.filterStart = TimelineFilterStart(PickedDate(*from_), TimeTag::FromRaw(TimeTag::Pack(DateTime(model.store.firstScan))));
  if (!now_->isChecked()) request.filterEnd = PickedDate(*to_);
  request.differential = differential_->isChecked();
  ClearList();
  loading_ = true;
  tree_.HoldUpdates(true);
  std::vector<uint32_t> users;
  const DynamicData& device = information.Device();
  information.History().Load(&device, device.recordId, request.filterStart, DeviceHistory::kLoadHeads, &users);
  Window().AddDetectedUsers(users);
  const TimelineResult result =
      BuildTimeline(information.History(), device, information.Model(), request, tree_, dates_);
  tree_.HoldUpdates(false);
  OpenEntries();
  if (!result.boxCaption.empty()) SetElidedTitle(*box_, QString::fromStdString(result.boxCaption));
  ShowListDates(*pop_, *stopHere_, dates_, *view_, model_);
  view_->setEnabled(true);
  options_->setEnabled(true);
  loading_ = false;
  status_ = result.statusText;
  Window().SetStatusPanel(status_ + kTip);
}

}  // namespace qv
