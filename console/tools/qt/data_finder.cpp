#include "console/tools/qt/data_finder.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

#include "common/base/fixed_text.h"
#include "common/connectors/batch_query.h"
#include "common/model/engine_data.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/qt/choice_list_model.h"
#include "console/framework/qt/limited_edits.h"
#include "console/framework/qt/plain_text_widgets.h"
#include "console/framework/qt/row_pop_up.h"
#include "console/framework/tree_node_helpers.h"
#include "console/lists/domain_statistics.h"
#include "console/lists/list_columns.h"
#include "console/lists/qt/list_view_binding.h"
#include "console/tools/network_search_actions.h"
#include "console/tools/network_search_copy.h"
#include "console/tools/network_search_files.h"
#include "console/tools/network_search_results.h"
#include "console/tools/qt/connect_as_dialog.h"
#include "console/tools/qt/select_data_dialog.h"
#include "console/tools/qt/tool_window_parts.h"
#include "common/presentation/html_engine.h"
#include "platform/clock.h"
#include "platform/share_paths.h"
#include "common/base/text_tools.h"

namespace qv {

namespace {

// The device filter's width in characters, as the other tool windows'.
constexpr int kFinderFilterCharacters = 20;
constexpr int kListKind = 8;
constexpr int32_t kBusyUp = 1000;
constexpr int32_t kBusyDown = 1001;
constexpr int32_t kStatusWindowOrder = 8201;
constexpr int32_t kWmiBrowserGroup = 4;
// The history lists of ClientSetupData::searchHistory, and the filters'.
enum History { kNames = 0, kPaths = 1, kDescriptions = 2, kExtensions = 3, kManufacturers = 4, kFilters = 5 };
// Page order: SearchKind value as index.
constexpr std::array<const char*, 7> kPageNames = {"", "SearchFile", "SearchShare", "", "SearchProcess",
                                                   "SearchService", "SearchCodec"};

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

QComboBox* ListCombo(QWidget& owner, const char* name, const std::vector<std::string>& items) {
  auto* box = new QComboBox(&owner);
  box->setObjectName(QString::fromLatin1(name));
  for (const std::string& item : items) box->addItem(Q(item));
  return box;
}

}  // namespace

TDataFinder::TDataFinder(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings)
    : TovaWindowBase(entry, services),
      settings_(settings),
      runDialog_([](TSelectData& dialog) { return dialog.exec(); }),
      listSettings_(settings),
      handler_(entry.record, &listSettings_) {
  setObjectName(QStringLiteral("DataFinder"));
  setWindowTitle(Q(SearchCaption(SearchKind::kNone)));
  PlaceCentred(*this, kWidth, kHeight);
  setMinimumSize(300, 505);
  SetEscapeCloses(true);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 0, 4, 0);
  outer->setMenuBar(new QMenuBar(this));
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  auto* searchBox = new QGroupBox(QStringLiteral("Search"), splitter);
  searchBox->setMinimumHeight(420);  // as wide as its pages need
  auto* left = new QVBoxLayout(searchBox);
  pages_[1] = BuildFilePage();
  pages_[2] = BuildSharePage();
  pages_[4] = BuildProcessPage();
  pages_[5] = BuildServicePage();
  pages_[6] = BuildCodecPage();
  for (QGroupBox* page : pages_) {
    if (page == nullptr) continue;
    page->setParent(searchBox);
    page->setVisible(false);
    left->addWidget(page);
  }
  left->addStretch(1);
  left->addWidget(new QLabel(QStringLiteral("WQL"), searchBox));
  wql_ = new QLineEdit(searchBox);
  wql_->setObjectName(QStringLiteral("WQL_Add"));
  left->addWidget(wql_);
  left->addWidget(new QLabel(QStringLiteral("Device filter"), searchBox));
  filter_ = new QComboBox(searchBox);
  filter_->setObjectName(QStringLiteral("SearchForPC"));
  filter_->setEditable(true);
  filter_->setCompleter(nullptr);
  // Device names run long: the box keeps the width of the tool windows'
  // device filters.
  SetUpLongListBox(*filter_, kFinderFilterCharacters);
  if (const EngineData* model = settings_.Model()) {
    QStringList names;
    for (const DynamicData* device = model->FirstDevice(); device != nullptr; device = device->Next()) {
      names.push_back(Q(device->Name()));
    }
    names.sort(Qt::CaseInsensitive);
    filter_->addItems(names);
  }
  filter_->setEditText(QStringLiteral("."));
  left->addWidget(filter_);
  auto* buttons = new QHBoxLayout();
  search_ = new QPushButton(QStringLiteral("Search"), searchBox);
  search_->setObjectName(QStringLiteral("Button1"));
  search_->setDefault(true);
  monitor_ = new QPushButton(QStringLiteral("Monitor"), searchBox);
  monitor_->setObjectName(QStringLiteral("Button2"));
  monitor_->setVisible(false);
  buttons->addWidget(search_);
  buttons->addWidget(monitor_);
  left->addLayout(buttons);
  connect(search_, &QPushButton::clicked, this, [this] { BuildSearch(); });
  connect(monitor_, &QPushButton::clicked, this, [this] { Button2Click(); });

