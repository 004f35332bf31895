#include "console/tools/qt/query_browser_window.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "common/base/fixed_text.h"
#include "common/base/oid_text.h"
#include "common/base/wmi_namespace.h"
#include "common/connectors/job_status_text.h"
#include "common/model/engine_data.h"
#include "common/presentation/html_engine.h"
#include "common/records/dynamic_data.h"
#include "console/framework/client_setup_data.h"
#include "console/editors/qt/select_form.h"
#include "console/framework/qt/plain_text_widgets.h"
#include "console/framework/qt/qt_widget_adapters.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/lists/domain_statistics.h"
#include "console/tools/qt/connect_as_dialog.h"
#include "console/tools/qt/device_filter_model.h"
#include "console/tools/qt/tool_window_parts.h"
#include "console/tools/tool_rows.h"

namespace qv {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

constexpr size_t kSecondLimit = 255;
// The widest the login panel of the WMI browser grows for a long account.
constexpr int kLoginPanelMostWidth = 240;

std::vector<std::string>& History(ClientSetupData& settings, int list) {
  switch (list) {
    case 1: return settings.wmiNamespaces;
    case 2: return settings.wmiQueries;
    case 3: return settings.snmpCommunities;
    default: return settings.snmpOids;
  }
}

QComboBox* Combo(QWidget* parent, const char* name) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setCompleter(nullptr);
  return box;
}

}  // namespace

TQueryBrowser::TQueryBrowser(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings,
                             Kind kind)
    : ToolJobWindow(entry, services, settings), kind_(std::move(kind)) {
  setObjectName(QString::fromLatin1(kind_.objectName));
  setWindowTitle(QString::fromLatin1(kind_.caption));
  PlaceCentred(*this, 660, 500);
  setMinimumSize(500, 300);
  SetEscapeCloses(true);
  auto* outer = new QVBoxLayout(this);
  auto* bar = new QMenuBar(this);
  bar_ = bar;
  outer->setMenuBar(bar);

  setup_ = new QGroupBox(QStringLiteral("Query setup"), this);
  auto* form = new QFormLayout(setup_);
  query_ = Combo(setup_, "QueryBox");
  QtChoiceList queries(*query_);
  settings.FillHistoryCombo(queries, kind_.queryDefault, kind_.queryHistory, "");
  query_->setEditText(QString::fromLatin1(kind_.queryDefault));
  run_ = new QPushButton(QString::fromLatin1(kind_.runCaption), setup_);
  run_->setObjectName(QStringLiteral("RunQuery"));
  run_->setDefault(true);
  edit_ = new QPushButton(QStringLiteral("Edit"), setup_);
  edit_->setObjectName(QString::fromLatin1(kind_.editName));
  edit_->setFlat(true);
  edit_->setCursor(Qt::PointingHandCursor);
  edit_->setStyleSheet(QStringLiteral("color: blue;"));
  edit_->setToolTip(QStringLiteral("Edit the list of stored queries"));
  auto* queryRow = new QHBoxLayout();
  queryRow->addWidget(query_, 1);
  queryRow->addWidget(edit_);
  queryRow->addWidget(run_);
  form->addRow(QString::fromLatin1(kind_.queryLabel), queryRow);
  filter_ = Combo(setup_, "SearchForPC");
  filterItems_ = &FillDeviceFilter(*filter_, DeviceNameList(settings.Model(), DeviceNameList::Order::kBytes),
                                   QStringLiteral("."));
  filter_->setCurrentIndex(0);
  form->addRow(QStringLiteral("Device filter"), filter_);
  second_ = Combo(setup_, "SecondBox");
  QtChoiceList seconds(*second_);
  settings.FillHistoryCombo(seconds, kind_.secondDefault, kind_.secondHistory, "");
  second_->setEditText(QString::fromLatin1(kind_.secondDefault));
  form->addRow(QString::fromLatin1(kind_.secondLabel), second_);
  outer->addWidget(setup_);

  list_ = std::make_unique<ToolResultList>(entry, settings, *this, "ResultList");
  list_->SetColumns(kind_.columns);
  list_->AddCollapseExpand();
  outer->addWidget(&list_->View(), 1);
  panels_ = AddStatusPanels(*outer, *this, "StatusBar", {100, 85, 0});
  if (kind_.stateInPanel0) panels_[0]->setText(QStringLiteral("Ready"));
  panels_[2]->setText(QString::fromLatin1(kind_.todoText));

  QMenu* options = bar->addMenu(QStringLiteral("Options"));
  includeOffline_ = options->addAction(QStringLiteral("Include offline devices"));
  includeOffline_->setCheckable(true);
  deviceSecurity_ = options->addAction(QStringLiteral("Use device security"));
  deviceSecurity_->setCheckable(true);
  deviceSecurity_->setChecked(true);
  connect(deviceSecurity_, &QAction::toggled, this,
          [this](bool on) { panels_[1]->setText(on ? QStringLiteral("Device security") : QString()); });
  panels_[1]->setText(QStringLiteral("Device security"));
  // The panel keeps its width when the text goes, and shows it whole in any font.
  panels_[1]->setMinimumWidth(
      std::max(panels_[1]->minimumWidth(), panels_[1]->fontMetrics().horizontalAdvance(panels_[1]->text()) + 12));
  QMenu* copy = options->addMenu(QStringLiteral("Copy"));
  options_ = options;
  lockedInTest_.push_back(options->menuAction());
  copyMenu_ = copy->menuAction();
  connect(copy->addAction(QStringLiteral("Clipboard")), &QAction::triggered, this, [this] { Copy(0); });
  connect(copy->addAction(QStringLiteral("HTML")), &QAction::triggered, this, [this] { Copy(1); });
  connect(options->addAction(QStringLiteral("Close")), &QAction::triggered, this, [this] { close(); });
  bar->addAction(StickAction());
  QMenu* help = bar->addMenu(QStringLiteral("Help"));
  QAction* helpItem = help->addAction(QStringLiteral("Help"));
  helpItem->setShortcut(Qt::Key_F1);
  connect(helpItem, &QAction::triggered, this,
          [this] { OpenHelp(kind_.helpPage); });
  connect(run_, &QPushButton::clicked, this, [this] { RunClick(); });
  connect(edit_, &QPushButton::clicked, this, [this] { EditHistoryClick(); });
}

