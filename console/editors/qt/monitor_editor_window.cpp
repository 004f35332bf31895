#include "console/editors/qt/monitor_editor_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <QListView>
#include <QStringListModel>
#include <QTimer>

#include "common/base/oid_text.h"
#include "common/records/event_object.h"
#include "console/editors/key_value_file.h"
#include "console/editors/monitor_file.h"
#include "console/editors/monitor_test_run.h"
#include "common/model/engine_data.h"
#include "console/editors/qt/page_state_binding.h"
#include "console/editors/qt/select_form.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/qt/drop_down_list.h"
#include "console/framework/qt/plain_text_widgets.h"
#include "console/framework/qt/qt_widget_adapters.h"
#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/lists/qt/list_view_binding.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {

namespace {

// An editable box over the texts used before (namespaces, OIDs, queries):
// the history is offered in a pop-up as the user types, to be chosen from;
// it is never written into the text, so what was typed (".1.3.6.1.2.1.1")
// is what is saved, not a longer entry it begins (".1.3.6.1.2.1.1.5.0").
QComboBox* HistoryBox(QWidget* parent, const char* name) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->completer()->setCompletionMode(QCompleter::PopupCompletion);
  return box;
}

const EditorFrameLook& MonitorLook();

// The range page's check box beside "Exceptions".
constexpr const char* kExceptionsCaption = "Skip the addresses checked under Exceptions";

}  // namespace

// The console as the editor sees it, with the test runners' order.
class TMonitorEditor::Host : public EditorFrameHost {
 public:
  using EditorFrameHost::EditorFrameHost;
  void PostTest(std::int32_t group, std::shared_ptr<MonitorTestRequest> request) override {
    const auto data = reinterpret_cast<OrderValue>(request.get());
    const auto extra = reinterpret_cast<OrderValue>(&request->monitor);
    window_.Post(group, MonitorTestRequest::kTestCommand, data, extra, std::move(request));
  }
};

WindowFactory TMonitorEditor::Factory(ConsoleServices& services, ClientSetupData& settings) {
  return [&services, &settings](TovaActiveEditor& entry) -> TovaWindow* {
    return new TMonitorEditor(entry, services, settings);
  };
}

namespace {

const EditorFrameLook& MonitorLook() {
  static const EditorFrameLook look{.objectName = "MonitorEditor",
                                                 .caption = "Monitor Wizard",
                                                 .width = 700,
                                                 .height = 530,
                                                 .minimumWidth = 660,
                                                 .minimumHeight = 530,
                                                 .headline = "Monitor wizard",
                                                 .barName = "MonitorBar",
                                                 .recordsPanel = "monitors",
                                                 .templatesHeading = "Create a new monitor based upon:",
                                                 .helpTopic = HelpTopic::kMonitor,
                                                 .listBoxTitle = nullptr,
                                                 .detailsName = "MonitorDetails",
                                                 .copyBeforeEdit = true,
                                                 .targetBoxName = "MonTarget",
                                                 .targetBoxTitle = "Monitor target selection ",
                                                 .targetViewName = "MonitorSelect",
                                                 .targetHeader = "Targets",
                                                 .targetListKind = kTargetTreeKind};
  return look;
}

}  // namespace

TMonitorEditor::TMonitorEditor(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings)
    : EditorWindowFrame(entry, services, settings, MonitorLook()) {
  auto host = std::make_unique<Host>(*this, settings_, listSettings_);
  auto editor = std::make_unique<MonitorEditor>(*host);
  editor_ = editor.get();
  BuildFrame(std::move(host), std::move(editor));
  LimitPageTexts(*this, MonitorPageTexts());
}

TMonitorEditor::~TMonitorEditor() {
  // The port form first: its list view sits in this window's ports box.
  delete portForm_;
  portForm_ = nullptr;
}

std::vector<QWidget*> TMonitorEditor::BuildWizardPages() {
  return {BuildNamePage(), BuildPortPage(), BuildQueryPage(), BuildDiskMemoryPage(), BuildUserPage(), BuildEventPage()};
}

void TMonitorEditor::AddLeadingOptions(QMenu& options) {
  optionsMenu_ = &options;
  offlineAction_ = options.addAction(QStringLiteral("&Include offline devices in Test list"));
  offlineAction_->setCheckable(true);
  connect(offlineAction_, &QAction::toggled, this, [this](bool on) { editor_->includeOfflineInTest = on; });
}