  results_ = new QGroupBox(QStringLiteral("Results"), splitter);
  results_->setMinimumWidth(100);
  auto* right = new QVBoxLayout(results_);
  view_ = new RowTreeView(results_);
  view_->setObjectName(QStringLiteral("FindList"));
  RowPopUp::Attach(*view_, Qt::CustomContextMenu);
  binding_ = std::make_unique<ListViewBinding>(model_, handler_, kListKind);
  view_->SetRowModel(&model_);
  binding_->AttachView(*view_);
  binding_->SetupColumns(*view_, {{"Computers", 444, 0}});
  right->addWidget(view_);
  splitter->addWidget(searchBox);
  splitter->addWidget(results_);
  const int searchWidth = std::max(233, searchBox->minimumSizeHint().width());
  splitter->setSizes({searchWidth, kWidth - searchWidth});
  outer->addWidget(splitter, 1);

  auto* bar = new QStatusBar(this);
  bar->setObjectName(QStringLiteral("FindStatus"));
  bar->setSizeGripEnabled(false);
  const std::array<int, 4> widths = {80, 85, 150, 70};
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    panels_[i] = PlainLabel(bar);
    panels_[i]->setMinimumWidth(widths[i]);
    bar->addWidget(panels_[i], i + 1 == panels_.size() ? 1 : 0);
  }
  outer->addWidget(bar);
  panels_[3]->setText(QStringLiteral("Ready"));

  BuildMenus();
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, [this] { CheckSearch(); });
}

TDataFinder::~TDataFinder() {
  if (view_ != nullptr) view_->SetRowModel(nullptr);
  // A job still running belongs to the engine's workers until it is final;
  // closing waits for that, so only a registry shutdown gets here with one.
  if (job_ && job_->JobStatus != kJobFinished) (void)job_.release();
}

WindowFactory TDataFinder::Factory(ConsoleServices& services, ClientSetupData& settings) {
  return ToolWindowFactory<TDataFinder>(services, settings);
}

QComboBox* TDataFinder::AddCombo(QGroupBox& page, const char* label, const char* name, int history) {
  auto* box = new QComboBox(&page);
  box->setObjectName(QString::fromLatin1(name));
  box->setEditable(true);
  box->setCompleter(nullptr);
  static_cast<QFormLayout*>(page.layout())->addRow(QString::fromLatin1(label), box);
  historyFields_.emplace_back(box, history);
  return box;
}

QGroupBox* TDataFinder::BuildFilePage() {
  auto* page = new QGroupBox(QStringLiteral("Search for"));
  page->setObjectName(QLatin1String(kPageNames[1]));
  new QFormLayout(page);
  auto* form = static_cast<QFormLayout*>(page->layout());
  QComboBox* fileName = AddCombo(*page, "Filename", "FileNameBox", kNames);
  fileName->lineEdit()->setPlaceholderText(QStringLiteral("(without extension)"));
  AddCombo(*page, "Path", "PathBox", kPaths);
  auto* drive = ListCombo(*page, "DriveBox", {});
  drive->setEditable(true);
  for (char letter = 'A'; letter <= 'Z'; ++letter) drive->addItem(QString(QChar(letter)) + QStringLiteral(":"));
  drive->setCurrentText(QStringLiteral("C:"));
  form->addRow(QStringLiteral("Drive"), drive);
  AddCombo(*page, "Extension", "ExtensionBox", kExtensions);
  sizeCheck_ = new QCheckBox(QStringLiteral("Include file size in search"), page);
  sizeCheck_->setObjectName(QStringLiteral("CheckBox5"));
  form->addRow(sizeCheck_);
  sizeBox_ = new QGroupBox(page);
  auto* sizeRow = new QHBoxLayout(sizeBox_);
  sizeAbove_ = new QRadioButton(QStringLiteral("Above"), sizeBox_);
  sizeAbove_->setChecked(true);
  sizeRow->addWidget(sizeAbove_);
  sizeRow->addWidget(new QRadioButton(QStringLiteral("Below"), sizeBox_));
  sizeEdit_ = new NumberEdit(sizeBox_);
  sizeEdit_->setObjectName(QStringLiteral("Edit1"));
  sizeEdit_->setRange(0, 99999999);
  sizeRow->addWidget(sizeEdit_);
  sizeUnit_ = ListCombo(*sizeBox_, "ComboBox1", SizeUnitTexts());
  sizeRow->addWidget(sizeUnit_);
  sizeBox_->setEnabled(false);
  form->addRow(sizeBox_);
  connect(sizeCheck_, &QCheckBox::toggled, sizeBox_, &QWidget::setEnabled);
  excludeDirs_ = new QCheckBox(QStringLiteral("Exclude directories"), page);
  excludeDirs_->setObjectName(QStringLiteral("CheckBox13"));
  form->addRow(excludeDirs_);
  return page;
}

