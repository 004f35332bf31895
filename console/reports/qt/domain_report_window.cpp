#include "console/reports/qt/domain_report_window.h"

#include <algorithm>
#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "common/model/engine_data.h"
#include "common/presentation/html_engine.h"
#include "common/records/engine_data_store.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/qt/limited_edits.h"
#include "console/framework/qt/plain_text_widgets.h"
#include "console/framework/qt/row_pop_up.h"
#include "console/lists/client_list_settings.h"
#include "console/lists/qt/list_view_binding.h"
#include "platform/data_folder.h"

namespace qv {

namespace {

// List kind 1: caption texts, node fonts and colours, row-state backgrounds.
constexpr int kTreeKind = 1;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The information box's text: its CR LF line ends as the box shows them.
QString Lines(const std::string& text) { return Q(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

QCheckBox* Box(QWidget* parent, const char* name, const char* caption, bool checked) {
  auto* box = new QCheckBox(QString::fromLatin1(caption), parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setChecked(checked);
  return box;
}

// A box indented under the one it depends on.
QHBoxLayout* Indented(QWidget* box) {
  auto* row = new QHBoxLayout();
  row->addSpacing(18);
  row->addWidget(box);
  return row;
}

}  // namespace

WindowFactory TDomainReport::Factory(ConsoleServices& services, ClientSetupData& settings) {
  auto lists = std::make_shared<ClientListSettings>(settings);
  return [&services, &settings, lists](TovaActiveEditor& entry) -> TovaWindow* {
    return new TDomainReport(entry, services, *lists, settings.Choosers(), &settings, settings.webMain);
  };
}

TDomainReport::TDomainReport(TovaActiveEditor& entry, ConsoleServices& services, ListSettings& lists,
                             FieldChooserMainControl& choosers, AuditSource* audits, std::string webMain)
    : TovaWindowBase(entry, services),
      lists_(lists),
      handler_(entry.record, &lists),
      audits_(audits != nullptr ? std::make_unique<AuditReportReader>(*audits) : nullptr),
      webMain_(std::move(webMain)),
      report_(lists.Model(), choosers) {
  setObjectName(QStringLiteral("DomainReport"));
  setWindowTitle(QStringLiteral("Domain Report"));
  resize(kWidth, kHeight);
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));
  }
  SetEscapeCloses(true);
  report_.audits = audits_.get();
  const EngineData* model = lists.Model();
  enabled_ = model == nullptr || !model->IsRestrictedClient() ||
             (model->store.restrictionWord & kRestrictDomainReport) == 0;

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 0, 4, 0);
  outer->setSpacing(4);
  outer->setMenuBar(new QMenuBar(this));
  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("ReportPages"));
  pages_->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 120px; }"));
  reportView_ = new RowTreeView(pages_);
  reportView_->setObjectName(QStringLiteral("ReportList"));
  reportView_->SetHeaderSorting(false);
  RowPopUp::Attach(*reportView_, Qt::CustomContextMenu);
  pages_->addTab(reportView_, QStringLiteral("Reports"));
  pages_->addTab(BuildFilterPage(), QStringLiteral("Filters && Options"));
  pages_->addTab(BuildOutputPage(), QStringLiteral("Output"));
  outer->addWidget(pages_, 1);

  auto* reports = new QGroupBox(QStringLiteral("Reports"), this);
  auto* reportsLayout = new QHBoxLayout(reports);
  information_ = new QPlainTextEdit(reports);
  information_->setObjectName(QStringLiteral("ReportInformation"));
  information_->setReadOnly(true);
  information_->setFrameShape(QFrame::NoFrame);
  information_->setMaximumHeight(std::max(60, information_->minimumSizeHint().height()));
  reportsLayout->addWidget(information_, 1);
  doWait_ = new QLabel(QStringLiteral("Please wait"), reports);
  doWait_->setObjectName(QStringLiteral("DoWait"));
  doWait_->setStyleSheet(QStringLiteral("color: red; font-weight: bold; font-size: 13px;"));
  doWait_->hide();
  reportsLayout->addWidget(doWait_);
  createReport_ = new QPushButton(QStringLiteral("Execute"), reports);
  createReport_->setObjectName(QStringLiteral("CreateReport"));
  createReport_->setEnabled(enabled_);
  connect(createReport_, &QPushButton::clicked, this, [this] { CreateReportClick(); });
  reportsLayout->addWidget(createReport_);
  outer->addWidget(reports);

  auto* status = new QWidget(this);
  status->setObjectName(QStringLiteral("ReportBar"));
  auto* statusLayout = new QHBoxLayout(status);
  statusLayout->setContentsMargins(0, 2, 0, 2);
  const int widths[] = {65, 80, 60, 50};
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    panels_[i] = PlainLabel(status);
    panels_[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
    panels_[i]->setMinimumWidth(widths[i]);
    statusLayout->addWidget(panels_[i], i == 3 ? 1 : 0);
  }
  outer->addWidget(status);

  // The three lists are bound to the window's list handler.
  reportBinding_ = std::make_unique<ListViewBinding>(reportModel_, handler_, kTreeKind);
  reportView_->SetRowModel(&reportModel_);
  reportBinding_->SetupColumns(*reportView_, {{"Group", 80, 0}, {"Report name", 300, 0}});
  reportBinding_->SetTreeTag(0);
  domainBinding_ = std::make_unique<ListViewBinding>(domainModel_, handler_, kTreeKind);
  domainView_->SetRowModel(&domainModel_);
  domainBinding_->SetupColumns(*domainView_, {{"Name", 160, 0}});
  domainBinding_->SetTreeTag(0);
  typeBinding_ = std::make_unique<ListViewBinding>(typeModel_, handler_, kTreeKind);
  typeView_->SetRowModel(&typeModel_);
  typeBinding_->SetupColumns(*typeView_, {{"Type", 140, 0}});
  typeBinding_->SetTreeTag(0);

  report_.FillReportList();
  // Every caption runs across both columns ("Group" is narrow; the report
  // names stand under "Report name").
  for (int row = 0; row < reportModel_.rowCount(); ++row) {
    reportView_->setFirstColumnSpanned(row, QModelIndex(), true);
    const QModelIndex group = reportModel_.index(row, 0);
    for (int item = 0; item < reportModel_.rowCount(group); ++item) reportView_->setFirstColumnSpanned(item, group, true);
  }
  reportView_->expandAll();
  ReadOptions();
  report_.FillDomainList();
  report_.FillTypeList();
  DomainReport::SetChildChecks(report_.Domains(), TreeRowTree::kNoRow, true);
  DomainReport::SetChildChecks(report_.Types(), TreeRowTree::kNoRow, true);
  fileName_->setText(Q((DataFolder() / kDefaultFile).string()));

  connect(reportView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { ReportListChange(reportModel_.RowOf(current)); });
  for (RowTreeModel* model : {&reportModel_, &domainModel_, &typeModel_}) {
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
              if (roles.isEmpty() || roles.contains(Qt::CheckStateRole)) UpdateReportStatus();
            });
  }
  connect(pages_, &QTabWidget::currentChanged, this, [this](int index) { TabChanged(index); });
  BuildMenus();
  connect(reportView_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { selectMenu_->popup(reportView_->viewport()->mapToGlobal(at)); });
  TabChanged(0);
  UpdateReportStatus();
  if (!enabled_) SetStatus(-2);
}

