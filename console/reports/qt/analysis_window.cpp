#include "console/reports/qt/analysis_window.h"

#include <algorithm>
#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenuBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/presentation/html_engine.h"
#include "console/framework/qt/menu_keys.h"
#include "console/framework/qt/plain_text_widgets.h"
#include "console/framework/qt/qt_widget_adapters.h"
#include "console/framework/qt/row_pop_up.h"
#include "console/lists/client_list_settings.h"
#include "console/lists/qt/list_view_binding.h"

namespace qv {

namespace {

// List kind 1: caption texts (column 1 the second text), node fonts and
// colours, rows compared by CompareRows, row-state backgrounds.
constexpr int kTreeKind = 1;
// The result list's Tag: groups by id, or by caption where the id is -1.
constexpr int kResultTreeTag = 2;
constexpr int kPagesWidth = 200;
constexpr int kPagesMinimumWidth = 175;

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

WindowFactory TAnalysisUI::Factory(ConsoleServices& services, ClientSetupData& settings) {
  // One list settings object over the settings object serves every window
  // of the kind; the registry's factory outlives them.
  auto lists = std::make_shared<ClientListSettings>(settings);
  return [&services, lists](TovaActiveEditor& entry) -> TovaWindow* {
    return new TAnalysisUI(entry, services, *lists);
  };
}

TAnalysisUI::TAnalysisUI(TovaActiveEditor& entry, ConsoleServices& services, ListSettings& settings)
    : TovaWindowBase(entry, services), settings_(settings), handler_(entry.record, &settings) {
  setObjectName(QStringLiteral("AnalysisUI"));
  setWindowTitle(QStringLiteral("Data analysis"));
  resize(kWidth, kHeight);
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));
  }
  SetEscapeCloses(true);
  enabled_ = analysis_.Enabled();
  if (!enabled_) SetStatus(-2);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 0, 4, 0);
  outer->setSpacing(4);
  outer->setMenuBar(new QMenuBar(this));
  auto* splitter = new QSplitter(this);
  pages_ = new QTabWidget(splitter);
  pages_->setObjectName(QStringLiteral("AnalysisPages"));
  pages_->setMinimumWidth(kPagesMinimumWidth);
  reportView_ = new RowTreeView(pages_);
  reportView_->setObjectName(QStringLiteral("ReportList"));
  reportView_->SetHeaderSorting(false);
  reportView_->setAlternatingRowColors(true);
  pages_->addTab(reportView_, QStringLiteral("Reports"));
  auto* filterPage = new QWidget(pages_);
  filterPage->setObjectName(QStringLiteral("SheetOptions"));
  BuildFilterPage(*filterPage);
  pages_->addTab(filterPage, QStringLiteral("Filter"));
  breakView_ = new RowTreeView(splitter);
  breakView_->setObjectName(QStringLiteral("BreakList"));
  RowPopUp::Attach(*breakView_, Qt::CustomContextMenu);
  splitter->addWidget(pages_);
  splitter->addWidget(breakView_);
  splitter->setStretchFactor(1, 1);
  // The pages at least as wide as their captions need.
  const int pagesWidth = std::max(kPagesWidth, pages_->minimumSizeHint().width());
  splitter->setSizes({pagesWidth, kWidth - pagesWidth});
  outer->addWidget(splitter, 1);

  auto* status = new QWidget(this);
  status->setObjectName(QStringLiteral("ReportStatusPanel"));
  auto* statusLayout = new QHBoxLayout(status);
  statusLayout->setContentsMargins(0, 2, 0, 2);
  const int widths[] = {80, 80, 50};
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    panels_[i] = PlainLabel(status);
    panels_[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
    panels_[i]->setMinimumWidth(widths[i]);
    statusLayout->addWidget(panels_[i], i == 2 ? 1 : 0);
  }
  outer->addWidget(status);

  // Both trees are bound to the window's list handler.
  reportBinding_ = std::make_unique<ListViewBinding>(reportModel_, handler_, kTreeKind);
  reportView_->SetRowModel(&reportModel_);
  reportBinding_->SetupColumns(*reportView_, {{"Name", 170, 0}});
  reportBinding_->SetTreeTag(0);
  FillReportList(reportTree_);
  reportView_->expandAll();
  connect(reportView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { ReportListChange(reportModel_.RowOf(current)); });

  resultBinding_ = std::make_unique<ListViewBinding>(resultModel_, handler_, kTreeKind);
  breakView_->SetRowModel(&resultModel_);
  resultBinding_->SetupColumns(*breakView_, {{"Group", 80, 0}, {"Items", 363, 0}});
  resultBinding_->SetTreeTag(kResultTreeTag);
  resultBinding_->AttachView(*breakView_);
  connect(breakView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            const std::string text = analysis_.RowStatusText(resultModel_.RowOf(current));
            if (!text.empty()) ShowStatusText(text);
          });
  connect(breakView_, &QTreeView::doubleClicked, this,
          [this](const QModelIndex& index) { OpenMember(resultModel_.RowOf(index)); });

  BuildMenus();
  connect(breakView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // Built as it opens, after the window's menus were given their keys:
    // it is given its own.
    QMenu menu(this);
    menu.addAction(QStringLiteral("Collapse"), breakView_, &QTreeView::collapseAll);
    menu.addAction(QStringLiteral("Expand"), breakView_, &QTreeView::expandAll);
    QMenu* copy = menu.addMenu(QStringLiteral("Copy"));
    copy->addAction(QStringLiteral("HTML"), this, [this] { CopyResult(true); });
    copy->addAction(QStringLiteral("Clipboard"), this, [this] { CopyResult(false); });
    GiveMnemonics(menu);
    menu.exec(breakView_->viewport()->mapToGlobal(at));
  });
  ShowStatusText("");
}

