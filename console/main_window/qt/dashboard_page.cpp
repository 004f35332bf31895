#include "console/main_window/qt/dashboard_page.h"

#include <QBrush>
#include <algorithm>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMouseEvent>
#include <QTextEdit>
#include <QVBoxLayout>

#include "common/connectors/service_information.h"
#include "common/model/engine_data.h"
#include "common/mount/news_list.h"
#include "common/settings/registry_settings_adapter.h"
#include "console/framework/qt/plain_text_widgets.h"
#include "console/framework/qt/qt_widget_adapters.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/main_window/dashboard_click.h"
#include "console/main_window/dashboard_fill.h"
#include "console/main_window/master_pages.h"
#include "console/main_window/qt/information_pane.h"
#include "console/main_window/qt/quorvantis_main_window.h"

namespace qv {
namespace {

// GeneralInformation's list kind: caption texts, the cell backgrounds.
constexpr int kGeneralInformationKind = 4;
constexpr int kTopRowHeight = 26;
constexpr int kChildRowHeight = 18;

// A label that reads as a link; its clicks reach `filter`.
QLabel* Link(const char* name, const QString& caption, QWidget* parent, QObject* filter) {
  auto* label = new QLabel(QStringLiteral("<a href=\"#\">") + caption + QStringLiteral("</a>"), parent);
  label->setObjectName(QString::fromUtf8(name));
  label->setCursor(Qt::PointingHandCursor);
  label->installEventFilter(filter);
  return label;
}

// The engine's status text from the shared registry key, when the model
// reads its service settings there.
std::string EngineStatusOf(EngineData& model) {
  auto* adapter = dynamic_cast<RegistrySettingsAdapter*>(&model.RegistrySettings());
  return adapter != nullptr ? adapter->Server().EngineStatusText() : std::string();
}

}  // namespace

DashboardPage::DashboardPage(TQuorvantis& window, QWidget& page)
    : window_(window),
      page_(page),
      listSettings_(window.Setup()),
      handler_(&window.Core().MainRecord(), &listSettings_) {
  BuildControls();
  BindGeneralInformation();
}

DashboardPage::~DashboardPage() {
  // The page owns the view and outlives this part: the view must not read
  // the model after it.
  if (informationView_ != nullptr) informationView_->SetRowModel(nullptr);
}

void DashboardPage::BuildControls() {
  auto* layout = new QVBoxLayout(&page_);
  wizardHeadline_ = PlainLabel(&page_);
  wizardHeadline_->setObjectName(QStringLiteral("WizardHeadline"));
  QFont headlineFont = wizardHeadline_->font();
  headlineFont.setBold(true);
  headlineFont.setPointSize(12);
  wizardHeadline_->setFont(headlineFont);
  wizardHeadline_->setWordWrap(true);
  wizardHeadline_->setVisible(false);
  layout->addWidget(wizardHeadline_);

  // The two boxes are placed by DashboardResize, not by a layout: the
  // users' box takes half of the page, whatever the page's width.
  boxes_ = new QWidget(&page_);
  boxes_->setObjectName(QStringLiteral("DashboardBoxes"));
  const auto group = [this, &headlineFont](const char* name, QLabel*& headline, const char* headlineName,
                                           QLabel*& link, const char* linkName, QTextEdit*& text,
                                           const char* textName) {
    auto* box = new QGroupBox(boxes_);
    box->setObjectName(QString::fromUtf8(name));
    auto* inner = new QVBoxLayout(box);
    auto* top = new QHBoxLayout;
    headline = PlainLabel(box);
    headline->setObjectName(QString::fromUtf8(headlineName));
    headline->setFont(headlineFont);
    // A narrow page breaks "12 devices online" rather than cutting it.
    headline->setWordWrap(true);
    top->addWidget(headline, 1);
    link = Link(linkName, QStringLiteral("More"), box, this);
    top->addWidget(link);
    inner->addLayout(top);
    text = new QTextEdit(box);
    text->setObjectName(QString::fromUtf8(textName));
    text->setReadOnly(true);
    inner->addWidget(text, 1);
    return box;
  };
  devicesGroup_ =
      group("DevicesGroupBox", deviceHeadline_, "DeviceHeadline", devicesLink_, "Link2Devices", deviceText_, "DeviceText");
  usersGroup_ =
      group("UsersGroupBox", userHeadline_, "UserHeadline", usersLink_, "Link2Users", userText_, "UserText");
  layout->addWidget(boxes_, 1);

  monitorsLabel_ = Link("Label11", QStringLiteral("Monitors"), &page_, this);
  layout->addWidget(monitorsLabel_);
  informationView_ = new RowTreeView(&page_);
  informationView_->setObjectName(QStringLiteral("GeneralInformation"));
  layout->addWidget(informationView_, 1);

  deviceHeadline_->setText(QStringLiteral("Devices"));
  userHeadline_->setText(QStringLiteral("Users"));
  boxes_->installEventFilter(this);
  DashboardResize();
}

void DashboardPage::BindGeneralInformation() {
  informationModel_.SetHeaders({QString(), QString()});
  binding_ = std::make_unique<ListViewBinding>(informationModel_, handler_, kGeneralInformationKind);
  // OverviewInfoPaintText: the node font, 8 points below the top rows and
  // 12 on them.
  const auto font = [this](RowTreeModel::RowId row) -> std::optional<CellFont> {
    const TreeRowRecord* record = information_.Row(row);
    if (record == nullptr) return std::nullopt;
    return VListViewHandler::PaintNodeText(record->flags, RowPaintState{});
  };
  informationModel_.SetRoleFunction(Qt::FontRole, [this, font](RowTreeModel::RowId row, int) -> QVariant {
    const std::optional<CellFont> cell = font(row);
    if (!cell) return {};
    QFont qfont = ListViewBinding::Font(*cell).value_or(QFont());
    qfont.setPointSize(information_.Level(row) == 1 ? 8 : 12);
    return qfont;
  });
  informationModel_.SetRoleFunction(Qt::ForegroundRole, [font](RowTreeModel::RowId row, int) -> QVariant {
    const std::optional<CellFont> cell = font(row);
    if (!cell) return {};
    return QBrush(ListViewBinding::Colour(cell->colour, ListAppearance{}));
  });
  // OverviewInfoMeasureItem: rows below the top are 18 pixels high and grow
  // with their lines; top rows 26.
  informationModel_.SetHeightFunction([this](RowTreeModel::RowId row) {
    const TreeRowRecord* record = information_.Row(row);
    if (record == nullptr || information_.Level(row) != 1) return kTopRowHeight;
    return VListViewHandler::MeasureItem(*record, informationModel_.columnCount(QModelIndex()), kChildRowHeight,
                                         kChildRowHeight);
  });
  informationView_->SetRowModel(&informationModel_);
  informationView_->SetHeaderSorting(false);
  informationView_->header()->setVisible(false);
  informationView_->header()->resizeSection(0, 200);
  informationView_->setSelectionMode(QAbstractItemView::SingleSelection);
  connect(informationView_, &QAbstractItemView::clicked, this, [this] { OverviewInfoClick(); });
  connect(informationView_, &QAbstractItemView::doubleClicked, this, [this] { DashBoardDblClick(); });
}

bool DashboardPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == boxes_ && event->type() == QEvent::Resize) {
    DashboardResize();
  } else if (event->type() == QEvent::MouseButtonRelease &&
             static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    QTabWidget& pages = window_.MasterPanel();
    if (watched == devicesLink_) pages.setCurrentIndex(kComputersPage);
    if (watched == usersLink_) pages.setCurrentIndex(kUsersPage);
    if (watched == monitorsLabel_) pages.setCurrentIndex(kMonitorPage);
  }
  return QObject::eventFilter(watched, event);
}

