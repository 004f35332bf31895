#include "console/domains/qt/domain_window.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>

#include "common/model/engine_data.h"
#include "common/records/audit_interval.h"
#include "common/presentation/graph_engine.h"
#include "common/presentation/html_engine.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/qt/console_images.h"
#include "console/framework/qt/elided_label.h"
#include "console/domains/qt/domain_selection_dialog.h"
#include "console/framework/qt/limited_edits.h"
#include "console/framework/qt/plain_text_widgets.h"
#include "console/framework/qt/row_pop_up.h"
#include "console/information/qt/merge_control.h"
#include "console/lists/qt/list_view_binding.h"

namespace qv {

namespace {

// List kinds: caption texts with node paint (trees), the overview's kind.
constexpr int kTreeKind = 1;
constexpr int kOverviewKind = 2;

QString Q(const std::string& text) { return QString::fromStdString(text); }

QSpinBox* Spin(QWidget* parent, const char* name, int minimum, int maximum) {
  auto* box = new NumberEdit(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setRange(minimum, maximum);
  return box;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* caption) {
  auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

void SetChecked(QCheckBox* box, bool on) {
  const QSignalBlocker block(box);
  box->setChecked(on);
}

void SetValue(QSpinBox* box, int value) {
  const QSignalBlocker block(box);
  box->setValue(value);
}

// A radio group in a box: its buttons get ids 0, 1, ...
QButtonGroup* Radios(QGroupBox* box, std::initializer_list<const char*> captions, bool horizontal) {
  auto* group = new QButtonGroup(box);
  QBoxLayout* layout = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(box)) : new QVBoxLayout(box);
  int id = 0;
  for (const char* caption : captions) {
    auto* button = new QRadioButton(QString::fromUtf8(caption), box);
    group->addButton(button, id++);
    layout->addWidget(button);
  }
  return group;
}

}  // namespace

WindowFactory TDomainGUI::Factory(ConsoleServices& services, ClientSetupData& settings) {
  return [&services, &settings](TovaActiveEditor& entry) -> TovaWindow* {
    return new TDomainGUI(entry, services, settings);
  };
}

TDomainGUI::TDomainGUI(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings)
    : TovaWindowBase(entry, services),
      settings_(settings),
      listSettings_(settings),
      handler_(entry.record, &listSettings_),
      information_(settings) {
  ShowHintsInStatusBar(true);
  // The selection dialog over the window's copy, and the merge dialog in
  // domain mode; tests hand in their own choosers.
  monitorChooser_ = [this](int32_t mode, int limit, const DomainWorkGroup& domain) {
    return DomainSelectionChooser(this, settings_.Model())(mode, limit, domain);
  };
  mergeChooser_ = [this](int16_t id) -> int16_t {
    const std::optional<int32_t> target =
        MergeDialogChooser(this, *settings_.Model(), Services().messages, true)(static_cast<int32_t>(id));
    return target ? static_cast<int16_t>(*target) : int16_t{0};
  };
  setObjectName(QStringLiteral("Domains"));
  setWindowTitle(QStringLiteral("Domains"));
  ShowConsoleImage(*this, kDomainImageDefault);
  resize(kWidth, kHeight);
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));
  }
  SetEscapeCloses(true);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 0, 4, 0);
  outer->setSpacing(4);
  BuildMenus(*this);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  domainList_ = new QGroupBox(QStringLiteral("Domains"), splitter);
  domainList_->setObjectName(QStringLiteral("DomainList"));
  domainList_->setMinimumWidth(270);
  auto* left = new QVBoxLayout(domainList_);
  domView_ = MakeTree(domTree_, domModel_, domBinding_, "DomView", 1);
  domView_->setHeaderHidden(true);
  left->addWidget(domView_);
  connect(domView_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
    const TreeRowTree::RowId row = domModel_.RowOf(index);
    const TreeRowRecord* record = domTree_.Row(row);
    // Group rows cannot take the focus.
    if (record != nullptr && !IsDomainGroupNode(record->id)) DomViewChange(row);
  });

  auto* settingsBox = new QGroupBox(splitter);
  settingsBox->setObjectName(QStringLiteral("DomainSettings"));
  auto* right = new QVBoxLayout(settingsBox);
  pages_ = new QTabWidget(settingsBox);
  pages_->setObjectName(QStringLiteral("DomainPages"));
  pages_->addTab(BuildOverviewPage(), QStringLiteral("Overview"));
  pages_->addTab(BuildMembersPage(), QStringLiteral("Members"));
  pages_->addTab(BuildSettingsPage(), QStringLiteral("Settings"));
  pages_->addTab(BuildNewMembersPage(), QStringLiteral("New members"));
  pages_->addTab(BuildAuditPage(), QStringLiteral("Audit"));
  pages_->addTab(BuildMonitorsPage(), QStringLiteral("Monitors"));
  right->addWidget(pages_, 1);
  connect(pages_, &QTabWidget::currentChanged, this, [this] { DomainPagesChange(); });
  infoBox_ = new QTextEdit(settingsBox);
  infoBox_->setObjectName(QStringLiteral("DomainInformation"));
  infoBox_->setReadOnly(true);
  infoBox_->setFixedHeight(64);
  auto* bottom = new QHBoxLayout();
  bottom->addWidget(infoBox_, 1);
  applyButton_ = new QPushButton(QStringLiteral("Apply"), settingsBox);
  applyButton_->setObjectName(QStringLiteral("ApplyButton"));
  applyButton_->setVisible(false);
  connect(applyButton_, &QPushButton::clicked, this, [this] { ApplyButtonClick(); });
  bottom->addWidget(applyButton_, 0, Qt::AlignBottom);
  right->addLayout(bottom);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({290, 560});
  outer->addWidget(splitter, 1);

  auto* status = new QWidget(this);
  status->setObjectName(QStringLiteral("InfoLine"));
  auto* statusLayout = new QHBoxLayout(status);
  statusLayout->setContentsMargins(0, 2, 0, 2);
  // Panels 0 and 1 hold an image before their text: the domain seen in the
  // last scan or not (DeviceUp) and the domain's kind (DWGTypeIcon).
  constexpr int kWidths[2] = {105, 168};
  const char* const kImageNames[2] = {"DeviceUp", "DWGTypeIcon"};
  const char* const kTextNames[2] = {"Info_UpPro", "DWGType"};
  for (int i = 0; i < 2; ++i) {
    auto* panel = new QWidget(status);
    panel->setFixedWidth(kWidths[i]);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    statusImages_[i] = new QLabel(panel);
    statusImages_[i]->setObjectName(QString::fromLatin1(kImageNames[i]));
    statusImages_[i]->setFixedSize(16, 16);
    panels_[i] = PlainLabel(panel);
    panels_[i]->setObjectName(QString::fromLatin1(kTextNames[i]));
    row->addWidget(statusImages_[i]);
    row->addWidget(panels_[i], 1);
    statusLayout->addWidget(panel);
  }
  panels_[2] = PlainLabel(status);
  statusLayout->addWidget(panels_[2], 1);
  outer->addWidget(status);
  UpdateChangeControls();
}

