#include "console/editors/qt/response_editor_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "common/model/engine_data.h"
#include "console/editors/key_value_file.h"
#include "console/editors/qt/page_state_binding.h"
#include "console/editors/response_file.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/qt/qt_widget_adapters.h"
#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/lists/qt/list_view_binding.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {

namespace {

constexpr int kWidth = 700;
constexpr int kHeight = 550;
constexpr int kMinimumWidth = 660;
constexpr int kMinimumHeight = 545;
constexpr int kGroupListKind = 5;
constexpr const char* kCaption = "Response Wizard";


}  // namespace

class TResponseEditor::Host : public MonitorEditorHost {
 public:
  Host(TResponseEditor& window, ClientSetupData& settings, ClientListSettings& lists)
      : window_(window), settings_(settings), lists_(lists) {}
  EngineData* Model() override { return settings_.Model(); }
  bool IsChangeDenied() const override { return settings_.IsChangeDenied(); }
  int Commit(const std::string& kind, const void* data, int length) override {
    return settings_.Commit(kind, data, length);
  }
  void MonitorsChanged() override { settings_.refreshMonitors = true; }
  void SetBusy(bool on) override { window_.SetBusy(on); }
  void Post(int group, int command, const std::string& payload) override {
    auto text = std::make_shared<std::string>(payload);
    window_.Post(group, command, 0, reinterpret_cast<OrderValue>(text->c_str()), text);
  }
  MessageBoxService& Messages() override { return *window_.Services().messages; }
  DateTime Now() const override {
    return window_.Services().clock != nullptr ? window_.Services().clock->Now() : DateTime::Now();
  }
  void FillHistory(ChoiceList& box, const std::string& selected, int list) override {
    settings_.FillHistoryCombo(box, selected, list, "");
  }
  ListSettings* Lists() override { return &lists_; }

 private:
  TResponseEditor& window_;
  ClientSetupData& settings_;
  ClientListSettings& lists_;
};

class TResponseEditor::TargetModel : public RowTreeModel {
 public:
  TargetModel(ResponseEditor& editor, TResponseEditor& window)
      : RowTreeModel(editor.TargetTree()), editor_(editor), window_(window) {}
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    const RowId row = RowOf(index);
    if (role != Qt::CheckStateRole || row == TreeRowTree::kNoRow) return false;
    editor_.TargetClicked(row, static_cast<Qt::CheckState>(value.toInt()) == Qt::Checked);
    window_.Sync();
    return true;
  }

 private:
  ResponseEditor& editor_;
  TResponseEditor& window_;
};

WindowFactory TResponseEditor::Factory(ConsoleServices& services, ClientSetupData& settings) {
  return [&services, &settings](TovaActiveEditor& entry) -> TovaWindow* {
    return new TResponseEditor(entry, services, settings);
  };
}

TResponseEditor::TResponseEditor(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings)
    : TovaWindowBase(entry, services), settings_(settings), listSettings_(settings) {
  setObjectName(QStringLiteral("ResponseEditor"));
  setWindowTitle(QString::fromUtf8(kCaption));
  resize(kWidth, kHeight);
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  SetEscapeCloses(true);
  host_ = std::make_unique<Host>(*this, settings_, listSettings_);
  editor_ = std::make_unique<ResponseEditor>(*host_);
  handler_ = std::make_unique<VListViewHandler>(entry.record, &listSettings_);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 0, 4, 0);
  outer->setMenuBar(new QMenuBar(this));
  headline_ = new QLabel(QStringLiteral("Response wizard. Overview"), this);
  headline_->setObjectName(QStringLiteral("WizardHeadline"));
  QFont headlineFont(QStringLiteral("Arial"));
  headlineFont.setPixelSize(16);
  headline_->setFont(headlineFont);
  headline_->setStyleSheet(QStringLiteral("color: blue"));
  outer->addWidget(headline_);

  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("JvPageControl1"));
  for (QWidget* page : {BuildOverview(), BuildNamePage(), BuildTriggerPage(), BuildEmailPage(), BuildProcessPage(),
                        BuildTargetPage()}) {
    pages_->addWidget(page);
  }
  outer->addWidget(pages_, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  prevButton_ = new QPushButton(QStringLiteral("Previous"), this);
  prevButton_->setObjectName(QStringLiteral("DoPrev"));
  nextButton_ = new QPushButton(QStringLiteral("Next"), this);
  nextButton_->setObjectName(QStringLiteral("ShowNext"));
  nextButton_->setDefault(true);
  cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancelButton_->setObjectName(QStringLiteral("DoCancel"));
  for (QPushButton* b : {prevButton_, nextButton_, cancelButton_}) buttons->addWidget(b);
  outer->addLayout(buttons);
  connect(prevButton_, &QPushButton::clicked, this, [this] { PreviousClick(); });
  connect(nextButton_, &QPushButton::clicked, this, [this] { NextClick(); });
  connect(cancelButton_, &QPushButton::clicked, this, [this] { CancelClick(); });

  auto* bar = new QHBoxLayout;
  bar->setObjectName(QStringLiteral("ResponseBar"));
  const int widths[] = {80, 80, 80, 50};
  for (int i = 0; i < 4; ++i) {
    panels_[i] = new QLabel(this);
    panels_[i]->setObjectName(QStringLiteral("ResponseBarPanel%1").arg(i));
    panels_[i]->setMinimumWidth(widths[i]);
    bar->addWidget(panels_[i], i == 3 ? 1 : 0);
  }
  outer->addLayout(bar);
  BuildMenus();
  editor_->ShowOverview();
  Sync();
}

