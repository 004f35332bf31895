#include "console/information/qt/user_timeline_page.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "common/model/engine_data.h"
#include "common/presentation/graph_file_reader.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/qt/elided_title.h"
#include "console/framework/qt/plain_text_widgets.h"
#include "console/framework/qt/qt_widget_adapters.h"
#include "console/information/device_copy.h"
#include "console/information/graph_pane.h"
#include "console/information/qt/device_list_setup.h"
#include "console/information/qt/user_info_window.h"
#include "console/information/user_timeline.h"
#include "console/lists/qt/list_view_binding.h"

namespace qv {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// List kind 5: cell texts (a period's extra texts), node fonts.
constexpr int kTimelineListKind = 5;
constexpr int kUsageGraphHeight = 220;
constexpr double kGraphDaysBack = 31;
constexpr double kGraphDaysAhead = 1;
constexpr std::size_t kGraphsShown = 2;

}  // namespace

UserUsagePage::UserUsagePage(TUserInformation& window, QWidget* parent) : UserPage(window, parent) {
  auto* layout = new QVBoxLayout(this);
  view_ = new RowTreeView(this);
  view_->setObjectName(QStringLiteral("DeviceUsage"));
  binding_ = SetUpDeviceList(window, *view_, model_, {"Information"}, {400}, false);
  connect(view_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    const TreeRowTree::RowId row = model_.RowOf(index);
    const TreeRowRecord* record = tree_.Row(row);
    if (record != nullptr && tree_.Parent(row) != TreeRowTree::kNoRow) {
      Window().RunTool(UserTool::kDeviceInformation, static_cast<uint32_t>(record->id));
    }
  });
  layout->addWidget(view_, 1);
  graphBox_ = new QGroupBox(QStringLiteral("Logons and used devices (disabled)"), this);
  graphBox_->setObjectName(QStringLiteral("ShowGraphBox"));
  graphBox_->setFixedHeight(kUserGraphCollapsedHeight);
  new QVBoxLayout(graphBox_);
  layout->addWidget(graphBox_);
}

UserUsagePage::~UserUsagePage() = default;

void UserUsagePage::Refreshed(bool full) {
  if (!full) return;
  UserInformation& information = Window().Information();
  tree_.HoldUpdates(true);
  tree_.Clear();
  const TreeRowTree::RowId current = FillDeviceUsage(tree_, information.Devices());
  tree_.HoldUpdates(false);
  if (!tree_.Children(current).empty()) view_->expand(model_.IndexOf(current));
  RebuildGraph();
}

void UserUsagePage::RebuildGraph() {
  if (pane_ != nullptr) pane_->RemoveGraph(0);
  UserInformation& information = Window().Information();
  const UserGraphSource source = UserGraphSourceOf(information.Model(), information.User(), information.Folder());
  GraphList series;
  // Read below the per-device root, as every file of the user's folder.
  if (!source.file.empty()) {
    ReadGraphFile(source.file, series, nullptr, nullptr, information.Settings().DatabaseScriptPathOrDefault());
  }
  if (series.empty()) {
    graphBox_->setTitle(Q(source.file.empty() ? source.caption : kUserGraphMissingCaption));
    graphBox_->setFixedHeight(kUserGraphCollapsedHeight);
    if (pane_ != nullptr) pane_->hide();
    return;
  }
  if (pane_ == nullptr) {
    pane_ = new GraphPane(true, Window().Entry().record, &Window().Services(), nullptr, graphBox_);
    pane_->setObjectName(QStringLiteral("UsageGraph"));
    graphBox_->layout()->addWidget(pane_);
  }
  for (std::size_t i = 0; i < series.size() && i < kGraphsShown; ++i) pane_->AddGraphCopy(series[i].get());
  const double lastSave = information.Model().store.lastScan;
  pane_->SetTimeWindow(std::nullopt, 0, 0, lastSave + kGraphDaysAhead, lastSave - kGraphDaysBack);
  if (pane_->Graphs().Size() > 0) pane_->SelectGraph(pane_->Graphs().At(0)->GraphId());
  pane_->show();
  graphBox_->setMinimumHeight(0);
  graphBox_->setMaximumHeight(QWIDGETSIZE_MAX);
  graphBox_->setFixedHeight(kUsageGraphHeight);
  graphBox_->setTitle(QString::fromLatin1(kUserGraphShownCaption));
}