TAnalysisUI::~TAnalysisUI() = default;

void TAnalysisUI::BuildMenus() {
  auto* bar = qobject_cast<QMenuBar*>(layout()->menuBar());
  QMenu* options = bar->addMenu(QStringLiteral("Options"));
  QAction* hide = options->addAction(QStringLiteral("Hide Reports panel"));
  hide->setObjectName(QStringLiteral("HideReportspanel1"));
  hide->setCheckable(true);
  connect(hide, &QAction::toggled, this, [this](bool on) { pages_->setVisible(!on); });
  QMenu* copy = options->addMenu(QStringLiteral("Copy"));
  copy->addAction(QStringLiteral("Clipboard"), this, [this] { CopyResult(false); });
  copy->addAction(QStringLiteral("HTML"), this, [this] { CopyResult(true); });
  QAction* domain = options->addAction(QStringLiteral("Domain report"));
  domain->setObjectName(QStringLiteral("Domainreport1"));
  connect(domain, &QAction::triggered, this, [this] { DomainReport(); });
  options->addSeparator();
  options->addAction(QStringLiteral("Close"), this, [this] { close(); });

  reportOptions_ = bar->addMenu(QStringLiteral("Report options"));
  reportOptions_->setObjectName(QStringLiteral("Reportoptions1"));
  reportOptions_->setEnabled(false);
  servicePack_ = reportOptions_->addAction(QStringLiteral("Include service pack"));
  servicePack_->setObjectName(QStringLiteral("Includeservicepack1"));
  futureDates_ = reportOptions_->addAction(QStringLiteral("Include future dates"));
  futureDates_->setObjectName(QStringLiteral("Includefuturedates1"));
  for (QAction* option : {servicePack_, futureDates_}) {
    option->setCheckable(true);
    option->setVisible(false);
    connect(option, &QAction::toggled, this, [this] {
      analysis_.includeServicePack = servicePack_->isChecked();
      analysis_.includeFutureDates = futureDates_->isChecked();
      RunReport(analysis_.CurrentReport());
    });
  }
  QMenu* visualize = bar->addMenu(QStringLiteral("Visualize"));
  visualize->setObjectName(QStringLiteral("Visualize1"));
  visualize->addAction(QStringLiteral("Show"));
  visualize->menuAction()->setVisible(false);
  bar->addAction(StickAction());
  QMenu* help = bar->addMenu(QStringLiteral("Help"));
  help->addAction(QStringLiteral("Help"), this, [this] { OpenHelp(kHelpPage); })->setShortcut(Qt::Key_F1);

  typeMenu_ = new QMenu(this);
  typeMenu_->setObjectName(QStringLiteral("TypeMenu"));
  connect(typeMenu_, &QMenu::aboutToShow, this, [this] { BuildTypeMenu(); });
  domainMenu_ = new QMenu(this);
  domainMenu_->setObjectName(QStringLiteral("DomainMenu"));
  connect(domainMenu_, &QMenu::aboutToShow, this, [this] { BuildDomainMenu(); });
}