TResponseEditor::~TResponseEditor() {
  deviceList_->setModel(nullptr);
  targetView_->setModel(nullptr);
}

void TResponseEditor::BuildMenus() {
  auto* menuBar = static_cast<QMenuBar*>(layout()->menuBar());
  QMenu* options = menuBar->addMenu(QStringLiteral("Options"));
  newAction_ = options->addAction(QStringLiteral("New"), this, [this] { NewClick(); });
  editAction_ = options->addAction(QStringLiteral("Edit"), this, [this] { EditClick(false); });
  copyAction_ = options->addAction(QStringLiteral("Copy"), this, [this] { EditClick(true); });
  deleteAction_ = options->addAction(QStringLiteral("Delete"), this, [this] { DeleteClick(); });
  QMenu* import = options->addMenu(QStringLiteral("Import"));
  importAction_ = import->addAction(QStringLiteral("Import"), this, [this] { ImportClick(); });
  exportAction_ = import->addAction(QStringLiteral("Export"), this, [this] { ExportClick(); });
  importMenu_ = import->menuAction();
  options->addAction(QStringLiteral("Close"), this, [this] { close(); });
  connect(options, &QMenu::aboutToShow, this, [this] { Sync(); });
  filterMenu_ = menuBar->addMenu(QStringLiteral("Filter"));
  QAction* obsolete = filterMenu_->addAction(QStringLiteral("Show obsolete items"));
  obsolete->setCheckable(true);
  connect(obsolete, &QAction::toggled, this, [this](bool on) {
    StorePage();
    editor_->SetShowObsolete(on);
    Sync();
  });
  templatesMenu_ = menuBar->addMenu(QStringLiteral("Templates"));
  QMenu* help = menuBar->addMenu(QStringLiteral("Help"));
  help->addAction(QStringLiteral("Help"), this, [this] { OpenHelp("response"); });
}

QWidget* TResponseEditor::BuildOverview() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("Overview"));
  auto* layout = new QHBoxLayout(page);
  auto* listBox = new QGroupBox(QStringLiteral("Responses"), page);
  auto* listLayout = new QVBoxLayout(listBox);
  deviceList_ = new RowTreeView(listBox);
  deviceList_->setObjectName(QStringLiteral("DeviceList"));
  deviceList_->setSelectionMode(QAbstractItemView::SingleSelection);
  treeModel_ = std::make_unique<RowTreeModel>(editor_->ResponseTree());
  treeModel_->SetHeaders({QStringLiteral("Information")});
  treeBinding_ = std::make_unique<ListViewBinding>(*treeModel_, *handler_, kGroupListKind);
  deviceList_->SetRowModel(treeModel_.get());
  deviceList_->setHeaderHidden(true);
  listLayout->addWidget(deviceList_);
  layout->addWidget(listBox, 1);
  connect(deviceList_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    editor_->SelectRow(treeModel_->RowOf(index));
    Sync();
  });
  connect(deviceList_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    editor_->SelectRow(treeModel_->RowOf(index));
    EditClick(false);
  });
  deviceList_->setContextMenuPolicy(Qt::ActionsContextMenu);
  const std::pair<const char*, std::function<void()>> popup[] = {
      {"New", [this] { NewClick(); }},
      {"Copy", [this] { EditClick(true); }},
      {"Edit", [this] { EditClick(false); }},
      {"Delete", [this] { DeleteClick(); }},
      {"Collapse", [this] { deviceList_->collapseAll(); }},
      {"Expand", [this] { deviceList_->expandAll(); }}};
  for (const auto& [text, run] : popup) {
    auto* action = new QAction(QString::fromUtf8(text), deviceList_);
    connect(action, &QAction::triggered, this, run);
    deviceList_->addAction(action);
  }
  detailsBox_ = new QGroupBox(QStringLiteral("Details"), page);
  detailsBox_->setObjectName(QStringLiteral("ResponseDetailsBox"));
  auto* box = new QVBoxLayout(detailsBox_);
  details_ = new QTextEdit(detailsBox_);
  details_->setObjectName(QStringLiteral("ResponseDetails"));
  details_->setReadOnly(true);
  box->addWidget(details_);
  layout->addWidget(detailsBox_, 1);
  return page;
}