TDomainGUI::~TDomainGUI() = default;

RowTreeView* TDomainGUI::MakeTree(RowTree& tree, RowTreeModel& model, std::unique_ptr<ListViewBinding>& binding,
                                  const char* name, int columns) {
  (void)tree;
  auto* view = new RowTreeView(this);
  view->setObjectName(QString::fromLatin1(name));
  binding = std::make_unique<ListViewBinding>(model, handler_, columns > 1 ? kOverviewKind : kTreeKind);
  QStringList headers;
  for (int i = 0; i < columns; ++i) headers << QString();
  model.SetHeaders(headers);
  view->SetRowModel(&model);
  view->SetHeaderSorting(false);
  if (columns > 1) view->setColumnWidth(0, 240);
  AddTreePopup(*view);
  return view;
}

void TDomainGUI::AddTreePopup(RowTreeView& view) {
  RowPopUp::Attach(view, Qt::CustomContextMenu);
  view.installEventFilter(this);
  connect(&view, &QWidget::customContextMenuRequested, this, [this, &view](const QPoint& at) {
    PopupThingPopup(view);
    treePopup_->popup(view.viewport()->mapToGlobal(at));
  });
}

bool TDomainGUI::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    if (auto* view = qobject_cast<RowTreeView*>(watched)) PopupThingPopup(*view);
  }
  return TovaWindowBase::eventFilter(watched, event);
}

void TDomainGUI::PopupThingPopup(RowTreeView& view) {
  activeList_ = &view;
  popupFilter_->setVisible(&view == domView_);
}

void TDomainGUI::CollapseExpandClick(bool expand) {
  if (activeList_ == nullptr) return;
  if (expand) {
    activeList_->expandAll();
  } else {
    activeList_->collapseAll();
  }
}

std::string TDomainGUI::ListHeading(const RowTreeView& view) const {
  for (QWidget* w = view.parentWidget(); w != nullptr && w != this; w = w->parentWidget()) {
    if (auto* box = qobject_cast<QGroupBox*>(w); box != nullptr && !box->title().isEmpty()) {
      return box->title().toStdString();
    }
    // The "Monitors" page has no box of its own: its tab names it.
    const int page = pages_->indexOf(w);
    if (page >= 0) return pages_->tabText(page).toStdString();
  }
  return windowTitle().toStdString();
}

RowTextFunction TDomainGUI::ShownText(const RowTreeView& view) const {
  const auto* model = static_cast<const RowTreeModel*>(view.model());
  return [model](TreeRowTree::RowId row, int column) {
    return model->data(model->IndexOf(row, column), Qt::DisplayRole).toString().toStdString();
  };
}

std::vector<std::string> TDomainGUI::ShownHeaders(const RowTreeView& view) const {
  std::vector<std::string> headers;
  const QAbstractItemModel* model = view.model();
  for (int c = 0; c < model->columnCount(); ++c) {
    headers.push_back(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
  }
  return headers;
}

bool TDomainGUI::CopyClipboardClick() {
  if (activeList_ == nullptr) return false;
  auto* model = static_cast<RowTreeModel*>(activeList_->model());
  const std::string heading = ListHeading(*activeList_);
  CopyAsText("\r" + heading + "\r\rResult:\r\r" +
             RowTreeAsText(model->Tree(), ShownHeaders(*activeList_), ShownText(*activeList_)));
  return true;
}

bool TDomainGUI::CopyHTMLClick() {
  if (activeList_ == nullptr) return false;
  auto* model = static_cast<RowTreeModel*>(activeList_->model());
  const std::string heading = ListHeading(*activeList_);
  return CopyAsHtml("copy.html", heading, [&](HTMLEngine& html) {
    html.WriteTagList("p", "sectionHead", false, "<span style='font-size: 14px;'>" + HtmlText(heading) + "</span>",
                      "", nullptr);
    html.WriteLine(RowTreeAsHtmlTable(model->Tree(), ShownHeaders(*activeList_), ShownText(*activeList_)), false);
  });
}

void TDomainGUI::BuildMenus(QWidget& owner) {
  auto* bar = new QMenuBar(&owner);
  static_cast<QVBoxLayout*>(owner.layout())->setMenuBar(bar);
  QMenu* options = bar->addMenu(QStringLiteral("Options"));
  filterMenu_ = options->addMenu(QStringLiteral("Filter"));
  for (const DomainFilterItem& item : kDomainFilterItems) {
    QAction* action = filterMenu_->addAction(QString::fromLatin1(item.caption));
    action->setCheckable(true);
    action->setChecked((filterMask_ & item.bit) != 0);
    action->setData(QVariant::fromValue(item.bit));
    ShowConsoleImage(*action, item.image);
    connect(action, &QAction::toggled, this, [this, bit = item.bit](bool on) { SetFilterBit(bit, on); });
  }
  mergeAction_ = options->addAction(QStringLiteral("Merge"));
  connect(mergeAction_, &QAction::triggered, this, [this] { Merge1Click(); });
  deleteAction_ = options->addAction(QStringLiteral("Delete"));
  connect(deleteAction_, &QAction::triggered, this, [this] { Delete1Click(); });
  options->addSeparator();
  options->addAction(QStringLiteral("Close"), this, [this] { close(); });
  bar->addAction(StickAction());

  treePopup_ = new QMenu(&owner);
  treePopup_->setObjectName(QStringLiteral("PopupThing"));
  QMenu* popupOptions = treePopup_->addMenu(QStringLiteral("Options"));
  // Its own "Filter" submenu over the same check items: hiding it off the
  // domain tree leaves the main menu's as it is.
  QMenu* popupFilter = popupOptions->addMenu(QStringLiteral("Filter"));
  popupFilter->addActions(filterMenu_->actions());
  popupFilter_ = popupFilter->menuAction();
  popupOptions->addAction(mergeAction_);
  popupOptions->addAction(deleteAction_);
  treePopup_->addAction(QStringLiteral("Collapse"), this, [this] { CollapseExpandClick(false); });
  treePopup_->addAction(QStringLiteral("Expand"), this, [this] { CollapseExpandClick(true); });
  QMenu* copy = treePopup_->addMenu(QStringLiteral("Copy table"));
  copy->addAction(QStringLiteral("Clipboard"), this, [this] { CopyClipboardClick(); });
  copy->addAction(QStringLiteral("HTML"), this, [this] { CopyHTMLClick(); });
  QMenu* help = bar->addMenu(QStringLiteral("Help"));
  help->addAction(QStringLiteral("Help"), this, [this] { OpenHelp(kHelpPage); })->setShortcut(Qt::Key_F1);
}

QWidget* TDomainGUI::BuildOverviewPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("D_Overview"));
  auto* layout = new QVBoxLayout(page);
  directorySplitter_ = new QSplitter(Qt::Vertical, page);
  auto* summary = new QGroupBox(QStringLiteral("Summary"), directorySplitter_);
  auto* summaryLayout = new QVBoxLayout(summary);
  RowTreeView* overview = MakeTree(overviewTree_, overviewModel_, overviewBinding_, "OverviewInfo", 2);
  overview->setHeaderHidden(true);
  summaryLayout->addWidget(overview);
  auto* directory = new QGroupBox(QStringLiteral("Directory"), directorySplitter_);
  directory->setObjectName(QStringLiteral("DirectoryPanel"));
  directoryPanel_ = directory;
  auto* directoryLayout = new QVBoxLayout(directory);
  RowTreeView* info = MakeTree(directoryTree_, directoryModel_, directoryBinding_, "DirectoryInfo", 2);
  info->setHeaderHidden(true);
  directoryLayout->addWidget(info);
  layout->addWidget(directorySplitter_);
  return page;
}