void TAnalysisUI::BuildFilterPage(QWidget& page) {
  auto* layout = new QVBoxLayout(&page);
  layout->setContentsMargins(6, 6, 6, 6);
  const auto label = [&](const char* text) {
    auto* caption = new QLabel(QString::fromLatin1(text), &page);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    layout->addWidget(caption);
  };
  const auto editWithButton = [&](QLineEdit*& edit, const char* name, const char* button, QMenu* (TAnalysisUI::*menu)) {
    auto* row = new QHBoxLayout();
    edit = new QLineEdit(&page);
    edit->setObjectName(QString::fromLatin1(name));
    auto* pop = new QToolButton(&page);
    pop->setObjectName(QString::fromLatin1(button));
    pop->setText(QStringLiteral("..."));
    pop->setToolTip(QStringLiteral("Type filters"));
    connect(pop, &QToolButton::clicked, this, [this, menu] {
      if (QMenu* shown = this->*menu; shown != nullptr) shown->popup(QCursor::pos());
    });
    row->addWidget(edit, 1);
    row->addWidget(pop);
    layout->addLayout(row);
  };
  label("Device type");
  editWithButton(typeFilter_, "TypeFilter", "FilterPopDevice", &TAnalysisUI::typeMenu_);
  typeFilter_->setReadOnly(true);
  label("Domain");
  editWithButton(domainFilter_, "DomainFilter", "FilterPopDomain", &TAnalysisUI::domainMenu_);
  auto* types = new QGroupBox(QStringLiteral("Types"), &page);
  auto* typesLayout = new QVBoxLayout(types);
  const char* const kindNames[][2] = {{"TypeDefault", "Default domains"},
                                      {"TypeLDAP", "Directory enabled domains"},
                                      {"TypeRenegade", "User defined domains"},
                                      {"TypeWorkgroup", "Workgroups"}};
  for (std::size_t i = 0; i < kinds_.size(); ++i) {
    kinds_[i] = new QCheckBox(QString::fromLatin1(kindNames[i][1]), types);
    kinds_[i]->setObjectName(QString::fromLatin1(kindNames[i][0]));
    kinds_[i]->setChecked(true);
    typesLayout->addWidget(kinds_[i]);
    connect(kinds_[i], &QCheckBox::toggled, this, [this] { FilterChanged(false); });
  }
  layout->addWidget(types);
  label("Device");
  deviceFilter_ = new QLineEdit(&page);
  deviceFilter_->setObjectName(QStringLiteral("DeviceFilter"));
  layout->addWidget(deviceFilter_);
  label("User");
  userFilter_ = new QLineEdit(&page);
  userFilter_->setObjectName(QStringLiteral("UserFilter"));
  layout->addWidget(userFilter_);
  includeOffline_ = new QCheckBox(QStringLiteral("Include offline items"), &page);
  includeOffline_->setObjectName(QStringLiteral("IncludeOffline"));
  includeObsolete_ = new QCheckBox(QStringLiteral("Include obsolete items"), &page);
  includeObsolete_->setObjectName(QStringLiteral("IncludeObsolete"));
  layout->addWidget(includeOffline_);
  layout->addWidget(includeObsolete_);
  auto* clear = new QLabel(QStringLiteral("<a href=\"clear\">Clear filter</a>"), &page);
  clear->setObjectName(QStringLiteral("ClearFilter"));
  connect(clear, &QLabel::linkActivated, this, [this] { ClearFilterClick(); });
  layout->addWidget(clear);
  layout->addStretch(1);
  // Every change of the page runs the report again (the domain filter's
  // edits too, so that the domain menu's picks show at once).
  for (QLineEdit* edit : {typeFilter_, domainFilter_, deviceFilter_, userFilter_}) {
    connect(edit, &QLineEdit::textChanged, this, [this] { FilterChanged(false); });
  }
  connect(includeOffline_, &QCheckBox::toggled, this, [this] { FilterChanged(false); });
  connect(includeObsolete_, &QCheckBox::toggled, this, [this] { FilterChanged(true); });
}