QWidget* TResponseEditor::BuildNamePage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("Name"));
  auto* layout = new QVBoxLayout(page);
  auto* box = new QGroupBox(QStringLiteral("Response name and type"), page);
  auto* inner = new QVBoxLayout(box);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Name"), Edit(box, "Name_Name", 31));
  inner->addLayout(form);
  inner->addWidget(RadioGroup(box, "ResponseType", "Monitor type", {"Email", "Proces (command, program etc)"}));
  inner->addWidget(Check(box, "Name_Pause", "Pause"));
  inner->addWidget(Check(box, "Name_Template", "Template response"));
  revisionLabel_ = new QLabel(box);
  revisionLabel_->setObjectName(QStringLiteral("Revision"));
  revisionLabel_->setStyleSheet(QStringLiteral("color: grey"));
  inner->addWidget(revisionLabel_);
  layout->addWidget(box);
  layout->addStretch(1);
  return page;
}

QWidget* TResponseEditor::BuildTriggerPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("Trigger"));
  auto* layout = new QVBoxLayout(page);
  auto* box = new QGroupBox(QStringLiteral("Trigger conditions"), page);
  auto* grid = new QFormLayout(box);
  QSpinBox* threshold = Spin(box, "TresholdLevel", 1, 99);
  threshold->setToolTip(
      QStringLiteral("Select a value between 1 and 99. 1 is lowest severity and 99 is highest."));
  grid->addRow(Check(box, "Trigger_Tres", "The event severity must be at least"), threshold);
  auto* minutes = new QHBoxLayout;
  minutes->addWidget(Spin(box, "Name_Time", 1, 999));
  minutes->addWidget(new QLabel(QStringLiteral("minutes"), box));
  grid->addRow(Check(box, "Trigger_Time", "The event must have lasted for at least "), minutes);
  auto* scans = new QHBoxLayout;
  scans->addWidget(Spin(box, "Name_Occur", 1, 99));
  scans->addWidget(new QLabel(QStringLiteral("consecutive scans."), box));
  grid->addRow(Check(box, "Trigger_Occ", "The event must occur for at least "), scans);
  layout->addWidget(box);
  auto* row = new QHBoxLayout;
  row->addWidget(RadioGroup(page, "EventMustMeet", "The event must meet", {"Any of the conditions", "All of the conditions"}));
  QGroupBox* mode = RadioGroup(page, "ResponseMode", "Monitor filter",
                               {"Respond to events from any monitor", "Only respond to events from approved monitors"});
  mode->setToolTip(QStringLiteral(
      "If the setting is 'Events from approved' monitors, then one must approve monitors per device or user."));
  row->addWidget(mode);
  layout->addLayout(row);
  auto* respond = new QGroupBox(QStringLiteral("Respond to"), page);
  auto* respondLayout = new QVBoxLayout(respond);
  respondLayout->addWidget(Check(respond, "EventDevice", "Respond to device events"));
  respondLayout->addWidget(Check(respond, "EventUser", "Respond to user events"));
  layout->addWidget(respond);
  layout->addStretch(1);
  // Each value is enabled only while its condition is checked.
  for (const auto& [check, value] : {std::pair{"Trigger_Tres", "TresholdLevel"}, std::pair{"Trigger_Time", "Name_Time"},
                                      std::pair{"Trigger_Occ", "Name_Occur"}}) {
    auto* box = page->findChild<QCheckBox*>(check);
    auto* spin = page->findChild<QSpinBox*>(value);
    connect(box, &QCheckBox::toggled, spin, &QWidget::setEnabled);
  }
  return page;
}