void TMonitorEditor::AddImportItems(QMenu& import) {
  importActions_.push_back(import.addAction(QStringLiteral("Import"), this, [this] { ImportClick(false); }));
  importActions_.push_back(
      import.addAction(QStringLiteral("Import as template"), this, [this] { ImportClick(true); }));
}

void TMonitorEditor::AddToDetails(QVBoxLayout& box) {
  QWidget* detailsBox = &DetailsBox();
  testButton_ = new QPushButton(QStringLiteral("Test"), detailsBox);
  testButton_->setObjectName(QStringLiteral("TestMonitor"));
  testButton_->hide();
  connect(testButton_, &QPushButton::clicked, this, [this] { TestClick(0); });
  testTargetsButton_ = new QPushButton(QStringLiteral("\u25BE"), detailsBox);
  testTargetsButton_->setObjectName(QStringLiteral("TestTargets"));
  testTargetsButton_->setMaximumWidth(24);
  testTargetsButton_->hide();
  connect(testTargetsButton_, &QPushButton::clicked, this, [this] { ShowTestTargets(); });
  auto* testRow = new QHBoxLayout;
  testRow->addStretch(1);
  testRow->addWidget(testButton_);
  testRow->addWidget(testTargetsButton_);
  testRow->setSpacing(0);
  box.addLayout(testRow);
  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, [this] { CheckTest(); });
  timer->start(1000);
}

QWidget* TMonitorEditor::BuildNamePage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("Name"));
  auto* layout = new QVBoxLayout(page);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Name"), Edit(page, "Name_Name", 31));
  layout->addLayout(form);
  std::vector<std::string> types;
  for (int i = 0; i < kMonitorTypeItems; ++i) types.emplace_back(MonitorTypeText(i));
  QGroupBox* type = RadioGroup(page, "MonitorType", "Monitor type", types);
  layout->addWidget(type);
  connect(type->findChild<QButtonGroup*>(), &QButtonGroup::idClicked, this, [this](int item) {
    const int kind = MonitorTypeKind(item);
    loginRow_->setVisible(kind == kMonitorKindSnmp || kind == kMonitorKindWmi);
  });
  loginRow_ = new QWidget(page);
  auto* login = new QHBoxLayout(loginRow_);
  login->addWidget(new QLabel(QStringLiteral("Connect as"), loginRow_));
  auto* logins = new QComboBox(loginRow_);
  logins->setObjectName(QStringLiteral("SecLogin"));
  login->addWidget(logins, 1);
  layout->addWidget(loginRow_);
  layout->addWidget(FlagCheck(page, "Name_Pause", "Pause", FlagLook::kPause));
  layout->addWidget(FlagCheck(page, "Name_Template", "Template monitor", FlagLook::kTemplate));
  revisionLabel_ = PlainLabel(page);
  revisionLabel_->setObjectName(QStringLiteral("MonitorRevision"));
  revisionLabel_->setStyleSheet(QStringLiteral("color: grey"));
  layout->addWidget(revisionLabel_);
  layout->addStretch(1);
  return page;
}

QWidget* TMonitorEditor::BuildPortPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("PortScan"));
  auto* layout = new QHBoxLayout(page);
  portsBox_ = new QGroupBox(QStringLiteral("Ports"), page);
  portsBox_->setObjectName(QStringLiteral("PortsBox"));
  new QVBoxLayout(portsBox_);
  layout->addWidget(portsBox_, 1);
  rangeBox_ = new QGroupBox(QStringLiteral("IP range"), page);
  rangeBox_->setObjectName(QStringLiteral("RangeBox"));
  auto* range = new QVBoxLayout(rangeBox_);
  auto* fields = new QFormLayout;
  QLineEdit* from = Edit(rangeBox_, "Port_IPFrom", 15);
  QLineEdit* to = Edit(rangeBox_, "Port_IPTo", 15);
  fields->addRow(QStringLiteral("From"), from);
  fields->addRow(QStringLiteral("To"), to);
  range->addLayout(fields);
  auto* limit = new QLabel(QStringLiteral("Maximum allowed range is 127 addresses"), rangeBox_);
  limit->setObjectName(QStringLiteral("RangeLimit"));
  limit->setStyleSheet(QStringLiteral("color: red"));
  range->addWidget(limit);
  auto* exceptions = new QGroupBox(QStringLiteral("Exceptions"), rangeBox_);
  auto* exLayout = new QVBoxLayout(exceptions);
  // Checked: the addresses checked under "Exceptions" are not monitored.
  QCheckBox* enable = Check(rangeBox_, "Port_EnableEx", kExceptionsCaption);
  range->addWidget(enable);
  rangeList_ = new QListWidget(exceptions);
  rangeList_->setObjectName(QStringLiteral("Port_Ex"));
  exLayout->addWidget(rangeList_);
  range->addWidget(exceptions, 1);
  layout->addWidget(rangeBox_);
  const auto rangeChanged = [this] {
    if (loading_) return;
    StorePage();
    editor_->RangeChanged();
    LoadPage();
  };
  connect(from, &QLineEdit::editingFinished, this, rangeChanged);
  connect(to, &QLineEdit::editingFinished, this, rangeChanged);
  connect(enable, &QCheckBox::toggled, this, [this, exceptions](bool on) {
    exceptions->setEnabled(on);
    rangeList_->setEnabled(on);
  });
  return page;
}