int32_t TAnalysisUI::HandleOrder(const TovaOrderItem& order) {
  if (!enabled_) return 0;
  return TovaWindowBase::HandleOrder(order);
}

int32_t TAnalysisUI::HandleOwnOrder(const TovaOrderItem& order) {
  const TreeRowTree::RowId row = ReportRow(order.command);
  if (row != TreeRowTree::kNoRow) SelectReport(row);
  show();
  return 1;
}

TreeRowTree::RowId TAnalysisUI::ReportRow(int32_t value) const {
  for (const TreeRowTree::RowId row : reportTree_.AllRows()) {
    if (reportTree_.Row(row)->id == value) return row;
  }
  return TreeRowTree::kNoRow;
}

void TAnalysisUI::SelectReport(TreeRowTree::RowId row) {
  const QModelIndex index = reportModel_.IndexOf(row);
  if (reportView_->currentIndex() == index) {
    ReportListChange(row);  // selected already: run it again
  } else {
    reportView_->setCurrentIndex(index);
  }
}

void TAnalysisUI::ReportListChange(TreeRowTree::RowId row) {
  const TreeRowRecord* record = reportTree_.Row(row);
  if (record == nullptr) return;
  setWindowTitle(QStringLiteral("Data analysis: ") + Q(record->caption));
  RunReport(record->id & 0xFFFF);
}

void TAnalysisUI::RunReport(int id) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  analysis_.RunReport(id);
  // A group's caption runs across both columns ("Group" is narrow; the
  // members' texts stand under "Items").
  const int groups = resultModel_.rowCount();
  for (int row = 0; row < groups; ++row) breakView_->setFirstColumnSpanned(row, QModelIndex(), true);
  breakView_->expandAll();
  {
    const QSignalBlocker blockService(servicePack_);
    const QSignalBlocker blockFuture(futureDates_);
    servicePack_->setVisible(analysis_.ServicePackShown());
    futureDates_->setVisible(analysis_.FutureDatesShown());
  }
  reportOptions_->setEnabled(analysis_.ServicePackShown() || analysis_.FutureDatesShown());
  ShowStatusPanels();
  QApplication::restoreOverrideCursor();
}

void TAnalysisUI::ShowStatusPanels() {
  const AnalysisStatus& status = analysis_.Status();
  for (std::size_t i = 0; i < panels_.size(); ++i) panels_[i]->setText(Q(status.panels[i]));
}

void TAnalysisUI::ShowStatusText(const std::string& text) {
  analysis_.ShowStatus(text);
  ShowStatusPanels();
}

std::string TAnalysisUI::StatusText(int panel) const {
  return panel >= 0 && panel < 3 ? panels_[static_cast<std::size_t>(panel)]->text().toStdString() : std::string();
}

void TAnalysisUI::ReadFilterPage() {
  AnalysisFilter& filter = analysis_.filter;
  filter.typeFilter = typeFilter_->text().toStdString();
  filter.domainFilter = domainFilter_->text().toStdString();
  filter.deviceFilter = deviceFilter_->text().toStdString();
  filter.userFilter = userFilter_->text().toStdString();
  for (std::size_t i = 0; i < kinds_.size(); ++i) {
    filter.Box(static_cast<DomainKindBox>(i)) = kinds_[i]->isChecked();
  }
  filter.includeOffline = includeOffline_->isChecked();
  filter.includeObsolete = includeObsolete_->isChecked();
}