TDomainReport::~TDomainReport() = default;

QWidget* TDomainReport::BuildFilterPage() {
  auto* page = new QWidget(pages_);
  page->setObjectName(QStringLiteral("TabFilter"));
  auto* layout = new QHBoxLayout(page);

  auto* options = new QGroupBox(QStringLiteral("Report options"), page);
  auto* optionsLayout = new QVBoxLayout(options);
  showSummary_ = Box(options, "ShowSummary", "Include summary", true);
  showDetails_ = Box(options, "ShowDetails", "Include filtering details", true);
  serverDivide_ = Box(options, "ServerDivide", "Include server/client split", true);
  showRatio_ = Box(options, "ShowClientServerRatio", "Show server/client split ratio", true);
  includeOffline_ = Box(options, "Include_Offline", "Include offline items", true);
  includeObsolete_ = Box(options, "Include_Obsolete", "Include obsolete items ", false);
  includeNpv_ = Box(options, "IncludeNPV", "Include NPV", true);
  optionsLayout->addWidget(showSummary_);
  optionsLayout->addWidget(showDetails_);
  optionsLayout->addWidget(serverDivide_);
  optionsLayout->addLayout(Indented(showRatio_));
  optionsLayout->addWidget(includeOffline_);
  optionsLayout->addLayout(Indented(includeObsolete_));
  optionsLayout->addWidget(includeNpv_);
  auto* rateRow = new QHBoxLayout();
  rateRow->addSpacing(18);
  rateRow->addWidget(new QLabel(QStringLiteral("Discount rate:"), options));
  npvRate_ = new NumberEdit(options);
  npvRate_->setObjectName(QStringLiteral("NPVRate"));
  npvRate_->setRange(0, 100);
  npvRate_->setValue(10);
  rateRow->addWidget(npvRate_);
  rateRow->addWidget(new QLabel(QStringLiteral("%"), options));
  rateRow->addStretch(1);
  optionsLayout->addLayout(rateRow);
  optionsLayout->addStretch(1);
  connect(serverDivide_, &QCheckBox::toggled, this, [this](bool on) { showRatio_->setEnabled(on); });
  connect(includeOffline_, &QCheckBox::toggled, this, [this](bool on) { includeObsolete_->setEnabled(on); });
  connect(includeNpv_, &QCheckBox::toggled, this, [this](bool on) { npvRate_->setEnabled(on); });
  includeObsolete_->setEnabled(true);
  layout->addWidget(options);

  const auto listGroup = [&](const char* title, RowTreeView*& view, const char* name, auto allNone) {
    auto* group = new QGroupBox(QString::fromLatin1(title), page);
    auto* groupLayout = new QVBoxLayout(group);
    view = new RowTreeView(group);
    view->setObjectName(QString::fromLatin1(name));
    view->SetHeaderSorting(false);
    view->setRootIsDecorated(false);
    groupLayout->addWidget(view, 1);
    auto* buttons = new QHBoxLayout();
    for (const bool all : {true, false}) {
      auto* button = new QPushButton(all ? QStringLiteral("All") : QStringLiteral("None"), group);
      connect(button, &QPushButton::clicked, this, [this, allNone, all] { (this->*allNone)(all); });
      buttons->addWidget(button);
    }
    groupLayout->addLayout(buttons);
    return std::pair{group, groupLayout};
  };
  auto [domains, domainsLayout] = listGroup("Domains to cover", domainView_, "ListDomain", &TDomainReport::DomainsAllNoneClick);
  domainOffline_ = Box(domains, "DomainOffline", "Offline domains", true);
  domainObsolete_ = Box(domains, "DomainObsolete", "Obsolete domains", false);
  domainsLayout->addWidget(domainOffline_);
  domainsLayout->addWidget(domainObsolete_);
  connect(domainOffline_, &QCheckBox::clicked, this, [this] { AlterDomainFilter(); });
  connect(domainObsolete_, &QCheckBox::clicked, this, [this] { AlterDomainFilter(); });
  layout->addWidget(domains, 1);
  auto types = listGroup("Types", typeView_, "ListTypes", &TDomainReport::TypeAllNoneClick);
  layout->addWidget(types.first, 1);
  return page;
}