QWidget* TMonitorEditor::BuildQueryPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("WMI_SNMP"));
  auto* layout = new QFormLayout(page);
  nameSpaceLabel_ = new QLabel(QStringLiteral("Namespace"), page);
  auto* nameSpace = HistoryBox(page, "NameSpace");
  auto* browse = new QPushButton(QStringLiteral("Browse"), page);
  browse->setObjectName(QStringLiteral("LaunchBrowser"));
  auto* first = new QHBoxLayout;
  first->addWidget(nameSpace, 1);
  first->addWidget(browse);
  layout->addRow(nameSpaceLabel_, first);
  oidLabel_ = PlainLabel(page);
  oidLabel_->setObjectName(QStringLiteral("OidLabel"));
  oidLabel_->setStyleSheet(QStringLiteral("color: teal"));
  queryRow_ = new QWidget(page);
  auto* queryLayout = new QVBoxLayout(queryRow_);
  queryLayout->setContentsMargins(0, 0, 0, 0);
  auto* query = HistoryBox(queryRow_, "QueryString");
  queryLayout->addWidget(query);
  queryLayout->addWidget(new QLabel(QStringLiteral("Format: SELECT [description,] value FROM namespace [WHERE condition]"),
                                    queryRow_));
  queryLayout->addWidget(Check(queryRow_, "WMI_Capable", "Only run on WMI capable devices"));
  layout->addRow(QStringLiteral("Query"), queryRow_);
  layout->addRow(QString(), oidLabel_);
  auto* kinds = new QComboBox(page);
  kinds->setObjectName(QStringLiteral("WMI_Data"));
  for (const auto& [text, code] : ValueKindChoices()) kinds->addItem(QString::fromStdString(text), code);
  layout->addRow(QStringLiteral("Value is a ..."), kinds);
  auto* compare = new QComboBox(page);
  compare->setObjectName(QStringLiteral("WMI_Warn"));
  for (const auto& [text, code] : ComparisonChoices()) compare->addItem(QString::fromStdString(text), code);
  layout->addRow(QStringLiteral("Warn if 'value' is ..."), compare);
  auto* value = new QWidget(page);
  auto* valueLayout = new QHBoxLayout(value);
  valueLayout->setContentsMargins(0, 0, 0, 0);
  QLineEdit* edit = Edit(value, "C_Edit", 255);
  auto* yes = new QRadioButton(QStringLiteral("True"), value);
  yes->setObjectName(QStringLiteral("C_True"));
  auto* no = new QRadioButton(QStringLiteral("False"), value);
  no->setObjectName(QStringLiteral("C_False"));
  auto* date = new QDateEdit(value);
  date->setObjectName(QStringLiteral("C_Date"));
  auto* warning = new QLabel(value);
  warning->setObjectName(QStringLiteral("C_Warning"));
  for (QWidget* w : std::initializer_list<QWidget*>{edit, yes, no, date, warning}) valueLayout->addWidget(w);
  layout->addRow(QStringLiteral("Compare with"), value);
  const auto changeCompare = [kinds, edit, yes, no, date, warning] {
    const int code = kinds->currentData().toInt();
    edit->setVisible(code == kValueKindString || code == kValueKindNumber);
    yes->setVisible(code == kValueKindBoolean);
    no->setVisible(code == kValueKindBoolean);
    date->setVisible(code == kValueKindDate);
    warning->setText(code == 0 ? QStringLiteral("Please select a data type") : QString());
  };
  connect(kinds, &QComboBox::currentIndexChanged, this, changeCompare);
  changeCompare();
  connect(nameSpace, &QComboBox::currentTextChanged, this, [this](const QString& text) {
    if (editor_->Kind() == kMonitorKindSnmp) {
      oidLabel_->setText(QString::fromStdString(SystemTools::NormalizeOid(text.toStdString(), true)));
    }
  });
  connect(browse, &QPushButton::clicked, this, [this] {
    StorePage();
    editor_->Browse();
  });
  return page;
}