void TAnalysisUI::FilterChanged(bool obsoleteBox) {
  if (syncing_) return;
  ReadFilterPage();
  // The domain menu lists obsolete domains only with "Include obsolete
  // items": it is built anew on its next opening.
  if (obsoleteBox) domainMenu_->clear();
  ShowStatusText("-");
  RunReport(analysis_.CurrentReport());
}

QMenu& TAnalysisUI::TypeMenu() {
  BuildTypeMenu();
  return *typeMenu_;
}

QMenu& TAnalysisUI::DomainMenu() {
  BuildDomainMenu();
  return *domainMenu_;
}

void TAnalysisUI::BuildTypeMenu() {
  if (!typeMenu_->isEmpty()) return;
  for (const AnalysisMenuEntry& entry : analysis_.TypeMenu()) {
    QAction* action = typeMenu_->addAction(MenuCaption(entry.caption));
    action->setCheckable(true);
    action->setChecked(entry.checked);
    action->setData(entry.tag);
    connect(action, &QAction::toggled, this, [this, type = entry.tag](bool checked) {
      analysis_.TypeMenuClick(type, checked);
      typeFilter_->setText(Q(analysis_.filter.typeFilter));  // the change runs the report
      ShowStatusText("-");
    });
  }
}

void TAnalysisUI::BuildDomainMenu() {
  if (!domainMenu_->isEmpty()) return;
  for (const AnalysisMenuEntry& entry : analysis_.DomainMenu()) {
    QAction* action = domainMenu_->addAction(MenuCaption(entry.caption));
    action->setCheckable(true);
    action->setData(entry.tag);
    connect(action, &QAction::triggered, this, [this, caption = entry.caption] {
      analysis_.DomainMenuClick(caption);
      domainFilter_->setText(Q(analysis_.filter.domainFilter));
      ShowStatusText("-");
    });
  }
}

void TAnalysisUI::ClearFilterClick() {
  analysis_.ClearFilter();
  {
    syncing_ = true;
    typeFilter_->clear();
    domainFilter_->clear();
    deviceFilter_->clear();
    userFilter_->clear();
    for (QCheckBox* box : kinds_) box->setChecked(true);
    syncing_ = false;
  }
  typeMenu_->clear();
  domainMenu_->clear();
  FilterChanged(false);
}

void TAnalysisUI::OpenMember(TreeRowTree::RowId row) {
  const std::optional<AnalysisOpenOrder> order = analysis_.OpenOrder(row);
  if (order) Post(order->group, order->command, order->id, 0);
}

void TAnalysisUI::DomainReport() { Replace(16, 1); }

void TAnalysisUI::CopyResult(bool html) {
  const std::string caption = windowTitle().toStdString();
  if (!html) {
    CopyAsText(caption + "\r\n" + analysis_.ResultText());
    return;
  }
  CopyAsHtml(kCopyFile, caption, [&](HTMLEngine& page) {
    page.WriteLine("<div style=\"color: blue; font-size: 16px; font-weight: bold;\">" + HtmlText(caption) +
                       "</div>",
                   true);
    page.WriteLine("<div>" + analysis_.ResultHtml() + "</div>", false);
  });
}

void TAnalysisUI::CopyFocusedCell() {
  RowTreeView* view = breakView_->hasFocus() ? breakView_ : reportView_;
  const QModelIndex focused = view->currentIndex();
  const TreeRowRecord* row = view->RowModel()->Tree().Row(view->RowModel()->RowOf(focused));
  const std::string text = VListViewHandler::FocusedCellText(row, focused.isValid() ? focused.column() : -1);
  if (!text.empty() && Services().clipboard != nullptr) Services().clipboard->SetText(text);
}

}  // namespace qv