QMenu* TQueryBrowser::AddMenu(const QString& title, bool lockedInTest) {
  auto* menu = new QMenu(title, bar_);
  bar_->insertMenu(StickAction(), menu);
  if (lockedInTest) lockedInTest_.push_back(menu->menuAction());
  return menu;
}

QAction* TQueryBrowser::AddOption(const QString& text) {
  auto* action = new QAction(text, options_);
  options_->insertAction(copyMenu_, action);
  return action;
}

void TQueryBrowser::EditHistoryClick() {
  std::vector<std::string>& history = History(Settings(), kind_.queryHistory);
  TSelectForm form(this, Settings().Model(), kind_.editMode, 0, {}, &history);
  std::string picked;
  if (form.exec() == QDialog::Accepted) {
    const QModelIndexList selected = form.Tree().selectionModel()->selectedRows();
    if (!selected.isEmpty()) picked = selected.front().data(Qt::DisplayRole).toString().toStdString();
  }
  const QString text = picked.empty() ? query_->currentText() : Q(picked);
  QtChoiceList queries(*query_);
  Settings().FillHistoryCombo(queries, text.toStdString(), kind_.queryHistory, "");
  query_->setEditText(text);
}

TQueryBrowser::~TQueryBrowser() = default;

std::string TQueryBrowser::StatusText(int panel) const {
  return panels_[static_cast<size_t>(std::clamp(panel, 0, 2))]->text().toStdString();
}

void TQueryBrowser::ShowStatusText(const std::string& text) { panels_[2]->setText(Q(text)); }