QWidget* TDomainGUI::BuildMembersPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("D_Members"));
  auto* layout = new QHBoxLayout(page);
  auto* members = new QGroupBox(QStringLiteral("Members"), page);
  auto* membersLayout = new QVBoxLayout(members);
  RowTreeView* list = MakeTree(memberTree_, memberModel_, memberBinding_, "DeviceList", 1);
  list->setHeaderHidden(true);
  membersLayout->addWidget(list, 1);
  connect(list, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
    const TreeRowRecord* row = memberTree_.Row(memberModel_.RowOf(index));
    if (row == nullptr) return;
    if (const auto order = information_.MemberOrder(static_cast<uint32_t>(row->id))) {
      Post(order->group, order->command, order->data, 0);
    }
  });
  auto* filter = new QGroupBox(members);
  filter->setObjectName(QStringLiteral("MemberFilter"));
  memberFilterGroup_ = Radios(filter, {"All", "Online", "Offline", "Obsolete"}, true);
  memberFilterGroup_->button(0)->setChecked(true);
  connect(memberFilterGroup_, &QButtonGroup::idClicked, this,
          [this](int id) { SetMemberFilter(static_cast<MemberFilter>(id)); });
  membersLayout->addWidget(filter);
  layout->addWidget(members, 1);

  auto* numbers = new QGroupBox(QStringLiteral("Statistics"), page);
  numbers->setObjectName(QStringLiteral("NumberPanel"));
  auto* numbersLayout = new QVBoxLayout(numbers);
  for (QLabel** label : {&domFirst_, &domLast_, &domScans_, &domRecords_, &domAudits_}) {
    *label = new QLabel(numbers);
    numbersLayout->addWidget(*label);
  }
  domScans_->setObjectName(QStringLiteral("Dom_Scans"));
  editDeviceList_ = new QPushButton(QStringLiteral("Edit"), numbers);
  editDeviceList_->setObjectName(QStringLiteral("EditDeviceList"));
  editDeviceList_->setToolTip(QStringLiteral("Edit this user defined domain"));
  // {11, 1308}: the preferences window on its discovery page ("Add Devices").
  connect(editDeviceList_, &QPushButton::clicked, this, [this] { Replace(11, 1308); });
  numbersLayout->addWidget(editDeviceList_);
  auto* statBox = new QWidget(numbers);
  statBox->setObjectName(QStringLiteral("StatBox"));
  auto* grid = new QGridLayout(statBox);
  const char* captions[3] = {"Computers && servers", "Network devices", "Users"};
  const char* const kHourlyNames[3] = {"D_GlobalC", "D_GlobalN", "D_GlobalU"};
  for (int b = 0; b < 3; ++b) {
    // Caption and "Today" above, the hours and the graph button below: the
    // drop-down gets the row's width for its longest hour.
    grid->addWidget(new QLabel(QString::fromUtf8(captions[b]).replace(QStringLiteral("&&"), QStringLiteral("&")),
                               statBox),
                    b * 2, 0);
    today_[b] = new QLabel(statBox);
    hourly_[b] = new QComboBox(statBox);
    hourly_[b]->setObjectName(QString::fromLatin1(kHourlyNames[b]));
    // Wide enough for the longest hour any domain can have, "(23 -> 24):
    // 65535 -> 65535" (16-bit counts), so that no item is cut and the width
    // does not jump from domain to domain.
    {
      const QFontMetrics metrics = hourly_[b]->fontMetrics();
      QStyleOptionComboBox option;
      option.initFrom(hourly_[b]);
      const QSize text(metrics.horizontalAdvance(QStringLiteral("(23 -> 24): 65535 -> 65535")), metrics.height());
      hourly_[b]->setMinimumWidth(
          hourly_[b]->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, hourly_[b]).width());
    }
    forever_[b] = new QPushButton(QStringLiteral("Graph"), statBox);
    forever_[b]->setToolTip(QStringLiteral("Click to visualize"));
    ShowConsoleImage(*forever_[b], 23);
    grid->addWidget(today_[b], b * 2, 1, Qt::AlignRight);
    grid->addWidget(hourly_[b], b * 2 + 1, 0);
    grid->addWidget(forever_[b], b * 2 + 1, 1);
    connect(forever_[b], &QPushButton::clicked, this, [this, b] { ForeverClick(static_cast<DomainStatBlock>(b)); });
  }
  numbersLayout->addWidget(statBox);
  numbersLayout->addStretch(1);
  layout->addWidget(numbers);
  return page;
}