QWidget* TMonitorEditor::BuildDiskMemoryPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("DiskMemory"));
  auto* layout = new QVBoxLayout(page);
  auto* options = new QGroupBox(QStringLiteral("Options"), page);
  auto* optionLayout = new QVBoxLayout(options);
  QCheckBox* disk = Check(options, "Warning_Disk", "Monitor disk usage");
  QCheckBox* memory = Check(options, "Warning_Mem", "Monitor memory usage");
  optionLayout->addWidget(disk);
  optionLayout->addWidget(memory);
  optionLayout->addWidget(Check(options, "AuditOnly", "Only monitor upon audit (minimum device impact)"));
  optionLayout->addWidget(Check(options, "DM_WMICapable", "Only run on WMI capable devices"));
  layout->addWidget(options);
  const auto usage = [&](const char* caption, const char* suffix, const char* unit, QCheckBox* master) {
    auto* box = new QGroupBox(QString::fromUtf8(caption), page);
    auto* form = new QFormLayout(box);
    const std::string s(suffix);
    QCheckBox* absolute = Check(box, ("Abs_" + s).c_str(), "Monitor absolute values");
    QSpinBox* lowAbs = Spin(box, ("LowAbs_" + s).c_str(), 1, 32768);
    QSpinBox* highAbs = Spin(box, ("HighAbs_" + s).c_str(), 1, 32768);
    highAbs->setStyleSheet(QStringLiteral("color: red"));
    QCheckBox* relative = Check(box, ("Rel_" + s).c_str(), "Monitor relative values");
    QSpinBox* lowRel = Spin(box, ("LowRel_" + s).c_str(), 1, 100);
    QSpinBox* highRel = Spin(box, ("HighRel_" + s).c_str(), 1, 100);
    highRel->setStyleSheet(QStringLiteral("color: red"));
    form->addRow(absolute);
    form->addRow(QStringLiteral("Notify when there is (%1 left)").arg(unit), lowAbs);
    form->addRow(QStringLiteral("Warn when there is (%1 left)").arg(unit), highAbs);
    form->addRow(relative);
    form->addRow(QStringLiteral("Notify when there is (% left)"), lowRel);
    form->addRow(QStringLiteral("Warn when there is (% left)"), highRel);
    if (s == "Disk") form->addRow(Check(box, "Partitions_Disk", "Monitor individual disk partitions"));
    const auto enable = [box, master, absolute, relative, lowAbs, highAbs, lowRel, highRel] {
      QtControlContainer container(*box);
      EnableChildControls(container, master->isChecked());
      for (QWidget* w : {static_cast<QWidget*>(lowAbs), static_cast<QWidget*>(highAbs)}) {
        w->setEnabled(master->isChecked() && absolute->isChecked());
      }
      for (QWidget* w : {static_cast<QWidget*>(lowRel), static_cast<QWidget*>(highRel)}) {
        w->setEnabled(master->isChecked() && relative->isChecked());
      }
    };
    for (QCheckBox* c : {master, absolute, relative}) connect(c, &QCheckBox::toggled, box, enable);
    enable();
    layout->addWidget(box);
  };
  usage("Disk usage", "Disk", "GB", disk);
  usage("Memory usage", "Mem", "MB", memory);
  return page;
}