UserTrackingPage::UserTrackingPage(TUserInformation& window, QWidget* parent) : UserPage(window, parent) {
  auto* layout = new QVBoxLayout(this);
  options_ = new QGroupBox(QStringLiteral("Options"), this);
  options_->setObjectName(QStringLiteral("UserOption"));
  QGridLayout* grid = SetUpDateFilter(*options_, from_, to_, now_);
  grid->setColumnStretch(5, 1);
  layout->addWidget(options_);

  box_ = new QGroupBox(QStringLiteral("Timeline"), this);
  box_->setObjectName(QStringLiteral("Timeline"));
  auto* boxLayout = new QVBoxLayout(box_);
  view_ = new RowTreeView(box_);
  view_->setObjectName(QStringLiteral("TimeLineList"));
  binding_ = std::make_unique<ListViewBinding>(model_, window.Handler(), kTimelineListKind);
  model_.SetHeaders({QStringLiteral("Device"), QStringLiteral("From"), QStringLiteral("To")});
  view_->SetRowModel(&model_);
  view_->SetHeaderSorting(false);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->header()->resizeSection(0, 240);
  view_->header()->resizeSection(1, 160);
  // "Copy key" and "Copy value" of a period: its start, and "start -> end".
  connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    const TreeRowRecord* row = tree_.Row(model_.RowOf(current));
    if (row == nullptr) return;
    if (!row->strings || row->strings->empty()) {
      Window().KeepSelectedTexts(row->caption, row->secondText);
      return;
    }
    const std::vector<std::string>& texts = *row->strings;
    std::string value = texts.size() > 1 ? texts[1] : std::string();
    if (texts.size() > 2) value += " -> " + texts[2];
    Window().KeepSelectedTexts(texts[0], value);
  });
  boxLayout->addWidget(view_);
  combined_ = PlainLabel(this);
  combined_->setObjectName(QStringLiteral("CombinedUp"));
  boxLayout->addWidget(combined_);
  layout->addWidget(box_, 1);

  pop_ = new QMenu(this);
  pop_->setObjectName(QStringLiteral("TrackPop"));
  stopHere_ = SetUpListPop(window, *view_, *pop_, "StopHere", kCopyTrack);
  // The copy shows what the list shows: a period's cells, a device's name.
  window.RegisterCopyList(kCopyTrack, &tree_, UserCopyHeaders(kCopyTrack), [this](DeviceCopyRequest& request) {
    request.legend = box_->title().toStdString();
    CopyFilterDates(Window(), *from_, *to_, now_->isChecked(), request);
    request.text = [this](TreeRowTree::RowId row, int column) {
      return VListViewHandler::FocusedCellText(tree_.Row(row), column);
    };
  });

  const auto dateChanged = [this](QDateEdit* edit) {
    if (!CalendarDropped(*edit)) Rebuild();  // the close-up follows
  };
  connect(from_, &QDateEdit::dateChanged, this, [this, dateChanged] { dateChanged(from_); });
  connect(to_, &QDateEdit::dateChanged, this, [this, dateChanged] { dateChanged(to_); });
  connect(now_, &QCheckBox::clicked, this, [this](bool checked) {
    to_->setEnabled(!checked);
    Rebuild();
  });
}

UserTrackingPage::~UserTrackingPage() = default;

void UserTrackingPage::Refreshed(bool full) {
  if (full) {
    loaded_ = false;
    ResetDatePickers(Window(), *from_, *to_, *options_);
  }
  options_->setToolTip(from_->toolTip());
}

void UserTrackingPage::Rebuild() {
  loaded_ = false;
  if (isVisible()) ShowPage();
}

void UserTrackingPage::ClearJumps() {
  for (QAction* action : pop_->actions()) {
    if (action == stopHere_) break;
    pop_->removeAction(action);
    action->deleteLater();
  }
}

void UserTrackingPage::ShowPage() {
  if (loaded_) return;
  UserInformation& information = Window().Information();
  // The device rows anew (FillDeviceLists without menus).
  const std::vector<UsedDevice>& devices = information.LoadDevices();
  tree_.HoldUpdates(true);
  tree_.Clear();
  FillTimelineDevices(tree_, devices);
  Window().SetTimelineDevices(static_cast<int>(devices.size()));
  Window().SetStatusPanel("");
  if (!information.Loaded() || busy_) {
    tree_.HoldUpdates(false);
    return;
  }
  busy_ = true;
  ClearJumps();
  UserTimelineRequest request;
  request.filterStart = PickedDate(*from_);
  if (now_->isChecked()) {
    request.filterEnd.SetNow();
  } else {
    request.filterEnd = PickedDate(*to_);
  }
  EngineData& model = information.Model();
  request.lastScan = TimeTag::FromRaw(model.store.lastScanTimeTag);
  ClientSetupData& settings = Window().Settings();
  const UserTimelineEntries entries = LoadUserTimelineEntries(
      model, information.UserId(), request.filterStart,
      [&settings](uint64_t locator, DynamicDataBasic& head) { return settings.ReadHistoryHead(locator, head); });
  reads_ += entries.reads;
  if (entries.otherUser && Window().Services().messages != nullptr) {
    Window().Services().messages->Show("Error: More records expected", Window().windowTitle().toStdString(),
                                       MessageButtons::kOk, MessageIcon::kError);
  }
  const UserTimelineResult result = BuildUserTimeline(tree_, entries, information.User(), request);
  SetElidedTitle(*box_, Q(result.boxCaption));
  // Each item goes to the top: they stand in the reverse order of the rows.
  for (const TreeRowTree::RowId row : result.devices) {
    // A device's name as it is: no "&" becomes a hot key.
    QAction* jump = new QAction(MenuCaption(tree_.Row(row)->caption), pop_);
    pop_->insertAction(pop_->actions().front(), jump);
    connect(jump, &QAction::triggered, this, [this, row] {
      const QModelIndex index = model_.IndexOf(row);
      view_->setCurrentIndex(index);
      view_->scrollTo(index, QAbstractItemView::PositionAtCenter);
    });
  }
  view_->setEnabled(true);
  options_->setEnabled(true);
  tree_.HoldUpdates(false);
  view_->expandAll();
  combined_->setText(Q(result.combinedText));
  busy_ = false;
  loaded_ = true;
  ++builds_;
  Window().SetStatusPanel("");
}

}  // namespace qv