QWidget* TDomainGUI::BuildSettingsPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("D_Setttings"));
  auto* layout = new QVBoxLayout(page);
  auto* connectAs = new QGroupBox(QStringLiteral("Connect as"), page);
  auto* connectLayout = new QGridLayout(connectAs);
  secLogin_ = new QComboBox(connectAs);
  secLogin_->setObjectName(QStringLiteral("SecLogin"));
  connectLayout->addWidget(secLogin_, 0, 0);
  auto* refresh = new QPushButton(QStringLiteral("Refresh"), connectAs);
  refresh->setObjectName(QStringLiteral("IconRefresh"));
  ShowConsoleImage(*refresh, 34);
  connect(refresh, &QPushButton::clicked, this, [this] {
    // The refresh lists the logins again, the stored choice kept.
    const int64_t chosen = secLogin_->currentData().toLongLong();
    VectorChoiceList choices;
    if (const EngineData* model = information_.Model()) {
      model->FillRunAsComboBox(choices, static_cast<int32_t>(chosen), true, true, true, "(Inherit)");
    }
    const QSignalBlocker block(secLogin_);
    secLogin_->clear();
    for (int i = 0; i < choices.Count(); ++i) secLogin_->addItem(Q(choices.TextAt(i)), QVariant::fromValue(choices.ValueAt(i)));
    secLogin_->setCurrentIndex(choices.SelectedIndex());
  });
  connectLayout->addWidget(refresh, 0, 1);
  auto* edit = new QPushButton(QStringLiteral("Edit"), connectAs);
  // {11, 1310}: the preferences window on its security logins page.
  connect(edit, &QPushButton::clicked, this, [this] { Replace(11, 1310); });
  connectLayout->addWidget(edit, 0, 2);
  connectLayout->addWidget(new QLabel(QStringLiteral("Specify security credentials that will be the default login "
                                                     "by all devices in this domain."),
                                      connectAs),
                           1, 0, 1, 3);
  layout->addWidget(connectAs);

  auto* settingsGroup = new QGroupBox(QStringLiteral("Settings"), page);
  auto* grid = new QGridLayout(settingsGroup);
  grid->addWidget(new QLabel(QStringLiteral("Domain suffix"), settingsGroup), 0, 0);
  domSuffix_ = new QLineEdit(settingsGroup);
  domSuffix_->setObjectName(QStringLiteral("DomSuffix"));
  LimitToField(*domSuffix_, kDomainTextSize - 1);
  connect(domSuffix_, &QLineEdit::textChanged, this, [this] { SetFullName(); });
  grid->addWidget(domSuffix_, 0, 1);
  // The domain's name with the suffix as typed: cut with its tooltip, so a
  // long suffix never widens the window past the desktop.
  fullDomainName_ = new ElidedLabel(settingsGroup);
  fullDomainName_->setObjectName(QStringLiteral("FullDomainName"));
  fullDomainName_->setToolTip(QStringLiteral("Complete domain name"));
  grid->addWidget(fullDomainName_, 1, 1);
  auto* ignore = new QGroupBox(QStringLiteral("Ignore"), settingsGroup);
  ignore->setObjectName(QStringLiteral("Ignore_State"));
  ignoreState_ = Radios(ignore, {"Don't ignore", "Devices and users", "Users"}, false);
  grid->addWidget(ignore, 2, 0);
  auto* scanning = new QGroupBox(QStringLiteral("Scanning interval"), settingsGroup);
  auto* scanLayout = new QVBoxLayout(scanning);
  scanEveryCycle_ = Check(scanning, "ScanTime_Global", "Scan this domain in every scan cycle (recommended)");
  localScanInterval_ = Spin(scanning, "LocalScanInterval", 1, 65535);
  localScanPing_ =
      Check(scanning, "LocalScanPing", "Ping online devices, even though the domain are not to be scanned.");
  scanLayout->addWidget(scanEveryCycle_);
  scanLayout->addWidget(new QLabel(QStringLiteral("Scanning interval for this domain (minutes):"), scanning));
  scanLayout->addWidget(localScanInterval_);
  scanLayout->addWidget(localScanPing_);
  connect(scanEveryCycle_, &QCheckBox::toggled, this, [this](bool every) {
    localScanInterval_->setEnabled(!every);
    localScanPing_->setEnabled(!every);
  });
  grid->addWidget(scanning, 2, 1);
  layout->addWidget(settingsGroup);

  domainBox_ = new QGroupBox(QStringLiteral("Directory settings"), page);
  domainBox_->setObjectName(QStringLiteral("DomainBox"));
  auto* box = new QVBoxLayout(domainBox_);
  domLdap_ = Check(domainBox_, "DomLDAP", "This is an Active Directory (LDAP) enabled domain");
  syncInterval_ = Spin(domainBox_, "LDAP_SyncInterval", 0, 65535);
  syncInterval_->setSuffix(QStringLiteral(" hours"));
  autoObsolete_ = Check(domainBox_, "DomAutoObselete",
                        "Mark users as obsolete, when the user cannot be found in the directory.");
  forceSync_ = Check(domainBox_, "ForceSync", "Synchronize in the next scan cycle");
  box->addWidget(domLdap_);
  box->addWidget(new QLabel(QStringLiteral("Synchronize with the domain for every:"), domainBox_));
  for (QWidget* w : std::initializer_list<QWidget*>{syncInterval_, autoObsolete_, forceSync_}) box->addWidget(w);
  connect(domLdap_, &QCheckBox::toggled, this, [this](bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{syncInterval_, autoObsolete_, forceSync_}) w->setEnabled(on);
  });
  layout->addWidget(domainBox_);
  layout->addStretch(1);
  return page;
}

QWidget* TDomainGUI::BuildNewMembersPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("D_NewMembers"));
  auto* layout = new QVBoxLayout(page);
  auto* common = new QGroupBox(QStringLiteral("Default settings for devices and users"), page);
  auto* commonLayout = new QHBoxLayout(common);
  obsoleteDays_ = Spin(common, "ObsoleteDays", 1, 30000);
  commonLayout->addWidget(new QLabel(QStringLiteral("Mark as obsolete"), common));
  commonLayout->addWidget(obsoleteDays_);
  commonLayout->addWidget(new QLabel(QStringLiteral("days after the last appearance on the network"), common), 1);
  layout->addWidget(common);

  groupDevices_ = new QGroupBox(QStringLiteral("Default settings for new devices"), page);
  groupDevices_->setObjectName(QStringLiteral("GroupDevices"));
  auto* devices = new QVBoxLayout(groupDevices_);
  inheritMonitors_ = Check(groupDevices_, "Monitor_Enable", "Inherit domain assigned monitors");
  inheritResponses_ = Check(groupDevices_, "Response_Enable", "Inherit domain assigned responses");
  devices->addWidget(inheritMonitors_);
  devices->addWidget(inheritResponses_);
  auto* interfaces = new QGroupBox(QStringLiteral("Interfaces"), groupDevices_);
  auto* interfacesLayout = new QHBoxLayout(interfaces);
  wmi_ = Check(interfaces, "Enable_WMI", "Enable WMI");
  snmp_ = Check(interfaces, "Enable_SNMP", "Enable SNMP");
  ldap_ = Check(interfaces, "Enable_AD", "Enable LDAP (ie. Active Directory)");
  for (QWidget* w : std::initializer_list<QWidget*>{wmi_, snmp_, ldap_}) interfacesLayout->addWidget(w);
  devices->addWidget(interfaces);
  auto* deviceNotes = new QGroupBox(QStringLiteral("Notifications"), groupDevices_);
  auto* deviceNotesLayout = new QVBoxLayout(deviceNotes);
  warnServerOffline_ = Check(deviceNotes, "WarnServerOffline", "New servers: Notify if the server is offline");
  notifyNewDevice_ = Check(deviceNotes, "NotifyNewDevice", "Create a notification when new devices are discovered");
  deviceNotesLayout->addWidget(warnServerOffline_);
  deviceNotesLayout->addWidget(notifyNewDevice_);
  devices->addWidget(deviceNotes);
  layout->addWidget(groupDevices_);

  groupUsers_ = new QGroupBox(QStringLiteral("Default settings for new users"), page);
  groupUsers_->setObjectName(QStringLiteral("GroupUsers"));
  auto* users = new QGridLayout(groupUsers_);
  loginCount_ = Spin(groupUsers_, "D_LoginCount", 0, 65535);
  users->addWidget(new QLabel(QStringLiteral("Simultaneous logins allowed"), groupUsers_), 0, 0);
  users->addWidget(loginCount_, 0, 1);
  users->addWidget(new QLabel(QStringLiteral("(useful for user account fraud detection)"), groupUsers_), 0, 2);
  userInformation_ = Check(groupUsers_, "D_UserCollectAccount", "Retrieve user information");
  users->addWidget(userInformation_, 1, 0, 1, 3);
  auto* userNotes = new QGroupBox(QStringLiteral("Notifications"), groupUsers_);
  auto* userNotesLayout = new QVBoxLayout(userNotes);
  notifyNewUser_ = Check(userNotes, "NotifyNewUser", "Create a notification when new users are discovered");
  warnLocalUser_ = Check(userNotes, "WarnLocalUserLogin", "Notify if a local user is logged in");
  userNotesLayout->addWidget(notifyNewUser_);
  userNotesLayout->addWidget(warnLocalUser_);
  users->addWidget(userNotes, 2, 0, 1, 3);
  layout->addWidget(groupUsers_);
  layout->addStretch(1);
  return page;
}