QWidget* TDomainReport::BuildOutputPage() {
  auto* page = new QWidget(pages_);
  page->setObjectName(QStringLiteral("TabOutput"));
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(new QLabel(QStringLiteral("Filename"), page));
  auto* row = new QHBoxLayout();
  fileName_ = new QLineEdit(page);
  fileName_->setObjectName(QStringLiteral("FileName"));
  auto* browse = new QToolButton(page);
  browse->setObjectName(QStringLiteral("FileNameBrowse"));
  browse->setText(QStringLiteral("..."));
  connect(browse, &QToolButton::clicked, this, [this] { BrowseFileName(); });
  row->addWidget(fileName_, 1);
  row->addWidget(browse);
  layout->addLayout(row);
  warnOverwrite_ = Box(page, "WarnOverwrite", "Warn if the file exists", true);
  autoLaunch_ = Box(page, "AutoLaunch", "Launch report automatically", true);
  layout->addWidget(warnOverwrite_);
  layout->addWidget(autoLaunch_);
  layout->addStretch(1);
  connect(fileName_, &QLineEdit::textChanged, this, [this] { UpdateReportStatus(); });
  return page;
}

void TDomainReport::AddSelectEntries(QMenu& menu) {
  const std::pair<const char*, int> entries[] = {
      {"Select all reports", kSelectAllReports},
      {"Unselect all reports", kUnselectAllReports},
      {"Select management reports", kSelectManagementReports},
      {"Unselect management reports", kUnselectManagementReports},
      {"Select device reports", kSelectDeviceReports},
      {"Unselect device reports", kUnselectDeviceReports},
      {"Select user reports", kSelectUserReports},
      {"Unselect user reports", kUnselectUserReports}};
  for (const auto& [caption, tag] : entries) {
    QAction* action = menu.addAction(QString::fromLatin1(caption));
    action->setData(tag);
    connect(action, &QAction::triggered, this, [this, tag = tag] { SelectReports(tag); });
  }
}