QGroupBox* TDataFinder::BuildSharePage() {
  auto* page = new QGroupBox(QStringLiteral("Search For"));
  page->setObjectName(QLatin1String(kPageNames[2]));
  auto* form = new QFormLayout(page);
  AddCombo(*page, "Name", "ComboBox4", kNames);
  AddCombo(*page, "Description", "ComboBox3", kDescriptions);
  shareCheck_ = new QCheckBox(QStringLiteral("Share Type"), page);
  shareCheck_->setObjectName(QStringLiteral("CheckBox6"));
  form->addRow(shareCheck_);
  shareTypes_ = new QListWidget(page);
  shareTypes_->setObjectName(QStringLiteral("CheckListBox1"));
  for (const ShareTypeItem& type : kShareTypeItems) {
    auto* item = new QListWidgetItem(QString::fromLatin1(type.caption), shareTypes_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  shareTypes_->setEnabled(false);
  form->addRow(shareTypes_);
  connect(shareCheck_, &QCheckBox::toggled, shareTypes_, &QWidget::setEnabled);
  return page;
}

QGroupBox* TDataFinder::BuildProcessPage() {
  auto* page = new QGroupBox(QStringLiteral("Search For"));
  page->setObjectName(QLatin1String(kPageNames[4]));
  auto* form = new QFormLayout(page);
  AddCombo(*page, "Caption", "ComboBox2", kDescriptions);
  AddCombo(*page, "Executable Path", "ComboBox5", kPaths);
  priorityCheck_ = new QCheckBox(QStringLiteral("Priority"), page);
  priorityCheck_->setObjectName(QStringLiteral("Priority"));
  form->addRow(priorityCheck_);
  priorityBox_ = new QGroupBox(page);
  auto* row = new QHBoxLayout(priorityBox_);
  priority_ = ListCombo(*priorityBox_, "ComboBox13", PriorityLevelTexts());
  priority_->setCurrentIndex(8);
  row->addWidget(priority_);
  priorityAbove_ = new QRadioButton(QStringLiteral("Above"), priorityBox_);
  priorityAbove_->setChecked(true);
  row->addWidget(priorityAbove_);
  row->addWidget(new QRadioButton(QStringLiteral("Below"), priorityBox_));
  priorityBox_->setEnabled(false);
  form->addRow(priorityBox_);
  connect(priorityCheck_, &QCheckBox::toggled, priorityBox_, &QWidget::setEnabled);
  return page;
}

QGroupBox* TDataFinder::BuildServicePage() {
  auto* page = new QGroupBox(QStringLiteral("Search For"));
  page->setObjectName(QLatin1String(kPageNames[5]));
  auto* form = new QFormLayout(page);
  AddCombo(*page, "Name", "ComboBox8", kNames);
  AddCombo(*page, "Caption", "ComboBox7", kDescriptions);
  form->addRow(QStringLiteral("State"), ListCombo(*page, "ComboBox9", ServiceStateTexts()));
  form->addRow(QStringLiteral("Type"), ListCombo(*page, "ComboBox14", ServiceTypeTexts()));
  form->addRow(QStringLiteral("Startup"), ListCombo(*page, "ComboBox15", ServiceStartupTexts()));
  return page;
}

QGroupBox* TDataFinder::BuildCodecPage() {
  auto* page = new QGroupBox(QStringLiteral("Search For"));
  page->setObjectName(QLatin1String(kPageNames[6]));
  auto* form = new QFormLayout(page);
  AddCombo(*page, "Description", "ComboBox11", kDescriptions);
  AddCombo(*page, "Name", "ComboBox12", kNames);
  AddCombo(*page, "Manufacturer", "ComboBox10", kManufacturers);
  excludeVideo_ = new QCheckBox(QStringLiteral("Exclude Video drivers"), page);
  excludeVideo_->setObjectName(QStringLiteral("CheckBox10"));
  excludeAudio_ = new QCheckBox(QStringLiteral("Exclude Audio drivers"), page);
  excludeAudio_->setObjectName(QStringLiteral("CheckBox9"));
  form->addRow(excludeVideo_);
  form->addRow(excludeAudio_);
  return page;
}

void TDataFinder::BuildMenus() {
  auto* bar = static_cast<QMenuBar*>(layout()->menuBar());
  QMenu* menu = bar->addMenu(QStringLiteral("Settings"));
  autoTimeout_ = menu->addAction(QStringLiteral("Auto timeout"));
  autoTimeout_->setCheckable(true);
  autoTimeout_->setChecked(true);
  includeOffline_ = menu->addAction(QStringLiteral("Include offline devices"));
  includeOffline_->setCheckable(true);
  menu->addSeparator();
  menu->addAction(QStringLiteral("Connect As"), this, [this] {
    RunConnectAs(*this, settings_.Model(), credentials_);
    panels_[2]->setText(Q(ConnectAsUserText(credentials_.userName)));
  });
  deviceSecurity_ = menu->addAction(QStringLiteral("Use device security"));
  deviceSecurity_->setCheckable(true);
  deviceSecurity_->setChecked(true);
  menu->addSeparator();
  QMenu* latest = menu->addMenu(QStringLiteral("Latest Query"));
  latest->addAction(QStringLiteral("Show"), this, [this] {
    if (MessageBoxService* messages = Services().messages) {
      messages->Show(latestQuery_, "WQL", MessageButtons::kOk, MessageIcon::kInformation);
    }
  });
  latest->addAction(QStringLiteral("Execute in WMI browser"), this, [this] { ExecuteWMI(); });
  menu->addSeparator();
  QMenu* copy = menu->addMenu(QStringLiteral("Copy"));
  copy->addAction(QStringLiteral("Clipboard"), this, [this] { Copy1Click(false); });
  copy->addAction(QStringLiteral("HTML"), this, [this] { Copy1Click(true); });
  menu->addSeparator();
  menu->addAction(QStringLiteral("Close"), this, [this] { close(); });
  actionMenu_ = bar->addMenu(QStringLiteral("Action"));
  bar->addAction(StickAction());
  QMenu* help = bar->addMenu(QStringLiteral("Help"));
  help->addAction(QStringLiteral("Help"), this, [this] { OpenHelp(kHelpPage); })->setShortcut(Qt::Key_F1);

  connect(includeOffline_, &QAction::toggled, this,
          [this](bool on) { panels_[0]->setText(on ? QString() : QStringLiteral("Exclude offline")); });
  connect(deviceSecurity_, &QAction::toggled, this,
          [this](bool on) { panels_[1]->setText(on ? QStringLiteral("Device security") : QString()); });
  panels_[0]->setText(QStringLiteral("Exclude offline"));
  panels_[1]->setText(QStringLiteral("Device security"));
  panels_[2]->setText(Q(ConnectAsUserText({})));

  resultPop_ = new QMenu(this);
  resultPop_->setObjectName(QStringLiteral("ResultPop"));
  connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (kind_ == SearchKind::kNone) return;
    ResultPopPopup();
    resultPop_->popup(view_->viewport()->mapToGlobal(at));
  });
  connect(actionMenu_, &QMenu::aboutToShow, this, [this] { UpdateActionEnabling(); });
}