QWidget* TDomainGUI::BuildAuditPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("D_Audit"));
  auto* layout = new QVBoxLayout(page);
  auto* common = new QGroupBox(QStringLiteral("Common settings"), page);
  auto* commonLayout = new QHBoxLayout(common);
  enableAudit_ = Check(common, "Enable_Audit", "Enable audit for this domain");
  spread_ = Spin(common, "D_SyncSpread", 0, 30);
  commonLayout->addWidget(enableAudit_, 1);
  commonLayout->addWidget(new QLabel(QStringLiteral("Spread time"), common));
  commonLayout->addWidget(spread_);
  connect(enableAudit_, &QCheckBox::toggled, this, [this] { EnableAuditControls(); });
  layout->addWidget(common);

  auditSetup_ = new QGroupBox(QStringLiteral("Collect"), page);
  auditSetup_->setObjectName(QStringLiteral("AuditSetup"));
  auto* grid = new QGridLayout(auditSetup_);
  grid->addWidget(new QLabel(QStringLiteral("Servers"), auditSetup_), 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("Non-servers"), auditSetup_), 0, 1);
  static const char* const kSuffixes[kAuditItemCount] = {"Base", "Server", "Net", "Shares", "Process",
                                                         "Service", "Hotfix", "Multimedia", "Software"};
  for (int i = 0; i < kAuditItemCount; ++i) {
    servers_.items[i] = Check(auditSetup_, ("S_Audit_" + std::string(kSuffixes[i])).c_str(), kAuditItemCaptions[i]);
    nonServers_.items[i] = Check(auditSetup_, ("D_Audit_" + std::string(kSuffixes[i])).c_str(), "");
    grid->addWidget(servers_.items[i], i + 1, 0);
    grid->addWidget(nonServers_.items[i], i + 1, 1);
    for (AuditColumn* column : {&servers_, &nonServers_}) {
      QCheckBox* box = column->items[i];
      connect(box, &QCheckBox::toggled, this, [this, column, i](bool on) {
        // Checking any item checks the column's "Base audit"; "Server"
        // also rules the two network items.
        if (on && i != 0) column->items[0]->setChecked(true);
        if (i == 1) EnableAuditControls();
      });
    }
  }
  serverInterval_ = Spin(auditSetup_, "S_AuditInterval", kAuditIntervalMinHours, kAuditIntervalMaxHours);
  interval_ = Spin(auditSetup_, "D_AuditInterval", kAuditIntervalMinHours, kAuditIntervalMaxHours);
  grid->addWidget(new QLabel(QStringLiteral("Interval (hours)"), auditSetup_), kAuditItemCount + 1, 0, 1, 2);
  grid->addWidget(serverInterval_, kAuditItemCount + 2, 0);
  grid->addWidget(interval_, kAuditItemCount + 2, 1);
  grid->addWidget(new QLabel(QStringLiteral("Note: Base audit is required for all other audits"), auditSetup_),
                  kAuditItemCount + 3, 0, 1, 2);
  layout->addWidget(auditSetup_);
  layout->addStretch(1);
  return page;
}

QWidget* TDomainGUI::BuildMonitorsPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("D_Monitors"));
  auto* layout = new QVBoxLayout(page);
  RowTreeView* list = MakeTree(monitorTree_, monitorModel_, monitorBinding_, "MonitorList", 2);
  monitorModel_.SetHeaders({QStringLiteral("Name"), QStringLiteral("Information")});
  layout->addWidget(list, 1);
  auto* row = new QHBoxLayout();
  showPaused_ = Check(page, "ShowPaused", "Show paused items");
  connect(showPaused_, &QCheckBox::toggled, this, [this] { RefreshPages(); });
  row->addWidget(showPaused_, 1);
  monitorButton_ = new QPushButton(QStringLiteral("Monitors"), page);
  monitorButton_->setObjectName(QStringLiteral("monitorbutton"));
  responseButton_ = new QPushButton(QStringLiteral("Responses"), page);
  responseButton_->setObjectName(QStringLiteral("responsebutton"));
  connect(monitorButton_, &QPushButton::clicked, this, [this] { SelectMonRes(false); });
  connect(responseButton_, &QPushButton::clicked, this, [this] { SelectMonRes(true); });
  row->addWidget(monitorButton_);
  row->addWidget(responseButton_);
  layout->addLayout(row);
  return page;
}

void TDomainGUI::SetMonitorChooser(MonitorChooser chooser) {
  monitorChooser_ = std::move(chooser);
  UpdateChangeControls();
}

void TDomainGUI::SetMergeChooser(MergeChooser chooser) {
  mergeChooser_ = std::move(chooser);
  UpdateChangeControls();
}