void TDomainReport::BuildMenus() {
  auto* bar = qobject_cast<QMenuBar*>(layout()->menuBar());
  QMenu* options = bar->addMenu(QStringLiteral("Options"));
  QAction* analysis = options->addAction(QStringLiteral("Data Analysis"));
  analysis->setObjectName(QStringLiteral("DataAnalysis1"));
  connect(analysis, &QAction::triggered, this, [this] { DataAnalysisClick(); });
  options->addSeparator();
  options->addAction(QStringLiteral("Close"), this, [this] { close(); });
  reportsMenu_ = bar->addMenu(QStringLiteral("Reports"));
  reportsMenu_->setObjectName(QStringLiteral("Reports1"));
  AddSelectEntries(*reportsMenu_);
  bar->addAction(StickAction());
  QMenu* help = bar->addMenu(QStringLiteral("Help"));
  help->addAction(QStringLiteral("Help"), this, [this] { OpenHelp(kHelpPage); })->setShortcut(Qt::Key_F1);
  selectMenu_ = new QMenu(this);
  selectMenu_->setObjectName(QStringLiteral("SelectMenu"));
  AddSelectEntries(*selectMenu_);
}

int32_t TDomainReport::HandleOrder(const TovaOrderItem& order) {
  if (!enabled_) return 0;
  return TovaWindowBase::HandleOrder(order);
}

int32_t TDomainReport::HandleOwnOrder(const TovaOrderItem& order) {
  if (order.command != 1) return 0;
  show();
  return 1;
}

void TDomainReport::SelectReports(int tag) {
  report_.SelectReports(tag);
  UpdateReportStatus();
}

void TDomainReport::DomainsAllNoneClick(bool all) {
  DomainReport::SetChildChecks(report_.Domains(), TreeRowTree::kNoRow, all);
  UpdateReportStatus();
}

void TDomainReport::TypeAllNoneClick(bool all) {
  DomainReport::SetChildChecks(report_.Types(), TreeRowTree::kNoRow, all);
  UpdateReportStatus();
}