void TDataFinder::SetupActionMenu() {
  actionMenu_->clear();
  for (const SearchActionItem& item : SearchActionItems(kind_)) {
    if (item.tag == 0) {
      actionMenu_->addSeparator();
      continue;
    }
    QAction* action = actionMenu_->addAction(Q(item.caption));
    action->setData(item.tag);
    connect(action, &QAction::triggered, this, [this, tag = item.tag] { PerformAction(tag); });
  }
}

int32_t TDataFinder::HandleOwnOrder(const TovaOrderItem& order) {
  // A stuck window or one with a job leaves the order to another window.
  if (Frozen() || timer_.isActive() || closeAfterJob_) return 0;
  const SearchKind kind = SearchKindOf(order.command);
  if (kind == SearchKind::kNone || (kind_ != SearchKind::kNone && kind_ != kind)) return 0;
  kind_ = kind;
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    if (pages_[i] != nullptr) pages_[i]->setVisible(static_cast<int>(i) == static_cast<int>(kind));
  }
  setWindowTitle(Q(SearchCaption(kind_)));
  SetupActionMenu();
  LoadHistories();
  show();
  return 1;
}

QComboBox& TDataFinder::Field(const char* objectName) {
  return *findChild<QComboBox*>(QString::fromLatin1(objectName));
}