void TQueryBrowser::RunClick() {
  if (Running()) return;
  const auto refuse = [this](const char* text, QWidget* field) {
    if (Services().messages != nullptr) Services().messages->Show(text, "Error", MessageButtons::kOk, MessageIcon::kError);
    field->setFocus();
  };
  if (query_->currentText().trimmed().isEmpty()) return refuse(kind_.noQuery, query_);
  if (filter_->currentText().trimmed().isEmpty()) return refuse("Please enter one or more device names", filter_);
  if (second_->currentText().trimmed().isEmpty()) return refuse(kind_.noSecond, second_);
  auto job = std::make_unique<BatchQuery>();
  job->UseDeviceSecurity = deviceSecurity_->isChecked() ? 1 : 0;
  FillJob(*job);
  std::vector<MatchedDevice> matched;
  if (const EngineData* model = Settings().Model()) {
    MatchDevices(*model, filter_->currentText().toStdString(), &matched, includeOffline_->isChecked() ? 1 : 0,
                 nullptr, Settings().workstationName);
  }
  for (const auto& [name, device] : matched) job->Targets.push_back(name);
  rows_.Start(job->Targets, kind_.jobKind == kJobWql);
  list_->SetColumns(kind_.columns);
  rows_.Render(list_->Tree());
    list_->SpanCaptionRows();
  if (job->Targets.empty()) {
    panels_[2]->setText(QStringLiteral("Nothing to search"));
    return;
  }
  if (kind_.stateInPanel0) panels_[0]->setText(QStringLiteral("Working"));
  panels_[2]->clear();
  if (kind_.waitCaption != nullptr) run_->setText(QString::fromLatin1(kind_.waitCaption));
  run_->setEnabled(false);
  setup_->setEnabled(false);
  PostJob(std::move(job), kind_.jobKind);
}

void TQueryBrowser::PollJob(BatchQuery& job) {
  if (job.JobStatus < kJobFinished) {
    if (job.JobStatus < -9) {
      panels_[2]->setText(QStringLiteral("Unknown error in Batch Engine"));
      return;
    }
    panels_[2]->setText(Q(JobProgressText(job)));
    if (ShowResults(job)) list_->View().expandAll();
    return;
  }
  ShowResults(job);
  list_->View().expandAll();
  JobDone(job);
  EndJob();
  if (test_ != nullptr) return EndMonitorTest(MonitorTestRequest::kComplete);
  if (kind_.stateInPanel0) panels_[0]->setText(QStringLiteral("Ready"));
  run_->setText(QString::fromLatin1(kind_.runCaption));
  run_->setEnabled(true);
  setup_->setEnabled(true);
  panels_[2]->setText(Q(DoneText()));
  if (rows_.Responded() > 0) {
    Remember(History(Settings(), kind_.queryHistory), *query_, query_->currentText().toStdString());
    Remember(History(Settings(), kind_.secondHistory), *second_, SecondHistoryText());
  }
}

void TQueryBrowser::JobFailed(const BatchQuery& job) {
  if (test_ != nullptr) return EndMonitorTest(MonitorTestRequest::kAborted);
  if (kind_.stateInPanel0) panels_[0]->setText(QStringLiteral("Ready"));
  panels_[2]->setText(Q(JobStatusText(job.JobStatus)));
  run_->setText(QString::fromLatin1(kind_.runCaption));
  run_->setEnabled(true);
  setup_->setEnabled(true);
}

void TQueryBrowser::Remember(std::vector<std::string>& history, QComboBox& box, const std::string& text) {
  if (text.empty() || std::find(history.begin(), history.end(), text) != history.end()) return;
  history.push_back(text);
  if (box.findText(Q(text)) < 0) box.addItem(Q(text));
}

int32_t TQueryBrowser::HandleOwnOrder(const TovaOrderItem& order) {
  switch (order.command) {
    case 1:
      interactive_ = true;
      return 1;
    case 2: {
      if (const std::string* text = order.Payload<std::string>()) {
        const size_t bar = text->find('|');
        query_->setEditText(Q(text->substr(0, bar)));
        if (bar != std::string::npos) second_->setEditText(Q(text->substr(bar + 1, kSecondLimit)));
      }
      if (order.data > 0) {
        const int row = filterItems_->RowOf(static_cast<uint32_t>(order.data));
        if (row >= 0) filter_->setCurrentIndex(row);
      }
      interactive_ = true;
      return 1;
    }
    case MonitorTestRequest::kTestCommand:
      return StartMonitorTest(TestRequestOf(order));
    default:
      return 0;
  }
}

