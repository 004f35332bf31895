#include "console/information/qt/device_audit_page.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/model/engine_data.h"
#include "common/presentation/graph_engine.h"
#include "common/presentation/order_poster.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/qt/console_images.h"
#include "console/framework/qt/elided_title.h"
#include "console/information/device_audit_walk.h"
#include "console/information/device_copy.h"
#include "console/information/qt/date_menu_actions.h"
#include "console/information/qt/device_info_window.h"
#include "console/information/qt/device_list_setup.h"
#include "console/lists/qt/list_view_binding.h"

namespace qv {

namespace {

// Posts the presentation's orders through the window's own record; the graph
// it hands to the graph window travels as the orders' payload.
class WindowOrderPoster : public OrderPoster {
 public:
  explicit WindowOrderPoster(TDeviceInfo& window) : window_(window) {}
  void Post(int32_t group, int32_t command, std::intptr_t data, std::intptr_t extra) override {
    std::shared_ptr<void> payload;
    if (group == kGraphWindowKind && data != 0) {
      if (command == kGraphWindowAddGraph) graph_.reset(reinterpret_cast<GraphEngine*>(data));
      if (graph_ != nullptr && reinterpret_cast<std::intptr_t>(graph_.get()) == data) payload = graph_;
    }
    window_.Post(group, command, data, extra, std::move(payload));
  }

 private:
  TDeviceInfo& window_;
  std::shared_ptr<GraphEngine> graph_;
};

}  // namespace

DeviceAuditPage::DeviceAuditPage(TDeviceInfo& window, QWidget* parent) : DevicePage(window, parent) {
  auto* layout = new QVBoxLayout(this);
  options_ = new QGroupBox(QStringLiteral("Options"), this);
  options_->setObjectName(QStringLiteral("AuditOption"));
  auto* grid = new QGridLayout(options_);
  low_ = new QDateEdit(options_);
  low_->setObjectName(QStringLiteral("AuditTimeLow"));
  low_->setCalendarPopup(true);
  high_ = new QDateEdit(options_);
  high_->setObjectName(QStringLiteral("AuditTimeHigh"));
  high_->setCalendarPopup(true);
  high_->setEnabled(false);
  now_ = new QCheckBox(QStringLiteral("Now"), options_);
  now_->setObjectName(QStringLiteral("AuditTimeFromTo"));
  now_->setChecked(true);
  visualize_ = new QToolButton(options_);
  visualize_->setObjectName(QStringLiteral("VisualizeMe"));
  visualize_->setText(QStringLiteral("Visualize"));
  visualize_->setToolTip(QStringLiteral("Visualize selected information"));
  ShowConsoleImage(*visualize_, 23);
  visualize_->setEnabled(false);
  browse_ = new QToolButton(options_);
  browse_->setObjectName(QStringLiteral("BrowseWMI"));
  browse_->setText(QStringLiteral("WMI"));
  browse_->setToolTip(QStringLiteral("Query the computer directly"));
  ShowConsoleImage(*browse_, 4);
  browse_->setEnabled(false);
  grid->addWidget(new QLabel(QStringLiteral("From"), options_), 0, 0);
  grid->addWidget(low_, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("To"), options_), 0, 2);
  grid->addWidget(high_, 0, 3);
  grid->addWidget(now_, 0, 4);
  grid->setColumnStretch(5, 1);
  grid->addWidget(visualize_, 0, 6);
  grid->addWidget(browse_, 0, 7);
  layout->addWidget(options_);

  box_ = new QGroupBox(QStringLiteral("Audit"), this);
  box_->setObjectName(QStringLiteral("AuditBox"));
  auto* boxLayout = new QVBoxLayout(box_);
  view_ = new RowTreeView(box_);
  view_->setObjectName(QStringLiteral("AuditList"));
  binding_ = SetUpDeviceList(window, *view_, model_, {"Item", "Value"}, {260, 300}, true);
  boxLayout->addWidget(view_);
  layout->addWidget(box_, 1);
  connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { AuditListChange(model_.RowOf(current)); });

  pop_ = new QMenu(this);
  pop_->setObjectName(QStringLiteral("AuditPop"));
  stopHere_ = SetUpListPop(window, *view_, *pop_, "StopHere2", kCopyAudit);
  window.RegisterCopyList(kCopyAudit, &tree_, DeviceCopyHeaders(kCopyAudit), [this](DeviceCopyRequest& request) {
    CopyFilterDates(Window(), *low_, *high_, now_->isChecked(), request);
  });

  for (QDateEdit* edit : {low_, high_}) {
    connect(edit, &QDateEdit::dateChanged, this, [this, edit] {
      if (!CalendarDropped(*edit)) Rebuild();
    });
  }
  connect(now_, &QCheckBox::clicked, this, [this](bool checked) {
    high_->setEnabled(!checked);
    Rebuild();
  });
  connect(visualize_, &QToolButton::clicked, this, [this] { VisualizeMeClick(); });
  connect(browse_, &QToolButton::clicked, this, [this] { BrowseWMIClick(); });
}