NetworkSearchFields TDataFinder::Fields() const {
  auto text = [this](const char* name) { return S(findChild<QComboBox*>(QString::fromLatin1(name))->currentText()); };
  NetworkSearchFields f;
  f.fileName = text("FileNameBox");
  f.path = text("PathBox");
  f.drive = text("DriveBox");
  f.extension = text("ExtensionBox");
  f.includeSize = sizeCheck_->isChecked();
  f.sizeAbove = sizeAbove_->isChecked();
  f.sizeText = std::to_string(sizeEdit_->value());
  f.sizeUnit = sizeUnit_->currentIndex();
  f.excludeDirectories = excludeDirs_->isChecked();
  f.shareName = text("ComboBox4");
  f.shareDescription = text("ComboBox3");
  f.limitShareTypes = shareCheck_->isChecked();
  for (int i = 0; i < shareTypes_->count(); ++i) {
    f.shareTypes[static_cast<std::size_t>(i)] = shareTypes_->item(i)->checkState() == Qt::Checked;
  }
  f.processCaption = text("ComboBox2");
  f.executablePath = text("ComboBox5");
  f.limitPriority = priorityCheck_->isChecked();
  f.priorityLevel = priority_->currentIndex();
  f.priorityAbove = priorityAbove_->isChecked();
  f.serviceName = text("ComboBox8");
  f.serviceCaption = text("ComboBox7");
  f.serviceState = text("ComboBox9");
  f.serviceType = text("ComboBox14");
  f.serviceStartup = text("ComboBox15");
  f.codecDescription = text("ComboBox11");
  f.codecName = text("ComboBox12");
  f.manufacturer = text("ComboBox10");
  f.excludeVideo = excludeVideo_->isChecked();
  f.excludeAudio = excludeAudio_->isChecked();
  f.wql = S(wql_->text());
  return f;
}

void TDataFinder::SetupResultColumns() {
  const SearchColumns& columns = SearchColumnsOf(kind_);
  const std::vector<std::uint32_t> entries = SearchColumnEntries(kind_);
  const std::vector<int> widths = SearchColumnWidths(kind_);
  binding_->SetupColumns(*view_, TableColumns(entries, widths, columns.captions));
}

void TDataFinder::BuildSearch() {
  if (timer_.isActive() && job_) {
    job_->JobFlags |= kJobAbortRequested;
    return;
  }
  if (!TakeNumbers(*this)) return;
  MessageBoxService* messages = Services().messages;
  auto refuse = [messages](const std::string& text, const char* caption) {
    if (messages) messages->Show(text, caption, MessageButtons::kOk, MessageIcon::kError);
  };
  SetupResultColumns();
  const std::string filter = S(filter_->currentText());
  if (filter.empty()) return refuse("Search filter cannot be empty", "Error, filter");
  NetworkSearchFields fields = Fields();
  latestQuery_ = BuildSearchQuery(kind_, fields);
  Field("DriveBox").setCurrentText(Q(fields.drive));
  if (latestQuery_ == kNoSearch) {
    return refuse("Quorvantis Server Monitoring can not search for all files on a drive", "Error. Search prohibited");
  }
  const std::optional<std::string> query = AddExtraCondition(latestQuery_, fields.wql);
  if (!query) return refuse(kUnbalancedWqlText, "Error, filter");
  latestQuery_ = *query;

  auto job = std::make_unique<BatchQuery>();
  job->ConnectUser = Utf8ToUtf16(credentials_.userName);
  job->ConnectPassword = Utf8ToUtf16(credentials_.password);
  job->UseDeviceSecurity = deviceSecurity_->isChecked() ? 1 : 0;
  job->Namespace = u"\\root\\cimv2";
  job->QueryText = Utf8ToUtf16(latestQuery_);
  if (!autoTimeout_->isChecked()) {
    job->JobFlags |= kJobOwnDeadline;
    job->DeadlineMinutes = 59;
  }
  tree_.Clear();
  EngineData empty;
  const EngineData& model = settings_.Model() ? *settings_.Model() : empty;
  std::vector<MatchedDevice> matched;
  MatchDevices(model, filter, &matched, includeOffline_->isChecked() ? 1 : 0, &tree_, settings_.workstationName);
  if (matched.empty()) return refuse("No computers matches search filter", "Empty search");
  for (const MatchedDevice& device : matched) job->Targets.push_back(device.first);
  merge_ = std::make_unique<SearchResultMerge>(kind_, tree_);
  merge_->IndexDeviceRows();
  job_ = std::move(job);
  action_ = false;
  start_ = Services().clock ? Services().clock->Now() : DateTime::Now();
  search_->setText(QStringLiteral("Abort"));
  SetFrozen(true);
  SetSearching(true);
  panels_[3]->setText(QStringLiteral("Executing..."));
  timer_.start();
  Post(TovaCore::kBatchGroup, kJobWql, 0, reinterpret_cast<OrderValue>(job_.get()));
  Post(0, kBusyUp);
}