int32_t TQueryBrowser::StartMonitorTest(std::shared_ptr<MonitorTestRequest> request) {
  // A test always gets a fresh window: never one the user opened.
  if (request == nullptr || interactive_ || test_ != nullptr) return 0;
  test_ = std::move(request);
  testLines_.clear();
  setWindowTitle(windowTitle() + QStringLiteral(" | Monitor Test"));
  StickAction()->setEnabled(false);
  for (QAction* menu : lockedInTest_) menu->setEnabled(false);
  filter_->setEditText(test_->target.empty() ? QStringLiteral(".") : Q(test_->target));
  // The scan connects with the monitor's login, never the device's own.
  deviceSecurity_->setChecked(false);
  FillFromTest(TestConnectionOf(Settings().Model(), test_->monitor));
  AnswerTest(*Entry().record, *test_, MonitorTestRequest::kStarted);
  RunClick();
  if (!Running()) EndMonitorTest(MonitorTestRequest::kAborted);
  return 1;
}

void TQueryBrowser::EndMonitorTest(OrderValue progress) {
  if (test_ == nullptr) return;
  for (const auto& [line, state] : testLines_) test_->lines.push_back(line);
  AnswerTestAndClose(test_, progress);
}

void TQueryBrowser::closeEvent(QCloseEvent* event) {
  if (!RefusesClose()) Settings().SaveSettings(false);
  ToolJobWindow::closeEvent(event);
}

void TQueryBrowser::Copy(int which) {
  const std::vector<std::string> setup = SetupLines();
  if (which == 0) {
    std::string text = "\r" + std::string(kind_.caption) + "\r\r";
    for (const std::string& line : setup) text += line + "\r";
    CopyAsText(text + "\rResult:\r\r" + list_->AsText());
    return;
  }
  const std::string title = kind_.htmlTitle;
  CopyAsHtml("copy.html", title, [&](HTMLEngine& html) {
    html.WriteLine("<p class=\"sectionHead\">" + HtmlText(title) + "</p>", false);
    std::string lines = "<p>";
    for (const std::string& line : setup) lines += HtmlText(line) + "<br>";
    html.WriteLine(lines + "</p>", false);
    html.WriteLine("<p class=\"sectionHead\">Result</p>", false);
    html.WriteLine(list_->AsHtmlTable(), false);
  });
}

// ---- SNMP ----

WindowFactory TSNMPBrowser::Factory(ConsoleServices& services, ClientSetupData& settings) {
  return ToolWindowFactory<TSNMPBrowser>(services, settings);
}

TSNMPBrowser::TSNMPBrowser(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings)
    : TQueryBrowser(entry, services, settings,
                    {"SNMPBrowser", "SNMP Browser", HelpTopic::kSnmp, "Object ID (OID)", "", "Community", "public", 4, 3,
                     "Please enter an OID", "Please enter a Community (for instance 'public')", kJobSnmp,
                     {{"Device", 175, 0}, {"OID", 90, 0}, {"Name", 220, 0}, {"Data", 151, 0}},
                     kSelectSnmpOids, "Label4", "Run", nullptr,
                     "Enter query string in 'Object ID (OID)' and press 'Run'", "SNMP Browser", true}) {
  oidText_ = PlainLabel(this);
  oidText_->setObjectName(QStringLiteral("OIDText"));
  oidText_->setStyleSheet(QStringLiteral("color: teal;"));
  oidText_->setToolTip(QStringLiteral("Click on the text to copy the data to the clipboard"));
  if (auto* form = qobject_cast<QFormLayout*>(QueryBox().parentWidget()->layout())) form->insertRow(1, oidText_);
  oidText_->setCursor(Qt::PointingHandCursor);
  oidText_->installEventFilter(this);
  connect(&QueryBox(), &QComboBox::editTextChanged, this, [this] { SNMP_OIDChange(); });
  SNMP_OIDChange();

  QMenu* oids = AddMenu(QStringLiteral("SNMP objects (OID)"), true);
  oids->setObjectName(QStringLiteral("OID"));
  autoQuery_ = oids->addAction(QStringLiteral("Auto query"));
  autoQuery_->setObjectName(QStringLiteral("Autowalk1"));
  autoQuery_->setCheckable(true);
  autoQuery_->setChecked(true);
  QMenu* presets = oids->addMenu(QStringLiteral("OID"));
  for (size_t i = 0; i < kPresetOids.size(); ++i) {
    const QString caption = QString::fromLatin1(kPresetOids[i]);
    connect(presets->addAction(caption), &QAction::triggered, this, [this, caption] { WalkOID(caption); });
    if (i == 0) presets->addSeparator();
  }
  connect(&Results().View(), &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& index) { SNMPListDblClick(index); });
}