QWidget* TMonitorEditor::BuildUserPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("User"));
  auto* layout = new QVBoxLayout(page);
  QGroupBox* mode = RadioGroup(page, "UserMode", "Monitor mode", UserModeTexts());
  QSpinBox* loginMax = Spin(mode, "LoginMax", 1, 16384);
  mode->layout()->addWidget(new QLabel(QStringLiteral("Number of allowed simultaneous logins:"), mode));
  mode->layout()->addWidget(loginMax);
  connect(mode->findChild<QButtonGroup*>(), &QButtonGroup::idToggled, this,
          [loginMax](int id, bool on) {
            if (id == kUserModeDefinedItem) loginMax->setEnabled(on);
          });
  layout->addWidget(mode);
  auto* notify = new QGroupBox(QStringLiteral("User notification"), page);
  auto* notifyLayout = new QVBoxLayout(notify);
  QCheckBox* warn = Check(notify, "WarnUser", "Warn users, that the number of allowed simultaneous logins is exceeded");
  auto* message = new QPlainTextEdit(notify);
  message->setObjectName(QStringLiteral("UserWarning"));
  notifyLayout->addWidget(warn);
  notifyLayout->addWidget(message);
  notifyLayout->addWidget(Check(notify, "NotifyMessage", "Notify by 'Send message'"));
  notifyLayout->addWidget(Check(notify, "NotifyMail", "Notify by mail"));
  connect(warn, &QCheckBox::toggled, message, &QWidget::setEnabled);
  layout->addWidget(notify);
  return page;
}

QWidget* TMonitorEditor::BuildEventPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("Event"));
  auto* layout = new QVBoxLayout(page);
  auto* details = new QGroupBox(QStringLiteral("Event details"), page);
  auto* form = new QFormLayout(details);
  QSpinBox* severity = Spin(details, "SeverityLevel", 1, 99);
  severity->setToolTip(QStringLiteral("Select a value between 1 and 99. 1 is lowest severity and 99 is highest."));
  form->addRow(QStringLiteral("Event severity:"), severity);
  form->addRow(Check(details, "SeverityIncrease", "Increase the severity after each consecutive failure."));
  form->addRow(QStringLiteral("Consecutive failures before a response can be triggered:"),
               Spin(details, "Name_Failure", 0, 255));
  form->addRow(Check(details, "EventOffline", "Create an event if the target is offline"));
  form->addRow(Check(details, "EventCleared", "Notify, when the event is cleared"));
  form->addRow(Check(details, "EventLog", "Write event information to the event log"));
  QCheckBox* logging = Check(details, "ValueLogging", "Enable value logging");
  logging->hide();
  form->addRow(logging);
  layout->addWidget(details);
  auto* triggers = new QGroupBox(QStringLiteral("Response triggers"), page);
  auto* triggerLayout = new QVBoxLayout(triggers);
  triggerLayout->addWidget(Check(triggers, "AllowProcess", "Allow this monitor to trigger process responses"));
  triggerLayout->addWidget(Check(triggers, "AllowMail", "Allow this monitor to trigger email responses"));
  layout->addWidget(triggers);
  layout->addStretch(1);
  return page;
}

// ---- state and widgets ----