void TDomainGUI::UpdateChangeControls() {
  const bool allowed = !information_.ChangesDenied();
  for (int page : {kSettings, kNewMembers, kAudit}) pages_->widget(page)->setEnabled(allowed);
  monitorButton_->setEnabled(allowed && monitorChooser_ != nullptr);
  responseButton_->setEnabled(allowed && monitorChooser_ != nullptr);
  mergeAction_->setEnabled(allowed && mergeChooser_ != nullptr);
  deleteAction_->setEnabled(allowed && information_.DeleteRefusal().empty());
  applyButton_->setEnabled(allowed);
}

// ---- orders ----

int32_t TDomainGUI::HandleOrder(const TovaOrderItem& order) {
  if (!settings_.IsMounted()) {
    SetStatus(-1);
    return -1;
  }
  return TovaWindowBase::HandleOrder(order);
}

int32_t TDomainGUI::HandleOwnOrder(const TovaOrderItem& order) {
  // Typed values stay until the user lets another domain replace them.
  ShowPages(!HasUnappliedChanges());
  FillDomainTree(static_cast<int16_t>(order.data & 0xFFFF));
  show();
  return 1;
}

void TDomainGUI::OnDataChanged(const TovaOrderItem&) {
  // The take-over freed every record: the copy is taken again by id, the
  // read-only pages refilled; the settings pages follow the domain read
  // again where the user has not changed a control, and keep what he typed.
  if (!information_.DataChanged()) {
    memberTree_.Clear();
    monitorTree_.Clear();
    return;
  }
  const int16_t id = information_.CurrentId();
  const QSignalBlocker block(domView_->selectionModel());
  const DomainTreeFill fill = qv::FillDomainTree(domTree_, *information_.Model(), filterMask_, id);
  domainList_->setTitle(Q(fill.caption));
  if (fill.selected) domView_->setCurrentIndex(domModel_.IndexOf(fill.selectedRow));
  domView_->expandAll();
  std::vector<std::string> lines;
  information_.FillOverview(overviewTree_, lines);
  information_.FillDirectoryInfo(directoryTree_);
  FillMembersPage(true);
  information_.FillMonitorTree(monitorTree_, showPaused_->isChecked());
  FollowFormPages();
}

void TDomainGUI::FollowFormPages() {
  if (!shownControls_) return;  // the settings pages were never filled
  DomainSettingsForm followed = ShownControls();
  const DomainSettingsForm shown = *shownControls_;
  LoadFormPages();
  FollowDomainSettings(followed, shown, ReadForm());
  ShowForm(followed);
}

// ---- tree and pages ----

int TDomainGUI::FillDomainTree(int16_t domainId) {
  UpdateChangeControls();
  const EngineData* model = information_.Model();
  if (model == nullptr) return 1;
  DomainTreeFill fill;
  {
    const QSignalBlocker block(domView_->selectionModel());
    fill = qv::FillDomainTree(domTree_, *model, filterMask_, domainId);
    domainList_->setTitle(Q(fill.caption));
    domView_->expandAll();
    if (fill.selected) domView_->setCurrentIndex(domModel_.IndexOf(fill.selectedRow));
  }
  if (fill.selected) {
    DomViewChange(fill.selectedRow);
    domView_->scrollTo(domModel_.IndexOf(fill.selectedRow), QAbstractItemView::PositionAtCenter);
  }
  return 1;
}

void TDomainGUI::DomViewChange(TreeRowTree::RowId row) {
  const TreeRowRecord* record = domTree_.Row(row);
  if (record == nullptr || IsDomainGroupNode(record->id)) return;
  const int16_t chosen = DomainIdOfNode(record->id);
  const bool unapplied = HasUnappliedChanges();
  const bool same = unapplied && chosen == information_.CurrentId();
  if (unapplied && !same && !MayDiscardUnapplied(kUnappliedDomainQuestion)) {
    SelectCurrentRow();
    return;
  }
  if (!information_.Select(chosen)) return;  // gone: the pages stay
  UpdateChangeControls();                     // "Delete" follows the domain
  const int16_t id = information_.CurrentId();
  const bool users = id == kDefaultUserDomainId;
  const bool devices = id == kDefaultDeviceDomainId;
  hourly_[0]->setEnabled(!users);
  forever_[0]->setEnabled(!users);
  hourly_[1]->setEnabled(!users);
  forever_[1]->setEnabled(!users);
  hourly_[2]->setEnabled(!devices);
  forever_[2]->setEnabled(!devices);
  for (QLabel* label : {domScans_, domRecords_, domAudits_}) label->setEnabled(!users);
  pages_->setTabVisible(kAudit, !users);
  if (!pages_->isTabVisible(pages_->currentIndex())) pages_->setCurrentIndex(0);
  DomainPagesChange();
  ShowPages(!same);
}

void TDomainGUI::SelectCurrentRow() {
  const int16_t id = information_.CurrentId();
  const QSignalBlocker block(domView_->selectionModel());
  for (const TreeRowTree::RowId row : domTree_.AllRows()) {
    const TreeRowRecord* record = domTree_.Row(row);
    if (record == nullptr || IsDomainGroupNode(record->id) || DomainIdOfNode(record->id) != id) continue;
    domView_->setCurrentIndex(domModel_.IndexOf(row));
    return;
  }
  domView_->selectionModel()->clear();  // the filter hides it: no other row stands for it
}

int TDomainGUI::RefreshPages() { return ShowPages(true); }

int TDomainGUI::ShowPages(bool form) {
  const DomainWorkGroup& d = information_.Current();
  panels_[1]->setText(Q(d.KindText()));
  ShowConsoleImage(*statusImages_[1], d.ImageIndex());
  panels_[0]->setText(Q(information_.UpPercentText()));
  ShowConsoleImage(*statusImages_[0], information_.SeenInLastScan() ? kDomainImageOnline : kDomainImageOffline);
  std::vector<std::string> lines;
  information_.FillOverview(overviewTree_, lines);
  infoBox_->clear();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool name = i == 0;
    const bool obsolete = i == 1 && lines.size() == 3;
    infoBox_->setTextColor(name ? Qt::blue : obsolete ? Qt::red : Qt::black);
    infoBox_->setFontWeight(name ? QFont::Bold : QFont::Normal);
    infoBox_->setFontPointSize(name ? 12 : 8);
    AppendPlainLine(*infoBox_, Q(lines[i]));
  }
  const bool directory = information_.FillDirectoryInfo(directoryTree_);
  directoryPanel_->setVisible(directory);
  FillMembersPage(true);
  if (form) LoadFormPages();
  information_.FillMonitorTree(monitorTree_, showPaused_->isChecked());
  return 1;
}