void TDataFinder::SetSearching(bool on) {
  for (QGroupBox* page : pages_) {
    if (page != nullptr) page->setEnabled(!on);
  }
  wql_->setEnabled(!on);
  filter_->setEnabled(!on);
}

void TDataFinder::CheckSearch() {
  if (!job_) return;
  // The status first: once it reads final, every device's result is too, so
  // the merge after it misses none.
  const SearchPoll poll = PollSearchJob(*job_, start_);
  if (!action_) merge_->Merge(job_->BrowseResults.get());
  if (poll.state == SearchPollState::kRunning) {
    std::string text = poll.statusText;
    if (job_->JobFlags & kJobAbortRequested) text = "[Aborting] " + text;
    panels_[3]->setText(Q(text));
    results_->setTitle(Q(TurnResultsCaption(S(results_->title()))));
    monitor_->setVisible(true);
    view_->expandAll();
    return;
  }
  FinishJob();
  if (poll.state == SearchPollState::kDropped) panels_[3]->setText(Q(poll.statusText));
}

void TDataFinder::FinishJob() {
  monitor_->setVisible(false);
  timer_.stop();
  search_->setText(QStringLiteral("Search"));
  if (action_) {
    action_ = false;
    panels_[3]->setText(Q(ActionCompletionText(*job_)));
  } else {
    Post(0, kBusyDown);
    view_->expandAll();
    SaveSearchHistories();
    settings_.SaveSettings(false);
    panels_[3]->setText(Q(SearchReadyText(merge_->DevicesWithData())));
    SetSearching(false);
  }
  job_.reset();
  results_->setTitle(QStringLiteral("Results"));
  if (closeAfterJob_) {
    closeAfterJob_ = false;
    close();
  }
}

void TDataFinder::closeEvent(QCloseEvent* event) {
  if (job_) {
    // The job must end before the window goes: it is asked to abort, the
    // window hides, and the poll closes it once the job is final.
    job_->JobFlags |= kJobAbortRequested;
    closeAfterJob_ = true;
    hide();
    event->ignore();
    CheckSearch();
    return;
  }
  settings_.SaveSettings(false);
  TovaWindowBase::closeEvent(event);
}

void TDataFinder::LoadHistories() {
  for (auto& [box, history] : historyFields_) {
    const std::string text = S(box->currentText());
    box->clear();
    for (const std::string& item : settings_.searchHistory[history]) box->addItem(Q(item));
    box->setCurrentText(Q(text));
  }
}

void TDataFinder::SaveSearchHistories() {
  auto remember = [](QComboBox& box, std::vector<std::string>& list) {
    const std::string text = S(box.currentText());
    if (!text.empty() && std::none_of(list.begin(), list.end(), [&](const std::string& item) {
          return TextTools::ToLowerAscii(item) == TextTools::ToLowerAscii(text);
        })) {
      list.push_back(text);
      std::sort(list.begin(), list.end());
    }
    box.clear();
    for (const std::string& item : list) box.addItem(Q(item));
    box.setCurrentText(Q(text));
  };
  const QGroupBox* page = pages_[static_cast<std::size_t>(kind_)];
  for (auto& [box, history] : historyFields_) {
    if (box->parent() == page) remember(*box, settings_.searchHistory[history]);
  }
  remember(*filter_, settings_.history);
}

void TDataFinder::Button2Click() {
  if (!job_) return;
  monitorCaption_ = std::make_shared<std::string>("Monitor | " + S(windowTitle()));
  // The batch engine reads the caption through extra as a C string; the
  // window keeps the text, so the pointer stays valid while the order waits.
  Post(TovaCore::kBatchGroup, kStatusWindowOrder, job_->JobNumber,
       static_cast<OrderValue>(reinterpret_cast<std::intptr_t>(monitorCaption_->c_str())), monitorCaption_);
}

void TDataFinder::ExecuteWMI() {
  wmiQuery_ = std::make_shared<std::string>(latestQuery_);
  Post(kWmiBrowserGroup, 2, 0, 0, wmiQuery_);
}