void TMonitorEditor::LoadPage() {
  loading_ = true;
  PageState& state = editor_->State();
  QWidget* page = pages_->currentWidget();
  LoadPageState(*page, state);
  if (auto* no = page->findChild<QRadioButton*>("C_False"); no != nullptr && state.Has("C_True") && !state.Bool("C_True")) {
    no->setChecked(true);
  }
  const auto fillCombo = [page](const char* name, const VectorChoiceList& list, const std::string& text) {
    auto* combo = page->findChild<QComboBox*>(name);
    if (combo == nullptr) return;
    combo->clear();
    for (int i = 0; i < list.Count(); ++i) combo->addItem(QString::fromStdString(list.TextAt(i)), QVariant::fromValue(list.ValueAt(i)));
    if (combo->isEditable()) {
      combo->setCurrentText(QString::fromStdString(text));
    } else {
      combo->setCurrentIndex(list.SelectedIndex());
    }
  };
  switch (editor_->Page()) {
    case MonitorPage::kName: {
      fillCombo("SecLogin", editor_->Logins(), "");
      const int kind = editor_->Kind();
      loginRow_->setVisible(kind == kMonitorKindSnmp || kind == kMonitorKindWmi);
      const MonitorObject& image = editor_->Image();
      const bool saved = image.Image().revision > 0;
      page->findChild<QGroupBox*>("MonitorType")->setEnabled(!saved);
      revisionLabel_->setText(saved ? QStringLiteral("Revision %1. Created: %2. Modified: %3")
                                          .arg(image.Image().revision)
                                          .arg(QString::fromStdString(image.Image().created.DateTimeText()))
                                          .arg(QString::fromStdString(image.Image().modified.DateTimeText()))
                                    : QString());
      auto* templateBox = page->findChild<QCheckBox*>("Name_Template");
      templateBox->setVisible(!saved || image.HasOption(kMonitorTemplate));
      templateBox->setEnabled(!saved);
      break;
    }
    case MonitorPage::kPortScan: {
      const bool range = editor_->Kind() == kMonitorKindIpRange;
      rangeBox_->setVisible(range);
      if (portForm_ == nullptr) {
        portForm_ = new TSelectForm(this, editor_->Ports());
        portForm_->HideButtons();
        portsBox_->layout()->addWidget(&portForm_->Tree());
        portsBox_->layout()->addWidget(&portForm_->OptionBox());
      }
      portForm_->Refresh();
      rangeList_->clear();
      for (const RangeEntry& entry : editor_->Range()) {
        auto* item = new QListWidgetItem(QString::fromStdString(AddressText(entry.address)), rangeList_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(entry.excluded ? Qt::Checked : Qt::Unchecked);
      }
      const bool enabled = editor_->State().Bool("Port_EnableEx");
      rangeList_->setEnabled(enabled);
      std::uint32_t first = 0;
      std::uint32_t last = 0;
      ParseAddress(editor_->State().Text("Port_IPFrom"), first);
      ParseAddress(editor_->State().Text("Port_IPTo"), last);
      page->findChild<QLabel*>("RangeLimit")->setVisible(RangeTooLarge(first, last));
      break;
    }
    case MonitorPage::kQuery: {
      const bool snmp = editor_->Kind() == kMonitorKindSnmp;
      nameSpaceLabel_->setText(snmp ? QStringLiteral("Object ID (OID)") : QStringLiteral("Namespace"));
      queryRow_->setVisible(!snmp);
      oidLabel_->setVisible(snmp);
      fillCombo("NameSpace", editor_->Namespaces(), editor_->State().Text("NameSpace"));
      fillCombo("QueryString", editor_->Queries(), editor_->State().Text("QueryString"));
      break;
    }
    case MonitorPage::kTargets:
      targetView_->setEnabled(editor_->TargetsEnabled());
      targetView_->expandAll();
      break;
    case MonitorPage::kUser: {
      // The page's two rules hold from the load on, not only after a click:
      // the maximum for "Use defined maximum" alone, the message for the
      // warning alone.
      const auto* mode = page->findChild<QGroupBox*>("UserMode");
      const QButtonGroup* buttons = mode != nullptr ? mode->findChild<QButtonGroup*>() : nullptr;
      if (auto* loginMax = page->findChild<QSpinBox*>("LoginMax")) {
        loginMax->setEnabled(buttons != nullptr && buttons->checkedId() == kUserModeDefinedItem);
      }
      const auto* warn = page->findChild<QCheckBox*>("WarnUser");
      if (auto* message = page->findChild<QPlainTextEdit*>("UserWarning")) {
        message->setEnabled(warn != nullptr && warn->isChecked());
      }
      break;
    }
    default:
      break;
  }
  loading_ = false;
}

void TMonitorEditor::StorePage() {
  if (loading_) return;
  PageState& state = editor_->State();
  QWidget* page = pages_->currentWidget();
  if (page == nullptr || editor_->Page() == MonitorPage::kOverview) return;
  StorePageState(*page, state, {"C_False"});
  if (editor_->Page() == MonitorPage::kPortScan) {
    std::vector<RangeEntry>& range = editor_->Range();
    for (int i = 0; i < rangeList_->count() && i < static_cast<int>(range.size()); ++i) {
      range[static_cast<std::size_t>(i)].excluded = rangeList_->item(i)->checkState() == Qt::Checked;
    }
  }
}

void TMonitorEditor::SyncExtra() {
  const bool testing = editor_->TestRun().Running();
  optionsMenu_->setEnabled(!testing);
  deviceList_->setEnabled(!testing);
}

void TMonitorEditor::SyncOverviewExtra() {
  testButton_->setVisible(editor_->TestVisible());
  testTargetsButton_->setVisible(editor_->TestVisible());
}

bool TMonitorEditor::KeepDetails() const { return editor_->TestRun().Running(); }

// ---- closing ----

void TMonitorEditor::closeEvent(QCloseEvent* event) {
  if (editor_->TestRun().Running()) {
    event->ignore();
    Services().messages->Show("A test is currently running. The editor cannot close before the test is completed.",
                              "Monitor Wizard", MessageButtons::kOk, MessageIcon::kInformation);
    return;
  }
  EditorWindowFrame::closeEvent(event);
}

// ---- monitor files ----

void TMonitorEditor::ExportClick() {
  MonitorObject* monitor = editor_->RowMonitor(editor_->SelectedRow());
  if (editor_->Page() != MonitorPage::kOverview || monitor == nullptr || Services().files == nullptr) return;
  const std::optional<std::string> chosen =
      AskSaveFile("Export Quorvantis Monitor", std::string(kMonitorFileFilter), monitor->GetName() + ".ymf");
  if (!chosen) return;
  std::vector<std::string> lines;
  WriteMonitorFile(lines, *monitor);
  WriteExportFile(*chosen, kMonitorFileExtension, lines);
}

void TMonitorEditor::ImportClick(bool asTemplate) {
  if (!editor_->ImportEnabled() || Services().files == nullptr) return;
  const std::function<std::string()> mayStillSend = EditorHost().BeforeQuestion();
  const std::optional<std::string> chosen = AskOpenFile("Import Quorvantis Monitor File", std::string(kMonitorFileFilter));
  if (!chosen) return;
  // The import sends the record: the console may have mounted again, or the
  // window closed, while the file dialog was open.
  if (const std::string refusal = mayStillSend(); !refusal.empty()) {
    ShowStatusText(refusal);
    return;
  }
  ReadMonitorFile(EditorHost(), *chosen, asTemplate, false);
  editor_->ShowOverview();
  Sync();
}

// ---- test run ----

void TMonitorEditor::TestClick(std::uint32_t deviceId) {
  if (testPopup_ != nullptr) testPopup_->hide();
  if (!editor_->RunTest(deviceId)) return;
  SetRefuseClose(true);
  ShowTestState();
}

void TMonitorEditor::ShowTestTargets() {
  if (settings_.Model() == nullptr) return;
  if (testPopup_ == nullptr) {
    auto* list = new DropDownList(this);
    list->setObjectName(QStringLiteral("TestTargetList"));
    list->setModel(new QStringListModel(list));
    // A click or Enter on a device tests that device.
    connect(list, &DropDownList::chosen, this, [this](int row) {
      if (row >= 0 && static_cast<std::size_t>(row) < testIds_.size()) TestClick(testIds_[static_cast<std::size_t>(row)]);
    });
    testPopup_ = list;
  }
  auto* view = static_cast<DropDownList*>(testPopup_);
  const std::vector<TestTarget> targets = TestTargetList(*settings_.Model(), editor_->includeOfflineInTest);
  QStringList names;
  names.reserve(static_cast<qsizetype>(targets.size()));
  for (const TestTarget& target : targets) names.push_back(QString::fromStdString(target.name));
  auto* model = static_cast<QStringListModel*>(view->model());
  model->setStringList(names);
  testIds_.clear();
  testIds_.reserve(targets.size());
  for (const TestTarget& target : targets) testIds_.push_back(target.id);
  view->DropFrom(*testTargetsButton_, QSize(std::max(200, testTargetsButton_->width() * 8), 300));
}

void TMonitorEditor::CheckTest() {
  if (!editor_->TestRun().CheckReleased()) return;
  SetRefuseClose(false);
  ShowTestState();
}

void TMonitorEditor::OnStatusTextOrder(const TovaOrderItem& order) {
  MonitorTestRun& run = editor_->TestRun();
  if (!run.IsMine(order)) return;
  auto event = std::static_pointer_cast<EventObject>(order.payload);
  if (order.extra == 0 && event == nullptr) return;  // the runner's start
  run.Progress(order.extra, std::move(event));
  if (!run.Running()) SetRefuseClose(false);
  ShowTestState();
}

void TMonitorEditor::ShowTestState() {
  const MonitorTestRun& run = editor_->TestRun();
  Sync();
  panels_[3]->setText(QString::fromStdString(run.StatusPanel3()));
  if (!run.Running() && run.HasResult() && run.StatusPanel3() == "Test complete") {
    QtRichTextSink sink(*details_);
    run.WriteResult(sink);
  }
}

}  // namespace qv