void TDomainGUI::FillMembersPage(bool withStatistics) {
  information_.FillMembers();
  information_.FillMemberTree(memberTree_, memberFilter_);
  if (!withStatistics) return;
  const DomainWorkGroup& d = information_.Current();
  editDeviceList_->setVisible(d.IsUserDefined());
  const int hour = QTime::currentTime().hour();
  const DomainMemberTexts texts = information_.MemberTexts(hour);
  domScans_->setText(Q(texts.scans));
  domRecords_->setText(Q(texts.records));
  domAudits_->setText(Q(texts.audits));
  domFirst_->setText(Q(texts.firstSeen));
  domLast_->setText(Q(texts.lastSeen));
  for (int b = 0; b < 3; ++b) {
    today_[b]->setText(QStringLiteral("Today: ") + Q(texts.today[b]));
    const QSignalBlocker block(hourly_[b]);
    hourly_[b]->clear();
    for (const std::string& item : texts.hours[b]) hourly_[b]->addItem(Q(item));
    hourly_[b]->setCurrentIndex(hour);
  }
}

void TDomainGUI::SetMemberFilter(MemberFilter filter) {
  memberFilter_ = filter;
  if (QAbstractButton* button = memberFilterGroup_->button(static_cast<int>(filter))) button->setChecked(true);
  FillMembersPage(false);
}

void TDomainGUI::SetFilterBit(uint32_t bit, bool on) {
  filterMask_ = on ? (filterMask_ | bit) : (filterMask_ & ~bit);
  // The items show the mask, also when it was set without a click.
  for (QAction* action : filterMenu_->actions()) {
    if (action->data().toUInt() != bit) continue;
    const QSignalBlocker block(action);
    action->setChecked(on);
  }
  // Unapplied values keep their domain while the filter shows it.
  FillDomainTree(HasUnappliedChanges() ? information_.CurrentId() : int16_t{0});
}

void TDomainGUI::DomainPagesChange() {
  const int page = pages_->currentIndex();
  applyButton_->setVisible(page == kSettings || page == kNewMembers || page == kAudit);
  applyButton_->setEnabled(!information_.ChangesDenied());
}

void TDomainGUI::SelectPage(int page) {
  if (page >= 0 && page < pages_->count() && pages_->isTabVisible(page)) pages_->setCurrentIndex(page);
}

void TDomainGUI::keyPressEvent(QKeyEvent* event) {
  // Ctrl+1 upwards select the pages.
  if (event->modifiers() == Qt::ControlModifier && event->key() >= Qt::Key_1 && event->key() <= Qt::Key_9) {
    const int page = event->key() - Qt::Key_1;
    if (page < pages_->count()) SelectPage(page);
    return;
  }
  TovaWindowBase::keyPressEvent(event);
}

// ---- the settings pages ----

void TDomainGUI::LoadFormPages() {
  const DomainSettingsForm form = information_.LoadForm(&loginChoices_);
  {
    const QSignalBlocker block(secLogin_);
    secLogin_->clear();
    for (int i = 0; i < loginChoices_.Count(); ++i) {
      secLogin_->addItem(Q(loginChoices_.TextAt(i)), QVariant::fromValue(loginChoices_.ValueAt(i)));
    }
    secLogin_->setCurrentIndex(loginChoices_.SelectedIndex());
  }
  ShowForm(form);
  shownControls_ = ShownControls();
}

void TDomainGUI::ShowForm(const DomainSettingsForm& form) {
  for (int i = 0; i < secLogin_->count(); ++i) {
    if (secLogin_->itemData(i).toLongLong() == form.login) {
      const QSignalBlocker block(secLogin_);
      secLogin_->setCurrentIndex(i);
      break;
    }
  }
  domSuffix_->setText(Q(form.suffix));
  // Only a user-defined domain's suffix is typed here; the others show
  // theirs disabled, so the field takes neither the focus nor keys.
  domSuffix_->setEnabled(form.suffixEditable);
  if (QAbstractButton* b = ignoreState_->button(form.ignoreState)) b->setChecked(true);
  SetChecked(scanEveryCycle_, form.scanEveryCycle);
  SetValue(localScanInterval_, std::max<int>(form.scanInterval, 1));
  SetChecked(localScanPing_, form.pingWhenNotScanned);
  localScanInterval_->setEnabled(!form.scanEveryCycle);
  localScanPing_->setEnabled(!form.scanEveryCycle);
  domainBox_->setEnabled(form.directoryBox);
  SetChecked(domLdap_, form.directoryEnabled);
  SetValue(syncInterval_, form.syncInterval);
  SetChecked(autoObsolete_, form.autoObsolete);
  SetChecked(forceSync_, form.forceSync);
  for (QWidget* w : std::initializer_list<QWidget*>{syncInterval_, autoObsolete_, forceSync_}) {
    w->setEnabled(form.directoryEnabled);
  }
  SetFullName();

  groupDevices_->setEnabled(form.deviceGroups);
  groupUsers_->setEnabled(form.userGroups);
  SetValue(obsoleteDays_, form.obsoleteDays);
  SetValue(loginCount_, form.logins);
  SetChecked(inheritMonitors_, form.inheritMonitors);
  SetChecked(inheritResponses_, form.inheritResponses);
  SetChecked(wmi_, form.wmi);
  SetChecked(snmp_, form.snmp);
  SetChecked(ldap_, form.ldap);
  SetChecked(warnServerOffline_, form.warnServerOffline);
  SetChecked(notifyNewDevice_, form.notifyNewDevice);
  SetChecked(userInformation_, form.userInformation);
  SetChecked(notifyNewUser_, form.notifyNewUser);
  SetChecked(warnLocalUser_, form.warnLocalUserLogin);

  SetChecked(enableAudit_, form.auditEnabled);
  SetValue(spread_, form.spread);
  SetValue(serverInterval_, form.serverInterval);
  SetValue(interval_, form.interval);
  for (int i = 0; i < kAuditItemCount; ++i) {
    SetChecked(servers_.items[i], (form.serverItems & (1u << i)) != 0);
    SetChecked(nonServers_.items[i], (form.items & (1u << i)) != 0);
  }
  EnableAuditControls();
}

DomainSettingsForm TDomainGUI::ReadForm() const {
  DomainSettingsForm form = information_.LoadForm(nullptr);
  ReadControls(form);
  return form;
}