QWidget* TResponseEditor::BuildEmailPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("Email"));
  auto* layout = new QHBoxLayout(page);
  auto* addresses = new QGroupBox(QStringLiteral("Addresses"), page);
  auto* list = new QVBoxLayout(addresses);
  auto* add = new QHBoxLayout;
  add->addWidget(Edit(addresses, "MailAddress", 255), 1);
  auto* addButton = new QPushButton(QStringLiteral("Add"), addresses);
  addButton->setObjectName(QStringLiteral("AddSMTP"));
  auto* deleteButton = new QPushButton(QStringLiteral("Delete"), addresses);
  deleteButton->setObjectName(QStringLiteral("DeleteSMTP"));
  add->addWidget(addButton);
  add->addWidget(deleteButton);
  list->addLayout(add);
  addressList_ = new QListWidget(addresses);
  addressList_->setObjectName(QStringLiteral("MailAddresses"));
  addressList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->addWidget(addressList_);
  connect(addButton, &QPushButton::clicked, this, [this] { AddAddressClick(); });
  connect(deleteButton, &QPushButton::clicked, this, [this] { DeleteAddressClick(); });
  layout->addWidget(addresses, 1);

  auto* server = new QGroupBox(QStringLiteral("Server Settings"), page);
  auto* serverLayout = new QVBoxLayout(server);
  auto* byDefault = new QRadioButton(QStringLiteral("Default mailserver"), server);
  byDefault->setObjectName(QStringLiteral("SMTP_Default"));
  auto* custom = new QRadioButton(QStringLiteral("Specify server"), server);
  custom->setObjectName(QStringLiteral("SMTP_Custom"));
  serverLayout->addWidget(byDefault);
  serverLayout->addWidget(custom);
  serverBox_ = new QWidget(server);
  auto* form = new QFormLayout(serverBox_);
  form->addRow(QStringLiteral("Server"), Edit(serverBox_, "ServerName", 63));
  form->addRow(QStringLiteral("Port"), Spin(serverBox_, "Port", 1, 65535));
  form->addRow(QStringLiteral("Sender"), Edit(serverBox_, "SenderName", 63));
  auto* logins = new QComboBox(serverBox_);
  logins->setObjectName(QStringLiteral("SecLogin"));
  form->addRow(QStringLiteral("Connect as"), logins);
  serverLayout->addWidget(serverBox_);
  serverLayout->addStretch(1);
  connect(custom, &QRadioButton::toggled, this, [this] { EnableServerFields(); });
  layout->addWidget(server, 1);
  return page;
}

QWidget* TResponseEditor::BuildProcessPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("Process"));
  auto* layout = new QVBoxLayout(page);
  auto* setup = new QGroupBox(QStringLiteral("Setup"), page);
  auto* form = new QFormLayout(setup);
  auto* program = new QHBoxLayout;
  program->addWidget(Edit(setup, "ProcessName", 1023), 1);
  auto* browseProgram = new QPushButton(QStringLiteral("..."), setup);
  browseProgram->setObjectName(QStringLiteral("ProcessNameBrowse"));
  program->addWidget(browseProgram);
  form->addRow(QStringLiteral("Process to run"), program);
  auto* folder = new QHBoxLayout;
  folder->addWidget(Edit(setup, "StartDir", 1023), 1);
  auto* browseFolder = new QPushButton(QStringLiteral("..."), setup);
  browseFolder->setObjectName(QStringLiteral("StartDirBrowse"));
  folder->addWidget(browseFolder);
  form->addRow(QStringLiteral("Startup directory"), folder);
  form->addRow(QStringLiteral("Parameters"), Edit(setup, "Param", 1023));
  QSpinBox* length = Spin(setup, "ParameterLength", 0, 65535);
  const QString lengthHint = QStringLiteral(
      "The maximum parameter string length that is allowed after the string has been formatted (i.e. %-parameters "
      "has been inserted). A value of 0 means that the length of the string is not checked.");
  length->setToolTip(lengthHint);
  auto* lengthLabel = new QLabel(QStringLiteral("Max parameter length"), setup);
  lengthLabel->setToolTip(lengthHint);
  form->addRow(lengthLabel, length);
  layout->addWidget(setup);
  connect(browseProgram, &QPushButton::clicked, this, [this] { BrowseProgramClick(); });
  connect(browseFolder, &QPushButton::clicked, this, [this] { BrowseFolderClick(); });

  auto* links = new QGroupBox(QStringLiteral("Parameters (Click to insert)"), page);
  auto* linkLayout = new QVBoxLayout(links);
  const auto& placeholders = ResponsePlaceholders();
  for (int tag = 1; tag <= static_cast<int>(placeholders.size()); ++tag) {
    auto* link = new QLabel(
        QStringLiteral("<a href=\"#\">%1</a>").arg(QString::fromStdString(placeholders[static_cast<std::size_t>(tag - 1)].first)),
        links);
    link->setObjectName(QStringLiteral("Insert%1").arg(tag));
    connect(link, &QLabel::linkActivated, this, [this, tag] {
      StorePage();
      editor_->InsertPlaceholder(tag);
      LoadPage();
    });
    linkLayout->addWidget(link);
  }
  layout->addWidget(links);
  layout->addStretch(1);
  return page;
}