const std::array<const char*, 10> TSNMPBrowser::kPresetOids = {
    "System information (.1.3.6.1.2.1.1)",
    "Domain (.1.3.6.1.4.1.77.1.4)",
    "Enterprises (.1.3.6.1.4.1)",
    "Interfaces (.1.3.6.1.2.1.2)",
    "IP address table (.1.3.6.1.2.1.4.20)",
    "Memory (.1.3.6.1.2.1.25.2.2)",
    "Route (.1.3.6.1.2.1.4.21.1)",
    "Running processes (.1.3.6.1.2.1.25.4.2.1.2)",
    "Services table (.1.3.6.1.4.1.77.1.2.3.1.1)",
    "Users (.1.3.6.1.4.1.77.1.2.25.1)"};

void TSNMPBrowser::WalkOID(const QString& caption) {
  const qsizetype open = caption.indexOf(QLatin1Char('('));
  if (open < 0 || caption.size() < open + 2) return;
  QueryBox().setEditText(caption.mid(open + 1, caption.size() - open - 2));
  if (autoQuery_->isChecked()) RunClick();
}

void TSNMPBrowser::SNMPListDblClick(const QModelIndex& index) {
  const TreeRowRecord* row = Results().RowAt(index);
  if (row == nullptr || !row->strings || row->strings->size() <= 2) return;
  QueryBox().setEditText(Q((*row->strings)[1]));
  oidText_->setText(Q((*row->strings)[2]));
}

bool TSNMPBrowser::eventFilter(QObject* watched, QEvent* event) {
  // A click on the OID's symbolic form copies it.
  if (watched == oidText_ && event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton && Services().clipboard != nullptr && !oidText_->text().isEmpty()) {
      Services().clipboard->SetText(oidText_->text().toStdString());
    }
    return true;
  }
  return TQueryBrowser::eventFilter(watched, event);
}

void TSNMPBrowser::SNMP_OIDChange() {
  oidText_->setText(Q(SystemTools::NormalizeOid(QueryBox().currentText().toStdString(), true)));
}

void TSNMPBrowser::FillFromTest(const MonitorTestConnection& connection) {
  QueryBox().setEditText(Q(connection.query));
  SecondBox().setEditText(Q(connection.second));
}

void TSNMPBrowser::FillJob(BatchQuery& job) {
  SNMP_OIDChange();
  job.Namespace = Utf8ToUtf16(SecondBox().currentText().toStdString());
  job.QueryText = Utf8ToUtf16(QueryBox().currentText().toStdString());
  job.Operation = kSnmpWalk;
}

bool TSNMPBrowser::ShowResults(const BatchQuery& job) {
  if (!rows_.ShowSnmp(job, TestLinesOrNull())) return false;
  rows_.Render(Results().Tree());
  Results().SpanCaptionRows();
  return true;
}

std::vector<std::string> TSNMPBrowser::SetupLines() const {
  auto& self = const_cast<TSNMPBrowser&>(*this);
  return {"Object ID (OID): " + self.QueryBox().currentText().toStdString(),
          "Community: " + self.SecondBox().currentText().toStdString(),
          "Computer filter: " + self.SearchForPC().currentText().toStdString()};
}

// ---- WMI ----

WindowFactory TWMIBrowser::Factory(ConsoleServices& services, ClientSetupData& settings) {
  return ToolWindowFactory<TWMIBrowser>(services, settings);
}

