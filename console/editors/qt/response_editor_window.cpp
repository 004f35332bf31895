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

#include <array>
#include <string_view>

#include "common/base/fixed_text.h"
#include "common/model/engine_data.h"
#include "console/editors/key_value_file.h"
#include "console/editors/qt/page_state_binding.h"
#include "console/editors/response_file.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/qt/limited_edits.h"
#include "console/framework/qt/plain_text_widgets.h"
#include "console/framework/qt/qt_widget_adapters.h"
#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/lists/qt/list_view_binding.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {

namespace {

constexpr const char* kCaption = "Response Wizard";

const EditorFrameLook kResponseLook{.objectName = "ResponseEditor",
                                    .caption = kCaption,
                                    .width = 700,
                                    .height = 550,
                                    .minimumWidth = 660,
                                    .minimumHeight = 545,
                                    .headline = "Response wizard. Overview",
                                    .barName = "ResponseBar",
                                    .recordsPanel = "responses",
                                    .templatesHeading = "Create a new Response based upon:",
                                    .helpTopic = HelpTopic::kResponse,
                                    .listBoxTitle = "Responses",
                                    .detailsName = "ResponseDetails",
                                    .copyBeforeEdit = false,
                                    .targetBoxName = "ResTarget",
                                    .targetBoxTitle = "Response target selection ",
                                    .targetViewName = "ResponseSelect",
                                    .targetHeader = "Information",
                                    .targetListKind = kEditorGroupListKind};

}  // namespace

WindowFactory TResponseEditor::Factory(ConsoleServices& services, ClientSetupData& settings) {
  return [&services, &settings](TovaActiveEditor& entry) -> TovaWindow* {
    return new TResponseEditor(entry, services, settings);
  };
}

TResponseEditor::TResponseEditor(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings)
    : EditorWindowFrame(entry, services, settings, kResponseLook) {
  auto host = std::make_unique<EditorFrameHost>(*this, settings_, listSettings_);
  auto editor = std::make_unique<ResponseEditor>(*host);
  editor_ = editor.get();
  BuildFrame(std::move(host), std::move(editor));
  LimitPageTexts(*this, ResponsePageTexts());
}

TResponseEditor::~TResponseEditor() = default;

std::vector<QWidget*> TResponseEditor::BuildWizardPages() {
  return {BuildNamePage(), BuildTriggerPage(), BuildEmailPage(), BuildProcessPage()};
}

void TResponseEditor::AddImportItems(QMenu& import) {
  importActions_.push_back(import.addAction(QStringLiteral("Import"), this, [this] { ImportClick(); }));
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
  inner->addWidget(RadioGroup(box, "ResponseType", "Response type", {"Email", "Process (command, program etc)"}));
  inner->addWidget(FlagCheck(box, "Name_Pause", "Pause", FlagLook::kPause));
  inner->addWidget(FlagCheck(box, "Name_Template", "Template response", FlagLook::kTemplate));
  revisionLabel_ = PlainLabel(box);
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
  QLineEdit* programEdit = Edit(setup, "ProcessName", 1023);
  program->addWidget(programEdit, 1);
  auto* browseProgram = new QPushButton(QStringLiteral("..."), setup);
  browseProgram->setObjectName(QStringLiteral("ProcessNameBrowse"));
  program->addWidget(browseProgram);
  form->addRow(QStringLiteral("Process to run"), program);
  auto* folder = new QHBoxLayout;
  QLineEdit* folderEdit = Edit(setup, "StartDir", 1023);
  folder->addWidget(folderEdit, 1);
  auto* browseFolder = new QPushButton(QStringLiteral("..."), setup);
  browseFolder->setObjectName(QStringLiteral("StartDirBrowse"));
  folder->addWidget(browseFolder);
  form->addRow(QStringLiteral("Startup directory"), folder);
  QLineEdit* paramEdit = Edit(setup, "Param", 1023);
  form->addRow(QStringLiteral("Parameters"), paramEdit);
  // The three are kept as one joined text: each takes what the others leave
  // of the record's field.
  const std::array<QLineEdit*, 3> parts{programEdit, folderEdit, paramEdit};
  for (QLineEdit* edit : parts) {
    LimitToField(*edit, kResponseTargetsRoom, [parts, edit](std::u16string_view text) {
      const auto part = [&](QLineEdit* e) { return e == edit ? Utf16ToUtf8(text) : e->text().toStdString(); };
      return ProcessTextUse(part(parts[0]), part(parts[1]), part(parts[2]));
    });
  }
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
        QStringLiteral("<a href=\"#\">%1</a>").arg(RichTextOf(placeholders[static_cast<std::size_t>(tag - 1)].first)),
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

// ---- actions ----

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
  // Any executable: programs and scripts alike have no extension of their own here.
  const std::optional<std::string> chosen =
      Services().files->OpenFileName("Process to run", "All files|*", editor_->State().Text("StartDir"));
  if (!chosen) return;
  StorePage();
  editor_->PutProcessText("ProcessName", *chosen);
  LoadPage();
}

void TResponseEditor::BrowseFolderClick() {
  if (Services().files == nullptr) return;
  const std::optional<std::string> chosen =
      Services().files->FolderName("Startup directory", editor_->State().Text("StartDir"));
  if (!chosen) return;
  StorePage();
  editor_->PutProcessText("StartDir", *chosen);
  LoadPage();
}

void TResponseEditor::ImportClick() {
  if (!editor_->ImportEnabled() || Services().files == nullptr) return;
  const std::function<std::string()> mayStillSend = EditorHost().BeforeQuestion();
  const std::optional<std::string> chosen =
      AskOpenFile("Import Quorvantis Response File", std::string(kResponseFileFilter));
  if (!chosen) return;
  // The import sends the record: the console may have mounted again, or the
  // window closed, while the file dialog was open.
  if (const std::string refusal = mayStillSend(); !refusal.empty()) {
    ShowStatusText(refusal);
    return;
  }
  ReadResponseFile(EditorHost(), *chosen);
  editor_->ShowOverview();
  Sync();
}

void TResponseEditor::ExportClick() {
  const ResponseObject* response = editor_->RowResponse(editor_->SelectedRow());
  if (editor_->Page() != ResponsePage::kOverview || response == nullptr || Services().files == nullptr) return;
  const std::optional<std::string> chosen = AskSaveFile(
      "Export Quorvantis Response", std::string(kResponseFileFilter), response->GetName() + ".yrf");
  if (!chosen) return;
  std::vector<std::string> lines;
  WriteResponseFile(lines, *response);
  WriteExportFile(*chosen, kResponseFileExtension, lines);
}

}  // namespace qv