QWidget* TResponseEditor::BuildTargetPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("Targets"));
  auto* layout = new QVBoxLayout(page);
  targetBox_ = new QGroupBox(QStringLiteral("Response target selection "), page);
  targetBox_->setObjectName(QStringLiteral("ResTarget"));
  auto* box = new QVBoxLayout(targetBox_);
  targetView_ = new RowTreeView(targetBox_);
  targetView_->setObjectName(QStringLiteral("ResponseSelect"));
  targetModel_ = std::make_unique<TargetModel>(*editor_, *this);
  targetModel_->SetHeaders({QStringLiteral("Information")});
  targetBinding_ = std::make_unique<ListViewBinding>(*targetModel_, *handler_, kGroupListKind);
  targetView_->SetRowModel(targetModel_.get());
  box->addWidget(targetView_);
  layout->addWidget(targetBox_);
  connect(targetView_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    const TreeRowRecord* row = editor_->TargetTree().Row(targetModel_->RowOf(index));
    if (row == nullptr || (static_cast<std::uint32_t>(row->id) & kTargetDomainBit) != 0) return;
    handler_->OpenInformation(row);
  });
  return page;
}

// ---- state and widgets ----

void TResponseEditor::LoadPage() {
  loading_ = true;
  PageState& state = editor_->State();
  QWidget* page = pages_->currentWidget();
  switch (editor_->Page()) {
    case ResponsePage::kName: {
      LoadPageState(*page, state);
      auto* group = page->findChild<QButtonGroup*>("ResponseTypeGroup");
      if (state.Int("ResponseType") < 0 && group->checkedButton() != nullptr) {
        group->setExclusive(false);  // a log or shutdown response: no type chosen
        group->checkedButton()->setChecked(false);
        group->setExclusive(true);
      }
      page->findChild<QGroupBox*>("ResponseType")->setEnabled(editor_->TypeEnabled());
      revisionLabel_->setText(QString::fromStdString(editor_->RevisionText()));
      auto* templateBox = page->findChild<QCheckBox*>("Name_Template");
      templateBox->setVisible(editor_->TemplateVisible());
      templateBox->setEnabled(editor_->TemplateEnabled());
      break;
    }
    case ResponsePage::kTrigger:
      LoadPageState(*page, state);
      page->findChild<QSpinBox*>("TresholdLevel")->setEnabled(state.Bool("Trigger_Tres"));
      page->findChild<QSpinBox*>("Name_Time")->setEnabled(state.Bool("Trigger_Time"));
      page->findChild<QSpinBox*>("Name_Occur")->setEnabled(state.Bool("Trigger_Occ"));
      break;
    case ResponsePage::kEmail: {
      state.SetBool("SMTP_Default", !state.Bool("SMTP_Custom"));
      auto* logins = page->findChild<QComboBox*>("SecLogin");
      logins->clear();
      const VectorChoiceList& list = editor_->Logins();
      for (int i = 0; i < list.Count(); ++i) {
        logins->addItem(QString::fromStdString(list.TextAt(i)), QVariant::fromValue(list.ValueAt(i)));
      }
      logins->setCurrentIndex(list.SelectedIndex());
      LoadPageState(*page, state);
      addressList_->clear();
      for (const std::string& address : editor_->Addresses()) addressList_->addItem(QString::fromStdString(address));
      EnableServerFields();
      break;
    }
    case ResponsePage::kTargets:
      targetView_->setEnabled(editor_->TargetsEnabled());
      targetView_->expandAll();
      break;
    default:
      LoadPageState(*page, state);
      break;
  }
  loading_ = false;
}