TWMIBrowser::TWMIBrowser(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings)
    : TQueryBrowser(entry, services, settings,
                    {"WMIBrowser", "WMI Browser", HelpTopic::kWmi, "Query", "SELECT * FROM Win32_Share", "Namespace", "cimv2", 2,
                     1, "Please enter a query", "Please enter a namespace", kJobWql, {{"Computer", 175, 0}},
                     kSelectWmiQueries, "WMIEdit", "Run query", "Wait",
                     "Enter query string in 'Query' and press 'Run query'", "Browser Query", false}) {
  // Every header sorts the objects by its property, numbers by their values.
  Results().SetRowOrder(&BrowseResults::CompareRows);
  // Panel 0 names the account the query connects as.
  panel(0)->setText(Q(ConnectAsUserText(credentials_.userName)));
  connect(AddOption(QStringLiteral("Edit queries")), &QAction::triggered, this, [this] { EditHistoryClick(); });
  connect(AddOption(QStringLiteral("Connect as")), &QAction::triggered, this, [this] { ConnectAs1Click(); });
  connect(AddOption(QStringLiteral("Connection log")), &QAction::triggered, this, [this] {
    if (Services().messages != nullptr) {
      Services().messages->Show(Utf16ToUtf8(connectionLog_), "Connection log", MessageButtons::kOk,
                                MessageIcon::kInformation);
    }
  });
}

void TWMIBrowser::ConnectAs1Click() {
  TConnectAsDialog dialog(Settings().Model(), this);
  dialog.SetCredentials(credentials_);
  if (dialog.exec() != QDialog::Accepted) return;
  credentials_ = dialog.Credentials();
  panel(0)->setText(Q(ConnectAsUserText(credentials_.userName)));
  // Room for a usual account name; a longer one is cut, whole in the tooltip.
  panel(0)->setMinimumWidth(
      std::clamp(panel(0)->fontMetrics().horizontalAdvance(panel(0)->text()) + 20, 100, kLoginPanelMostWidth));
}

void TWMIBrowser::FillJob(BatchQuery& job) {
  job.ConnectUser = Utf8ToUtf16(credentials_.userName);
  job.ConnectPassword = Utf8ToUtf16(credentials_.password);
  // The batch engine puts "\\<device>" before it.
  job.Namespace = Utf8ToUtf16("\\" + WmiRootNamespace(SecondBox().currentText().toStdString()));
  job.QueryText = Utf8ToUtf16(QueryBox().currentText().toStdString());
  columnsShown_ = 0;
}

bool TWMIBrowser::ShowResults(const BatchQuery& job) {
  if (!rows_.ShowWmi(job, TestLinesOrNull(), QueryBox().currentText().toStdString())) return false;
  if (rows_.Columns().size() != columnsShown_) {
    std::vector<ListColumn> columns{{"Computer", 175, 0}};
    for (size_t i = 1; i < rows_.Columns().size(); ++i) columns.push_back({rows_.Columns()[i], 100, 0});
    Results().SetColumns(columns);
    columnsShown_ = rows_.Columns().size();
  }
  rows_.Render(Results().Tree());
  Results().SortAgain();
  Results().SpanCaptionRows();
  return true;
}

void TWMIBrowser::FillFromTest(const MonitorTestConnection& connection) {
  QueryBox().setEditText(Q(connection.query));
  SecondBox().setEditText(Q(connection.second));
  credentials_ = {connection.user, connection.password};
  panel(0)->setText(Q(ConnectAsUserText(credentials_.userName)));
}

void TWMIBrowser::JobDone(const BatchQuery& job) { connectionLog_ = job.ConnectionLog; }

std::string TWMIBrowser::DoneText() const {
  std::string text = rows_.SummaryText();
  // A property the query asked for that the provider does not have gets no
  // column: say which, rather than leave the user looking for it.
  const std::vector<std::string> missing =
      rows_.MissingColumns(const_cast<TWMIBrowser&>(*this).QueryBox().currentText().toStdString());
  if (missing.empty()) return text;
  if (!text.empty() && text.back() != ' ') text += ". ";
  text += "Not returned by any object: ";
  for (size_t i = 0; i < missing.size(); ++i) text += (i == 0 ? "" : ", ") + missing[i];
  return text;
}

std::string TWMIBrowser::SecondHistoryText() const {
  return const_cast<TWMIBrowser&>(*this).SecondBox().currentText().toStdString();
}

std::vector<std::string> TWMIBrowser::SetupLines() const {
  auto& self = const_cast<TWMIBrowser&>(*this);
  return {"Query: " + self.QueryBox().currentText().toStdString(),
          "Namespace: " + self.SecondBox().currentText().toStdString(),
          "Connect as: " + ConnectAsUserText(credentials_.userName),
          "Computer filter: " + self.SearchForPC().currentText().toStdString()};
}

}  // namespace qv