DeviceAuditPage::~DeviceAuditPage() = default;

void DeviceAuditPage::ClearList() {
  tree_.Clear();
  dates_.Clear();
  ClearDateActions(*pop_, *stopHere_);
  visualize_->setEnabled(false);
  browse_->setEnabled(false);
  visualizeRow_ = browseRow_ = TreeRowTree::kNoRow;
}

void DeviceAuditPage::Rebuild() {
  ClearList();
  if (isVisible()) ShowPage();
}

void DeviceAuditPage::DatesReset() { ResetDatePickers(Window(), *low_, *high_, *options_); }

void DeviceAuditPage::ShowPage() {
  Window().SetStatusPanel(status_ + kTip);
  if (tree_.Size() != 0) return;
  DeviceInformation& information = Window().Information();
  if (!information.Loaded()) return;
  presentation_ = std::make_unique<AuditPresentation>();
  presentation_->tree = &tree_;
  presentation_->model = &information.Model();
  presentation_->audits = &information.Settings();
  SetAuditPageDevice(*presentation_, information.Device());
  AuditWalkRequest request;
  request.filterStart = PickedDate(*low_);
  if (!now_->isChecked()) request.filterEnd = PickedDate(*high_);
  ClearList();
  tree_.HoldUpdates(true);
  const AuditWalkResult result = ShowDeviceAudits(*presentation_, information.Settings(), information.Device(),
                                                  information.Model().MergeMap(), request, dates_);
  tree_.HoldUpdates(false);
  status_ = result.statusText;
  if (!result.collected) {
    SetElidedTitle(*box_, QString::fromStdString(result.boxCaption));
    view_->setEnabled(false);
    options_->setEnabled(false);
    Window().SetStatusPanel(status_);
    return;
  }
  box_->setTitle(QStringLiteral("Audit"));
  // The newest audit opens on its sections.
  const std::vector<TreeRowTree::RowId> roots = tree_.Children(TreeRowTree::kNoRow);
  if (!roots.empty()) view_->expand(model_.IndexOf(roots.front()));
  ShowListDates(*pop_, *stopHere_, dates_, *view_, model_);
  view_->setEnabled(true);
  options_->setEnabled(true);
  Window().SetStatusPanel(status_ + kTip);
}

void DeviceAuditPage::AuditListChange(TreeRowTree::RowId row) {
  const TreeRowRecord* record = tree_.Row(row);
  if (record == nullptr || presentation_ == nullptr) return;
  Window().KeepSelectedTexts(record->caption, record->secondText);
  const bool graphable = presentation_->CanVisualize(row) > 0;
  visualize_->setEnabled(graphable);
  visualizeRow_ = row;
  browseRow_ = row;
  browse_->setEnabled(presentation_->CanBrowseWMI(row) > 0);
  keyPath_ = record->caption;
  if (!graphable) return;
  presentation_->Select(row);
  for (TreeRowTree::RowId parent = tree_.Parent(row); parent != TreeRowTree::kNoRow; parent = tree_.Parent(parent)) {
    keyPath_ = tree_.Row(parent)->caption + "." + keyPath_;
  }
}

void DeviceAuditPage::VisualizeMeClick() {
  const TreeRowRecord* record = tree_.Row(visualizeRow_);
  if (record == nullptr || presentation_ == nullptr) return;
  WindowOrderPoster poster(Window());
  presentation_->Visualize(static_cast<uint32_t>(record->id) & 0xFFFF, &Window().Information().Device(), keyPath_,
                           PickedDate(*low_).Raw(), &poster);
}

void DeviceAuditPage::BrowseWMIClick() {
  if (presentation_ == nullptr) return;
  std::string query;
  std::string nameSpace;
  if (presentation_->WMIQueryForNode(browseRow_, query, nameSpace) <= 0) return;
  Window().PostToolOrder(Window().Information().BrowseWmiOrder(query, nameSpace));
}

}  // namespace qv