void TResponseEditor::StorePage() {
  if (loading_ || editor_->Page() == ResponsePage::kOverview) return;
  StorePageState(*pages_->currentWidget(), editor_->State(), {"SMTP_Default"});
}

void TResponseEditor::EnableServerFields() {
  auto* custom = findChild<QRadioButton*>("SMTP_Custom");
  serverBox_->setEnabled(custom != nullptr && custom->isChecked());
}

void TResponseEditor::Sync() {
  const ResponsePage page = editor_->Page();
  const int index = static_cast<int>(page);
  if (pages_->currentIndex() != index) pages_->setCurrentIndex(index);
  headline_->setText(QString::fromStdString(editor_->Headline()));
  const int mode = editor_->ButtonMode();
  nextButton_->setVisible(editor_->NextVisible());
  nextButton_->setText(QString::fromStdString(editor_->NextCaption()));
  prevButton_->setVisible(editor_->PreviousVisible());
  cancelButton_->setVisible(editor_->CancelVisible());
  filterMenu_->setEnabled(mode == 4);
  templatesMenu_->setEnabled(mode <= 2);
  const bool overview = page == ResponsePage::kOverview;
  const bool allowed = !host_->IsChangeDenied();
  const bool responseRow = editor_->RowResponse(editor_->SelectedRow()) != nullptr;
  importMenu_->setEnabled(overview);
  // Import adds a record: offered only where New is.
  importAction_->setEnabled(editor_->ImportEnabled());
  exportAction_->setEnabled(overview && responseRow);
  newAction_->setEnabled(overview && allowed);
  for (QAction* a : {copyAction_, editAction_, deleteAction_}) a->setEnabled(overview && allowed && responseRow);
  const MonitorOverviewCounts& counts = editor_->Counts();
  panels_[0]->setText(QStringLiteral("%1 responses").arg(counts.monitors));
  panels_[1]->setText(QStringLiteral("%1 paused").arg(counts.paused));
  panels_[2]->setText(QStringLiteral("%1 templates").arg(counts.templates));
  panels_[3]->setText(QString::fromStdString(editor_->StatusPanel3()));
  if (overview) {
    templatesMenu_->clear();
    QAction* first = templatesMenu_->addAction(QStringLiteral("Create a new Response based upon:"));
    first->setEnabled(false);
    for (const TemplateItem& item : editor_->Templates()) {
      const std::int16_t id = item.id;
      templatesMenu_->addAction(QString::fromStdString(item.caption), this, [this, id] {
        if (editor_->StartFromTemplate(id)) ShowEditorPage();
      });
    }
    detailsBox_->setTitle(QString::fromStdString(editor_->DetailsCaption()));
    QtRichTextSink sink(*details_);
    editor_->WriteDetails(sink);
    if (editor_->SelectedRow() != TreeRowTree::kNoRow) {
      const QModelIndex current = treeModel_->IndexOf(editor_->SelectedRow());
      deviceList_->setCurrentIndex(current);
      deviceList_->scrollTo(current);
    }
    deviceList_->expandAll();
  }
  if (page == ResponsePage::kTargets) targetBox_->setTitle(QString::fromStdString(editor_->TargetCaption()));
}

void TResponseEditor::ShowEditorPage() {
  Sync();
  LoadPage();
}

// ---- actions ----

void TResponseEditor::NextClick() {
  StorePage();
  const ResponsePage before = editor_->Page();
  const PageCheck check = editor_->Next();
  Sync();
  if (!check.passed) {
    if (auto* w = pages_->currentWidget()->findChild<QWidget*>(QString::fromStdString(check.focus))) w->setFocus();
    return;
  }
  if (editor_->Page() != before || before == ResponsePage::kOverview) LoadPage();
}

void TResponseEditor::PreviousClick() {
  StorePage();
  editor_->Previous();
  ShowEditorPage();
}

void TResponseEditor::CancelClick() {
  editor_->Cancel();
  Sync();
}

void TResponseEditor::NewClick() {
  if (editor_->Page() == ResponsePage::kOverview && editor_->StartNew()) ShowEditorPage();
}

