#include "console/information/qt/device_timeline_page.h"

#include <QCalendarWidget>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/model/engine_data.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/date_picker_setup.h"
#include "console/framework/qt/qt_widget_adapters.h"
#include "console/information/device_timeline.h"
#include "console/information/qt/date_menu_actions.h"
#include "console/information/qt/device_info_window.h"
#include "console/information/qt/device_list_setup.h"
#include "console/lists/qt/list_view_binding.h"

namespace qv {

namespace {

// The picked date's midnight as a TimeTag.
TimeTag DateTag(const QDateEdit& edit) { return TimeTag::FromRaw(TimeTag::Pack(QtDatePicker::FromQDate(edit.date()))); }

bool CalendarDropped(const QDateEdit& edit) {
  return edit.calendarWidget() != nullptr && edit.calendarWidget()->isVisible();
}

}  // namespace

DeviceTimelinePage::DeviceTimelinePage(TDeviceInfo& window, QWidget* parent) : DevicePage(window, parent) {
  auto* layout = new QVBoxLayout(this);
  options_ = new QGroupBox(QStringLiteral("Options"), this);
  options_->setObjectName(QStringLiteral("TimeLineOption"));
  auto* grid = new QGridLayout(options_);
  from_ = new QDateEdit(options_);
  from_->setObjectName(QStringLiteral("TimeLineFrom"));
  from_->setCalendarPopup(true);
  to_ = new QDateEdit(options_);
  to_->setObjectName(QStringLiteral("TimeLineTo"));
  to_->setCalendarPopup(true);
  now_ = new QCheckBox(QStringLiteral("Now"), options_);
  now_->setObjectName(QStringLiteral("DateToNow"));
  now_->setChecked(true);
  to_->setEnabled(false);
  differential_ = new QCheckBox(QStringLiteral("Differential mode"), options_);
  differential_->setObjectName(QStringLiteral("DeltaStyle"));
  grid->addWidget(new QLabel(QStringLiteral("From"), options_), 0, 0);
  grid->addWidget(from_, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("To"), options_), 0, 2);
  grid->addWidget(to_, 0, 3);
  grid->addWidget(now_, 0, 4);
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
  stopHere_ = pop_->addSeparator();
  stopHere_->setObjectName(QStringLiteral("StopHere"));
  connect(pop_->addAction(QStringLiteral("Copy key")), &QAction::triggered, this, [this] { Window().ValueToClipBoard(0); });
  connect(pop_->addAction(QStringLiteral("Copy value")), &QAction::triggered, this,
          [this] { Window().ValueToClipBoard(1); });
  QAction* table = pop_->addAction(QStringLiteral("Copy table"));
  table->setObjectName(QStringLiteral("CopyTable"));
  table->setEnabled(false);  // the copies of the window's lists come with the window's copy commands
  pop_->addSeparator();
  connect(pop_->addAction(QStringLiteral("Collapse")), &QAction::triggered, view_, &QTreeView::collapseAll);
  connect(pop_->addAction(QStringLiteral("Expand")), &QAction::triggered, view_, &QTreeView::expandAll);
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pop_->popup(view_->viewport()->mapToGlobal(at)); });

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

void DeviceTimelinePage::DatesReset() {
  const EngineData& model = Window().Information().Model();
  const DateTime first(model.store.firstScan);
  const DateTime last(model.store.lastScan);
  const bool weeks = Window().Settings().weekNumbers;
  const QSignalBlocker quietFrom(from_);
  const QSignalBlocker quietTo(to_);
  QtDatePicker from(*from_);
  QtDatePicker to(*to_);
  SetupDatePicker(from, weeks, first, DateTime(last.Value() - 1 - Window().Settings().timelineDays), last);
  SetupDatePicker(to, weeks, first, last, last);
  options_->setToolTip(from_->toolTip());
}

void DeviceTimelinePage::ShowPage() {
  if (tree_.Size() != 0) {
    Window().SetStatusPanel(status_ + kTip);
    return;
  }
  DeviceInformation& information = Window().Information();
  if (!information.Loaded() || loading_) return;
  const EngineData& model = information.Model();
  TimelineRequest request;
  request.filterStart = TimelineFilterStart(DateTag(*from_), TimeTag::FromRaw(TimeTag::Pack(DateTime(model.store.firstScan))));
  if (!now_->isChecked()) request.filterEnd = DateTag(*to_);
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
  if (!result.boxCaption.empty()) box_->setTitle(QString::fromStdString(result.boxCaption));
  FillDateActions(*pop_, *stopHere_, dates_, [this](int64_t node) {
    const QModelIndex index = model_.IndexOf(node);
    view_->setCurrentIndex(index);
    view_->scrollTo(index);
  });
  view_->setEnabled(true);
  options_->setEnabled(true);
  loading_ = false;
  status_ = result.statusText;
  Window().SetStatusPanel(status_ + kTip);
}

}  // namespace qv