void TDataFinder::Copy1Click(bool html) {
  const std::string caption = S(windowTitle());
  const std::string text = NetworkSearchCopy(kind_, Fields(), S(filter_->currentText()), caption, tree_, html);
  if (!html) {
    CopyAsText(text);
    return;
  }
  CopyAsHtml("copy.html", caption, [&](HTMLEngine& engine) {
    engine.WriteTagList("p", "sectionHead", false, HtmlText(caption), "", nullptr);
    engine.WriteLine(text, true);
  });
}

bool TDataFinder::SelectFirstResult() {
  for (const auto device : tree_.Children(TreeRowTree::kNoRow)) {
    for (const auto child : tree_.Children(device)) {
      if (tree_.Row(child)->flags & 0x400) continue;
      view_->setCurrentIndex(model_.IndexOf(child));
      return true;
    }
  }
  return false;
}

bool TDataFinder::SelectResult(const std::string& column, const std::string& text) {
  const std::vector<std::string>& captions = SearchColumnsOf(kind_).captions;
  const auto at = static_cast<std::size_t>(std::find(captions.begin(), captions.end(), column) - captions.begin());
  for (const auto device : tree_.Children(TreeRowTree::kNoRow)) {
    for (const auto child : tree_.Children(device)) {
      const TreeRowRecord& row = *tree_.Row(child);
      if (row.strings && at < row.strings->size() && (*row.strings)[at] == text) {
        view_->setCurrentIndex(model_.IndexOf(child));
        return true;
      }
    }
  }
  return false;
}

bool TDataFinder::ActionEnabled(int tag) const {
  const TreeRowTree::RowId row = model_.RowOf(view_->currentIndex());
  SearchActionRow target;
  if (row != TreeRowTree::kNoRow) {
    const TreeRowRecord& record = *tree_.Row(row);
    target.resultRow = tree_.Parent(row) != TreeRowTree::kNoRow && (record.flags & 0x400) == 0;
    target.cells = record.strings ? &*record.strings : nullptr;
    target.icon = record.imageIndex;
  }
  return SearchActionEnabled(kind_, tag, target, job_ != nullptr);
}

void TDataFinder::UpdateActionEnabling() {
  for (QAction* item : actionMenu_->actions()) {
    if (!item->isSeparator()) item->setEnabled(ActionEnabled(item->data().toInt()));
  }
}

void TDataFinder::ResultPopPopup() {
  UpdateActionEnabling();
  resultPop_->clear();
  for (QAction* item : actionMenu_->actions()) {
    if (item->isSeparator()) {
      resultPop_->addSeparator();
      continue;
    }
    QAction* copy = resultPop_->addAction(item->text());
    copy->setData(item->data());
    copy->setVisible(item->isVisible());
    copy->setEnabled(item->isEnabled());
    connect(copy, &QAction::triggered, this, [this, tag = item->data().toInt()] { PerformAction(tag); });
  }
  resultPop_->addSeparator();
  QAction* collapse = resultPop_->addAction(QStringLiteral("Collapse"), this, [this] { view_->collapseAll(); });
  collapse->setData(1);
  QAction* expand = resultPop_->addAction(QStringLiteral("Expand"), this, [this] { view_->expandAll(); });
  expand->setData(0);
}

bool TDataFinder::RunSelectData(TSelectData& dialog, const std::string& caption) {
  if (!caption.empty()) dialog.setWindowTitle(Q(caption));
  return runDialog_(dialog) == QDialog::Accepted;
}