void TResponseEditor::EditClick(bool copy) {
  if (editor_->Page() == ResponsePage::kOverview && editor_->StartEdit(copy)) ShowEditorPage();
}

void TResponseEditor::DeleteClick() {
  if (editor_->Page() != ResponsePage::kOverview) return;
  editor_->Delete();
  Sync();
}

void TResponseEditor::AddAddressClick() {
  StorePage();
  if (editor_->AddAddress()) editor_->State().Set("MailAddress", "");
  LoadPage();
  if (auto* edit = findChild<QLineEdit*>("MailAddress")) edit->setFocus();
}

void TResponseEditor::DeleteAddressClick() {
  std::vector<int> rows;
  for (const QListWidgetItem* item : addressList_->selectedItems()) rows.push_back(addressList_->row(item));
  StorePage();
  editor_->DeleteAddresses(rows);
  LoadPage();
}

void TResponseEditor::BrowseProgramClick() {
  if (Services().files == nullptr) return;
  SetEscapeGuard();
  // Any executable: programs and scripts alike have no extension of their own here.
  const std::optional<std::string> chosen =
      Services().files->OpenFileName("Process to run", "All files|*", editor_->State().Text("StartDir"));
  if (!chosen) return;
  escapeGuard_ = false;
  StorePage();
  editor_->State().Set("ProcessName", *chosen);
  LoadPage();
}

void TResponseEditor::BrowseFolderClick() {
  if (Services().files == nullptr) return;
  SetEscapeGuard();
  const std::optional<std::string> chosen =
      Services().files->FolderName("Startup directory", editor_->State().Text("StartDir"));
  if (!chosen) return;
  escapeGuard_ = false;
  StorePage();
  editor_->State().Set("StartDir", *chosen);
  LoadPage();
}

void TResponseEditor::ImportClick() {
  if (!editor_->ImportEnabled() || Services().files == nullptr) return;
  SetEscapeGuard();
  const std::optional<std::string> chosen =
      Services().files->OpenFileName("Import Quorvantis Response File", std::string(kResponseFileFilter), "");
  if (!chosen) return;
  escapeGuard_ = false;
  ReadResponseFile(*host_, *chosen);
  editor_->ShowOverview();
  Sync();
}

void TResponseEditor::ExportClick() {
  const ResponseObject* response = editor_->RowResponse(editor_->SelectedRow());
  if (editor_->Page() != ResponsePage::kOverview || response == nullptr || Services().files == nullptr) return;
  SetEscapeGuard();
  const std::optional<std::string> chosen = Services().files->SaveFileName(
      "Export Quorvantis Response", std::string(kResponseFileFilter), response->GetName() + ".yrf");
  if (!chosen) return;
  escapeGuard_ = false;
  std::vector<std::string> lines;
  WriteResponseFile(lines, *response);
  if (!SaveKeyValueLines(WithDefaultExtension(*chosen, kResponseFileExtension), lines)) {
    Services().messages->Show("The file could not be written: " + *chosen, kCaption, MessageButtons::kOk,
                              MessageIcon::kError);
  }
}

bool TResponseEditor::SelectResponse(std::int16_t id) {
  for (const TreeRowTree::RowId row : editor_->ResponseTree().AllRows()) {
    if (editor_->ResponseTree().Level(row) == 2 && editor_->ResponseTree().Row(row)->id == id) {
      editor_->SelectRow(row);
      Sync();
      return true;
    }
  }
  return false;
}

// ---- orders, keys, closing ----

int32_t TResponseEditor::HandleOrder(const TovaOrderItem& order) {
  if (!settings_.IsMounted()) {
    close();
    return 0;
  }
  return TovaWindowBase::HandleOrder(order);
}

int32_t TResponseEditor::HandleOwnOrder(const TovaOrderItem& order) {
  if (order.command != 1 || !editor_->TakeOpenOrder()) return 0;
  Sync();
  return 1;
}

void TResponseEditor::keyReleaseEvent(QKeyEvent* event) {
  if (escapeGuard_) {
    escapeGuard_ = false;
    if (event->key() == Qt::Key_Escape) return;
  }
  TovaWindowBase::keyReleaseEvent(event);
}

void TResponseEditor::closeEvent(QCloseEvent* event) {
  editor_->Close();
  TovaWindowBase::closeEvent(event);
}

void TResponseEditor::ShowStatusText(const std::string& text) { panels_[3]->setText(QString::fromStdString(text)); }

}  // namespace qv