void TDomainGUI::ReadControls(DomainSettingsForm& form) const {
  form.login = secLogin_->currentIndex() < 0 ? 0 : static_cast<int32_t>(secLogin_->currentData().toLongLong());
  form.suffix = domSuffix_->text().toStdString();
  form.ignoreState = std::max(0, ignoreState_->checkedId());
  form.scanEveryCycle = scanEveryCycle_->isChecked();
  form.scanInterval = static_cast<uint16_t>(localScanInterval_->value());
  form.pingWhenNotScanned = localScanPing_->isChecked();
  form.directoryEnabled = domLdap_->isChecked();
  form.syncInterval = static_cast<uint16_t>(syncInterval_->value());
  form.autoObsolete = autoObsolete_->isChecked();
  form.forceSync = forceSync_->isChecked();
  form.obsoleteDays = static_cast<uint16_t>(obsoleteDays_->value());
  form.logins = static_cast<uint16_t>(loginCount_->value());
  form.inheritMonitors = inheritMonitors_->isChecked();
  form.inheritResponses = inheritResponses_->isChecked();
  form.wmi = wmi_->isChecked();
  form.snmp = snmp_->isChecked();
  form.ldap = ldap_->isChecked();
  form.warnServerOffline = warnServerOffline_->isChecked();
  form.notifyNewDevice = notifyNewDevice_->isChecked();
  form.userInformation = userInformation_->isChecked();
  form.notifyNewUser = notifyNewUser_->isChecked();
  form.warnLocalUserLogin = warnLocalUser_->isChecked();
  form.auditEnabled = enableAudit_->isChecked();
  form.spread = static_cast<uint16_t>(spread_->value());
  form.serverInterval = static_cast<uint16_t>(serverInterval_->value());
  form.interval = static_cast<uint16_t>(interval_->value());
  form.serverItems = form.items = 0;
  for (int i = 0; i < kAuditItemCount; ++i) {
    if (servers_.items[i]->isChecked()) form.serverItems |= static_cast<uint16_t>(1u << i);
    if (nonServers_.items[i]->isChecked()) form.items |= static_cast<uint16_t>(1u << i);
  }
}

DomainSettingsForm TDomainGUI::ShownControls() const {
  DomainSettingsForm form;
  ReadControls(form);
  return form;
}

bool TDomainGUI::HasUnappliedChanges() const {
  return shownControls_ && !information_.ChangesDenied() && ShownControls() != *shownControls_;
}

void TDomainGUI::EnableAuditControls() {
  const bool on = enableAudit_->isChecked();
  auditSetup_->setEnabled(on);
  for (AuditColumn* column : {&servers_, &nonServers_}) {
    const bool server = on && column->items[1]->isChecked();
    column->items[2]->setEnabled(server);
    column->items[3]->setEnabled(server);
  }
}

void TDomainGUI::SetFullName() {
  fullDomainName_->setText(Q(FullDomainName(information_.Current(), domSuffix_->text().toStdString())));
}

// ---- changes ----

void TDomainGUI::ShowFailure(const DomainChange& change) {
  if (change.message.empty()) return;
  if (MessageBoxService* messages = Services().messages) {
    messages->Show(change.message, "Error", MessageButtons::kOk, MessageIcon::kError);
  }
}

bool TDomainGUI::ApplyButtonClick() {
  if (!TakeNumbers(*this)) return false;
  const DomainChange change = information_.Apply(ReadForm(), shownControls_ ? &*shownControls_ : nullptr);
  if (!change.Done()) {
    ShowFailure(change);
    return false;
  }
  shownControls_ = ShownControls();
  Replace(0, kDataChanged);
  return true;
}

bool TDomainGUI::SelectMonRes(bool responses) {
  if (information_.ChangesDenied() || !monitorChooser_) return false;
  const int16_t id = information_.CurrentId();
  const int32_t context = responses ? 0x10 : id == kDefaultDeviceDomainId ? 0x11 : id == kDefaultUserDomainId ? 0x12 : 0x13;
  const std::optional<MonitorChoice> choice =
      monitorChooser_((responses ? 2 : 1) | (context << 16), kDomainIdCapacity, information_.Current());
  if (!choice || Status() < 0) return false;  // cancelled, or the console ended the window meanwhile
  const DomainChange change = information_.Assign(responses, *choice);
  if (!change.Done()) {
    ShowFailure(change);
    return false;
  }
  information_.FillMonitorTree(monitorTree_, showPaused_->isChecked());
  return true;
}

bool TDomainGUI::Delete1Click() {
  if (information_.ChangesDenied()) return false;
  const DomainWorkGroup& d = information_.Current();
  MessageBoxService* messages = Services().messages;
  // A domain that is never deleted is not asked about: the reason comes
  // first (the item is disabled for it).
  if (const std::string refusal = information_.DeleteRefusal(); !refusal.empty()) {
    ShowFailure({-1, refusal});
    return false;
  }
  const std::string question = "Please confirm that you want to delete this domain - '" + d.FullName() +
                               "'\nOnce deleted, all domain information will be permanently lost.\n\n"
                               "Note:\nDevices and users will be transferred to the default domains.";
  const SendCheck check(settings_, [this] { return Status() < 0; });
  if (messages != nullptr &&
      messages->Show(question, "Delete domain", MessageButtons::kYesNo, MessageIcon::kQuestion) != MessageResult::kYes) {
    return false;
  }
  // The console may have ended the window, mounted again or stopped taking
  // changes while it asked.
  if (RefusedAfterQuestion(check)) return false;
  const DomainChange change = information_.Delete();
  if (!change.Done()) {
    ShowFailure(change);
    return false;
  }
  Replace(0, kDataChanged);
  Post(0, 18, 0, 0);
  SetStatus(-1);
  return true;
}

bool TDomainGUI::RefusedAfterQuestion(const SendCheck& check) {
  const std::string refusal = check.Refusal();
  if (refusal.empty()) return false;
  // A window the console ended shows nothing more.
  if (Status() >= 0) ShowStatusText(refusal);
  return true;
}

bool TDomainGUI::Merge1Click() {
  if (information_.ChangesDenied() || !mergeChooser_) return false;
  const SendCheck check(settings_, [this] { return Status() < 0; });
  const int16_t target = mergeChooser_(information_.CurrentId());
  if (target == 0 || RefusedAfterQuestion(check)) return false;  // none, or the console changed meanwhile
  const DomainChange change = information_.Merge(target);
  if (!change.Done()) {
    ShowFailure(change);
    return false;
  }
  CloseDone();
  return true;
}

void TDomainGUI::ForeverClick(DomainStatBlock block) {
  auto [maximum, minimum] = information_.HourlyGraphs(block);
  // What waits is dropped first; each graph travels as its order's payload,
  // so a graph no window takes is freed with the order.
  (void)Entry().record->TakeOrders();
  GraphEngine* shown = maximum.get();
  Post(3, 2, reinterpret_cast<OrderValue>(maximum.get()), 0, maximum);
  Post(3, 2, reinterpret_cast<OrderValue>(minimum.get()), 0, minimum);
  Post(3, 3, reinterpret_cast<OrderValue>(shown), 0);
}

std::string TDomainGUI::StatusText(int panel) const {
  if (panel < 0 || panel > 2) return {};
  return panels_[static_cast<std::size_t>(panel)]->text().toStdString();
}

void TDomainGUI::ShowStatusText(const std::string& text) { panels_[2]->setText(Q(text)); }

}  // namespace qv