void TDataFinder::PerformAction(int tag) {
  if (job_) return;
  const QModelIndex index = view_->currentIndex();
  const TreeRowTree::RowId row = model_.RowOf(index);
  if (row == TreeRowTree::kNoRow || tree_.Parent(row) == TreeRowTree::kNoRow) return;
  const TreeRowRecord& record = *tree_.Row(row);
  if (!record.strings || record.strings->empty()) return;
  const std::string device = record.caption;
  const std::vector<std::string> cells = *record.strings;
  const SearchColumns& columns = SearchColumnsOf(kind_);
  auto cell = [&](const std::string& caption) {
    const auto at = std::find(columns.captions.begin(), columns.captions.end(), caption);
    const auto i = static_cast<std::size_t>(at - columns.captions.begin());
    return i < cells.size() ? cells[i] : std::string();
  };
  if (kind_ == SearchKind::kFile && (tag == 2 || tag == 3)) {
    CopyOrDeleteFile(tag, device, cell("Name"));
    return;
  }
  if (kind_ == SearchKind::kFile || kind_ == SearchKind::kShare || kind_ == SearchKind::kCodec) {
    OpenResultFile(tag, device, cell("Name"));
    return;
  }
  MessageBoxService* messages = Services().messages;
  const std::string name = cell(kind_ == SearchKind::kProcess ? "Caption" : "Name");
  std::string parameter;
  const int mode = kind_ == SearchKind::kProcess ? (tag == 4 ? 2 : (tag == 1 ? 3 : 0)) : (tag == 1 ? 5 : 0);
  if (mode != 0) {
    TSelectData dialog(Services().files, mode, this);
    std::string caption;
    if (mode == 2) caption = "Start new process on " + device;
    if (mode == 3) caption = "Set priority for process on " + device;
    if (!RunSelectData(dialog, caption)) return;
    if (mode == 2) {
      parameter = S(dialog.Target().text());
      if (parameter.empty()) return;
    } else if (const SelectDataChoice* choice = dialog.SelectedChoice()) {
      parameter = mode == 3 ? std::to_string(choice->value) : choice->text;
    } else {
      return;
    }
  } else {
    const std::string confirmation =
        ActionConfirmation(kind_, tag, name, device, kind_ == SearchKind::kProcess ? cell("Process Id") : "");
    if (confirmation.empty()) return;
    if (messages && messages->Show(confirmation, "Confirm", MessageButtons::kYesCancel, MessageIcon::kQuestion) !=
                        MessageResult::kYes) {
      return;
    }
  }
  const SearchActionCall action = kind_ == SearchKind::kProcess
                                      ? ProcessMethodCall(tag, device, tag == 4 ? "" : cell("Process Id"), parameter)
                                      : ServiceMethodCall(tag, device, cell("Name"), parameter);
  if (!action.call) {
    panels_[3]->setText(Q(action.refusal));
    return;
  }
  PostMethod(*action.call, device);
}

void TDataFinder::PostMethod(const SearchMethodCall& call, const std::string& device) {
  if (job_) return;
  auto job = std::make_unique<BatchQuery>();
  job->Targets.push_back(device);
  job->Namespace = u"\\root\\cimv2";
  job->MethodArguments = call.Arguments();
  job->Operation = call.Count();
  job->QueryText = u"20";
  job->ConnectUser = Utf8ToUtf16(credentials_.userName);
  job->ConnectPassword = Utf8ToUtf16(credentials_.password);
  job_ = std::move(job);
  action_ = true;
  panels_[3]->setText(QStringLiteral("Executing... "));
  timer_.start();
  Post(TovaCore::kBatchGroup, kJobMethod, 0, reinterpret_cast<OrderValue>(job_.get()));
}

void TDataFinder::OpenResultFile(int tag, const std::string& device, const std::string& name) {
  const SharePathMap shares = SharePathMap::Local();
  const SearchOpen open = PlanSearchOpen(kind_, tag, device, name, shares);
  if (!open.refusal.empty()) {
    panels_[3]->setText(Q(open.refusal));
    return;
  }
  panels_[3]->setText(Q("Executing... " + open.file));
  panels_[3]->repaint();
  const ShellVerbResult result = RunShellVerb(Services().shell, open, shares);
  panels_[3]->setText(Q(result.text));
  if (!result.refusal.empty() && Services().messages != nullptr) {
    Services().messages->Show(result.refusal, "", MessageButtons::kOk, MessageIcon::kWarning);
  }
}

void TDataFinder::CopyOrDeleteFile(int tag, const std::string& device, const std::string& name) {
  std::string file = name;
  if (ToAdminSharePath(file, device) < 0) {
    panels_[3]->setText(Q("Error: not a drive or network path: " + name));
    return;
  }
  MessageBoxService* messages = Services().messages;
  const SharePathMap shares = SharePathMap::Local();
  SearchFileResult result;
  if (tag == 2) {
    TSelectData dialog(Services().files, 1, this);
    dialog.Source().setText(Q(file));
    if (!RunSelectData(dialog, {})) return;
    const std::string target = S(dialog.Target().text());
    if (target.empty()) return;
    result = CopySearchFile(file, shares, target);
  } else {
    if (messages &&
        messages->Show("Delete: " + file + "?", "Confirm", MessageButtons::kOkCancel, MessageIcon::kQuestion) !=
            MessageResult::kOk) {
      return;
    }
    result = DeleteSearchFile(file, shares);
  }
  if (messages) {
    messages->Show(result.text, result.ok ? "Information" : "Error", MessageButtons::kOk,
                   result.ok ? MessageIcon::kInformation : MessageIcon::kError);
  }
}

std::string TDataFinder::StatusText(int panel) const {
  return panel >= 0 && panel < 4 ? S(panels_[static_cast<std::size_t>(panel)]->text()) : std::string();
}

void TDataFinder::ShowStatusText(const std::string& text) { panels_[3]->setText(Q(text)); }

}  // namespace qv