void TDomainReport::AlterDomainFilter() {
  ReadOptions();
  report_.FillDomainList();
  UpdateReportStatus();
}

void TDomainReport::ReportListChange(TreeRowTree::RowId row) {
  information_->setPlainText(Lines(report_.InformationText(row)));
  UpdateReportStatus();
}

void TDomainReport::TabChanged(int index) {
  static const char* const kTexts[] = {"Select reports to generate\r\nPress 'Execute' to build the report",
                                       "Set report and filtering options", "Set the name of the report file"};
  if (index == 1) {
    showRatio_->setEnabled(serverDivide_->isChecked());
    includeObsolete_->setEnabled(includeOffline_->isChecked());
  }
  if (index >= 0 && index < 3) information_->setPlainText(Lines(kTexts[index]));
}

void TDomainReport::ReadOptions() {
  DomainReportOptions& o = report_.options;
  o.offlineDomains = domainOffline_->isChecked();
  o.obsoleteDomains = domainObsolete_->isChecked();
  o.showSummary = showSummary_->isChecked();
  o.showDetails = showDetails_->isChecked();
  o.serverDivide = serverDivide_->isChecked();
  o.showRatio = showRatio_->isChecked();
  o.includeOffline = includeOffline_->isChecked();
  o.includeObsolete = includeObsolete_->isChecked();
  o.includeNpv = includeNpv_->isChecked();
  o.npvRate = npvRate_->value();
  o.fileName = fileName_->text().toStdString();
  o.warnOverwrite = warnOverwrite_->isChecked();
  o.autoLaunch = autoLaunch_->isChecked();
}

void TDomainReport::UpdateReportStatus() {
  report_.options.fileName = fileName_->text().toStdString();
  const std::array<std::string, 4> texts = report_.StatusPanels();
  for (std::size_t i = 0; i < panels_.size(); ++i) panels_[i]->setText(Q(texts[i]));
  reportView_->viewport()->update();
}

std::string TDomainReport::StatusText(int panel) const {
  return panel >= 0 && panel < 4 ? panels_[static_cast<std::size_t>(panel)]->text().toStdString() : std::string();
}

void TDomainReport::BrowseFileName() {
  if (Services().files == nullptr) return;
  const std::filesystem::path current(fileName_->text().toStdString());
  const std::optional<std::string> chosen = Services().files->SaveFileName(
      "Specify filename", "Web page files|*.htm;*html", current.parent_path().string());
  if (chosen) fileName_->setText(Q(*chosen));
}

void TDomainReport::DataAnalysisClick() { Post(6, 0, 0, 0); }

DomainReportRun TDomainReport::CreateReportClick() {
  if (!enabled_ || !TakeNumbers(*this)) return {};
  ReadOptions();
  const std::string& file = report_.options.fileName;
  std::error_code error;
  if (report_.options.warnOverwrite && std::filesystem::exists(file, error) && Services().messages != nullptr &&
      Services().messages->Show(file + " already exists.\n\nOverwrite?", "File exists", MessageButtons::kYesNo,
                                MessageIcon::kWarning) != MessageResult::kYes) {
    return {};
  }
  doWait_->show();
  QApplication::processEvents();
  const Clock& clock = Services().clock != nullptr ? *Services().clock : SystemClock();
  HTMLEngine writer(clock, Services().shell);
  const EngineData* model = lists_.Model();
  const std::string database =
      model != nullptr ? std::filesystem::path(model->location.databasePath).filename().string() : std::string();
  DomainReportRun run = report_.Execute(writer, clock.Now(), database, webMain_);
  doWait_->hide();
  if ((run.open < 1 || run.close != HTMLEngine::kDone) && Services().messages != nullptr) {
    Services().messages->Show("The report could not be written to " + file + ":\n" + run.error, "Domain Report",
                              MessageButtons::kOk, MessageIcon::kError);
  }
  return run;
}

}  // namespace qv