void DashboardPage::DashboardResize() {
  const int width = boxes_->width();
  const int height = boxes_->height();
  const int users = std::min(page_.width() / 2, width);
  constexpr int kGap = 6;
  usersGroup_->setGeometry(width - users, 0, users, height);
  devicesGroup_->setGeometry(0, 0, std::max(0, width - users - kGap), height);
}

void DashboardPage::SetMainCaption() { window_.setWindowTitle(QString::fromUtf8(TQuorvantis::kTitle)); }

void DashboardPage::FillDashboard() {
  ClientSetupData& setup = window_.Setup();
  EngineData& model = setup.ModelRef();
  YDB_Sync& front = setup.Mount();
  DashboardFacts facts;
  facts.mounted = setup.IsMounted();
  facts.initialScan = setup.IsInitialScan();
  if (facts.mounted && facts.initialScan) {
    ServiceInformation& services = setup.Services();
    facts.engineRunning = services.IsEngineRunning();
    facts.bothServicesInstalled = services.AreBothInstalled();
    facts.engineStatus = [&model] { return EngineStatusOf(model); };
  }
  if (facts.mounted) {
    const YDB_Status status = front.Status();
    facts.newerRevision = status.newerDatabase;
    facts.databaseVersion = status.writtenVersion;
  }

  deviceText_->setUpdatesEnabled(false);
  userText_->setUpdatesEnabled(false);
  QtRichTextSink deviceSink(*deviceText_);
  QtRichTextSink userSink(*userText_);
  console::UserCounters users;
  const DashboardContent content =
      FillDashboardContent(model, facts, handler_, deviceSink, userSink, information_, &users);
  wizardHeadline_->setText(QString::fromStdString(content.wizardHeadline));
  wizardHeadline_->setVisible(!content.wizardHeadline.empty());
  deviceHeadline_->setText(QString::fromStdString(content.deviceHeadline));
  userHeadline_->setText(QString::fromStdString(content.userHeadline));
  if (content.counts) {
    setup.usersOnline = users.online;
    setup.usersOffline = users.offline;
    setup.usersObsolete = users.obsolete;
    window_.PageStatus()[kComputersPage] = content.devicesStatus;
    window_.PageStatus()[kUsersPage] = content.usersStatus;
    // The event feed keeps the current values beside its history.
    if (const std::shared_ptr<NewsList> feed = front.Feed(); feed && feed->Lock()) {
      feed->latestDevices = content.counts->OnlineDevices();
      feed->latestUsers = content.counts->stats[17];
      feed->Unlock();
    }
  }
  deviceText_->setUpdatesEnabled(true);
  userText_->setUpdatesEnabled(true);
  lastCounts_ = content.counts;
}

void DashboardPage::UpdateCountsText() {
  FillDashboard();
  SetMainCaption();
  ClientSetupData& setup = window_.Setup();
  if (!setup.Mount().IsMounted()) return;
  EngineData& model = setup.ModelRef();
  // The counters as the fill gathered them, or afresh when it showed none
  // (a database still waiting to be populated).
  const DashboardCounts counts = lastCounts_ ? *lastCounts_ : GatherDashboardCounts(model);
  countsText_ = DashboardCountsText(model, counts);
  window_.PageStatus()[TQuorvantis::kPageCount - 1] = countsText_;
}

void DashboardPage::OverviewInfoClick() {
  window_.Information().RewriteInformation();
  window_.Navigation().setCurrentIndex(0);
}

void DashboardPage::DashBoardDblClick() {
  QItemSelectionModel* selection = informationView_->selectionModel();
  if (selection == nullptr) return;
  const QModelIndexList rows = selection->selectedRows();
  if (rows.isEmpty()) return;
  const RowTreeModel::RowId row = informationModel_.RowOf(rows.first());
  const TreeRowRecord* record = information_.Row(row);
  if (record == nullptr) return;
  std::optional<std::string> parentCaption;
  const RowTreeModel::RowId parent = information_.Parent(row);
  if (parent != TreeRowTree::kNoRow) {
    const TreeRowRecord* parentRecord = information_.Row(parent);
    if (parentRecord == nullptr) return;
    parentCaption = parentRecord->caption;
  }
  DoubleClick(record->caption, parentCaption, record->id, false);
}

void DashboardPage::DoubleClick(const std::string& caption, const std::optional<std::string>& parentCaption,
                                int32_t recordId, bool fromStatusList) {
  const DashboardClick click =
      DashboardDoubleClick(window_.Setup().ModelRef(), parentCaption.value_or(caption), recordId, !fromStatusList);
  if (click.showMonitorPage) window_.MasterPanel().setCurrentIndex(kMonitorPage);
  if (click.order) {
    const TovaOrderItem& order = *click.order;
    window_.Core().MainRecord().Post(order.group, order.command, order.data, order.extra);
  }
}

}  // namespace qv
