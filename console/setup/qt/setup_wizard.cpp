#include "console/setup/qt/setup_wizard.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "common/model/engine_data.h"
#include "common/settings/registry_server.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/help_page.h"
#include "console/framework/qt/limited_edits.h"
#include "console/settings/behavior_page.h"
#include "console/setup/setup_finish_page.h"
#include "console/setup/setup_model_pages.h"
#include "console/tools/service_settings_access.h"
#include "platform/data_folder.h"
#include "platform/machine_name.h"
#include "platform/registry.h"
#include "platform/system_accounts.h"

namespace qv {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string Text(const QLineEdit& edit) { return edit.text().toStdString(); }

const char kMemoWelcome[] =
    "The monitoring part of Quorvantis (Quorvantis Service) needs to be installed on one single server. Quorvantis "
    "relies on existing standard interfaces to monitor devices, which means that it is not necessary to install "
    "Quorvantis Pro on other devices.\n\nHowever, if you wish to access Quorvantis from other computers, then it's "
    "necessary to install Quorvantis Client.\n\nNote: Remote installations of Quorvantis will run in Kiosk mode by "
    "default.";
const char kMemoBackup[] =
    "Please specify your backup strategy. It's highly recommended to use a third party backup tool in order to store "
    "copies of the database on dedicated backup media.\n\nAdditionally, Quorvantis can assist you with the backup "
    "plan by copying the database to a backup location (It will be done at midnight).\n\nAlso, Quorvantis can tell "
    "the file system to compress the backup target folder in order to save disk space (This feature requires a file "
    "system with folder compression support)";
const char kMemoService[] =
    "Enter a username that grants Quorvantis the sufficient rights to run as a service, with permissions to access "
    "the network.";
// The Finish page while the settings are applied; what it says after the
// run comes from FinishPageOf.
const char kMemoApplying[] = "Applying the settings. The log below shows each step as it is done.";

QWizardPage* MakePage(const char* name, const char* title, const char* subtitle) {
  auto* page = new QWizardPage;
  page->setObjectName(QString::fromLatin1(name));
  page->setTitle(QString::fromLatin1(title));
  page->setSubTitle(QString::fromLatin1(subtitle));
  new QVBoxLayout(page);
  return page;
}

template <typename W>
W* Add(QWizardPage* page, W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  page->layout()->addWidget(widget);
  return widget;
}

QLineEdit* LabelledEdit(QWizardPage* page, const char* label, const char* name) {
  page->layout()->addWidget(new QLabel(QString::fromLatin1(label)));
  return Add(page, new QLineEdit, name);
}

// An edit with its "Browse..." button (named "<edit>Browse") in one row,
// under its label; `layout` is where the row goes.
QLineEdit* BrowsedEdit(QBoxLayout* layout, QWidget* owner, const char* label, const char* name, QPushButton*& browse) {
  if (label != nullptr) layout->addWidget(new QLabel(QString::fromLatin1(label), owner));
  auto* row = new QHBoxLayout;
  auto* edit = new QLineEdit(owner);
  edit->setObjectName(QString::fromLatin1(name));
  browse = new QPushButton(QStringLiteral("Browse..."), owner);
  browse->setObjectName(QString::fromLatin1(name) + QStringLiteral("Browse"));
  row->addWidget(edit, 1);
  row->addWidget(browse);
  layout->addLayout(row);
  return edit;
}

// The page's own layout (MakePage gives each page a column).
QBoxLayout* Column(QWizardPage* page) { return static_cast<QBoxLayout*>(page->layout()); }

QPlainTextEdit* Memo(QWizardPage* page, const char* text, const char* name) {
  auto* memo = Add(page, new QPlainTextEdit(QString::fromLatin1(text)), name);
  memo->setReadOnly(true);
  return memo;
}

std::string SystemKey() { return "\\Software\\KX Software\\Quorvantis Pro"; }

}  // namespace

TSetupWizard::TSetupWizard(ClientSetupData& client, const ConsoleServices& services, Seams seams, QWidget* owner)
    : QWizard(owner), client_(client), services_(services), seams_(std::move(seams)) {
  setWindowTitle(QStringLiteral("Quorvantis. Setup Wizard"));
  setObjectName(QStringLiteral("Setup"));
  setWizardStyle(QWizard::ClassicStyle);
  setOption(QWizard::NoBackButtonOnLastPage);
  setOption(QWizard::NoCancelButtonOnLastPage);
  setOption(QWizard::HaveHelpButton);
  // Every page's Help opens the wizard's page beside the program.
  connect(this, &QWizard::helpRequested, this,
          [this] { OpenHelpPage(services_.shell, services_.messages, HelpTopic::kSetupWizard, seams_.programFolder); });
  // F1 as well, on every page.
  auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(helpKey, &QShortcut::activated, this, &QWizard::helpRequested);
  if (seams_.programFolder.empty()) seams_.programFolder = ProgramFolder().string() + "/";
  if (!seams_.services) seams_.services = CreateServiceManager();
  if (seams_.pages == nullptr) {
    ownPages_ = std::make_unique<ModelSetupPages>(client_);
    seams_.pages = ownPages_.get();
  }
  SetupWelcomeFacts facts;
  if (seams_.facts) {
    facts = *seams_.facts;
  } else {
    std::error_code error;
    facts.servicePrograms = std::filesystem::exists(seams_.programFolder + "mosswick", error) &&
                            std::filesystem::exists(seams_.programFolder + "hallowet", error);
    facts.sharedDataFolder = ChosenServiceBackend() != "systemd" || DataFolder() == kSharedDataFolder;
    facts.setupTimeSet = client_.setupTime.Value() != 0;
    facts.systemKeyOpens = Registry().KeyExists(SystemKey());
  }
  welcome_ = WelcomeRules(facts);
  BuildPages();
  SelectSetupClick();
}

TSetupWizard::~TSetupWizard() = default;

void TSetupWizard::BuildPages() {
  QWizardPage* welcome = MakePage("Welcome", "Welcome", "Select installation method");
  auto* group = Add(welcome, new QGroupBox(Q(welcome_.caption)), "SelectSetup");
  auto* groupLayout = new QVBoxLayout(group);
  selectServer_ = new QRadioButton(QStringLiteral("Quorvantis Client && Quorvantis Server Monitoring Service"));
  selectClient_ = new QRadioButton(QStringLiteral("Quorvantis Client"));
  groupLayout->addWidget(selectServer_);
  groupLayout->addWidget(selectClient_);
  selectServer_->setEnabled(welcome_.serviceChoiceEnabled);
  (welcome_.choice == 0 ? selectServer_ : selectClient_)->setChecked(true);
  repairMe_ = Add(welcome, new QCheckBox(QStringLiteral("Reset/repair installation")), "RepairMe");
  repairMe_->setVisible(welcome_.repairVisible);
  Memo(welcome, kMemoWelcome, "MemoWelcome");
  connect(selectServer_, &QRadioButton::toggled, this, [this] { SelectSetupClick(); });

  QWizardPage* store = MakePage("ServiceSetting", "Database store", "Database name and location");
  QPushButton* browse = nullptr;
  mainDir_ = BrowsedEdit(Column(store), store, "Database store", "DB_MainDir", browse);
  BrowseFolder(*browse, *mainDir_, "Select folder for the database store");
  dbName_ = LabelledEdit(store, "Database name", "DB_Name");
  store->layout()->addWidget(new QLabel(QStringLiteral("(Extension is added automatically)")));
  connect(dbName_, &QLineEdit::textEdited, this, [this] { pathDb_->clear(); });

  QWizardPage* advanced = MakePage("AdvancedSetup", "Service settings", "Tweak default settings");
  logDir_ = BrowsedEdit(Column(advanced), advanced, "Log files", "DB_LogDir", browse);
  BrowseFolder(*browse, *logDir_, "Select folder for the log files");
  auto* options = Add(advanced, new QGroupBox(QStringLiteral("Advanced options")), "AdvancedOptions");
  auto* optionsLayout = new QVBoxLayout(options);
  optionsLayout->addWidget(new QLabel(QStringLiteral("Idle time between scan cycles (minutes)")));
  scanSleep_ = new NumberEdit;
  scanSleep_->setObjectName(QStringLiteral("Scan_Sleep"));
  scanSleep_->setRange(1, 45);
  scanSleep_->setValue(5);
  checkHosts_ = new QCheckBox(QStringLiteral("Use HOSTS file for device resolution"));
  checkHosts_->setObjectName(QStringLiteral("CheckHOSTS"));
  preferIPv6_ = new QCheckBox(QStringLiteral("Prefer IPv6 over IPv4"));
  preferIPv6_->setObjectName(QStringLiteral("PreferIPv6"));
  perDeviceLog_ = new QCheckBox(QStringLiteral("Enable per-device logs"));
  perDeviceLog_->setObjectName(QStringLiteral("PerDeviceLog"));
  perDeviceLog_->setChecked(true);
  for (QWidget* widget : {static_cast<QWidget*>(scanSleep_), static_cast<QWidget*>(checkHosts_),
                          static_cast<QWidget*>(preferIPv6_), static_cast<QWidget*>(perDeviceLog_)}) {
    optionsLayout->addWidget(widget);
  }
  advanced->layout()->addWidget(new QLabel(QStringLiteral("All Service settings can be modified in 'Settings' (F6)")));

  QWizardPage* backup = MakePage("ServiceBackup", "Backup", "Define how you want to backup the database");
  Memo(backup, kMemoBackup, "MemoBackup");
  enableBackup_ = Add(backup, new QCheckBox(QStringLiteral("Enable backup")), "DB_EnableBackup");
  backup->layout()->addWidget(
      new QLabel(QStringLiteral("(Highly recommended unless a 3rd party backup solution is used)")));
  QPushButton* backupBrowse = nullptr;
  backupDir_ = BrowsedEdit(Column(backup), backup, "Backup folder", "DB_BackupDir", backupBrowse);
  BrowseFolder(*backupBrowse, *backupDir_, "Select backup folder");
  backupCompress_ = Add(backup, new QCheckBox(QStringLiteral("Compress backup folder")), "DB_BackupCompress");
  const auto backupClick = [this, backupBrowse] {
    backupDir_->setEnabled(enableBackup_->isChecked());
    backupBrowse->setEnabled(enableBackup_->isChecked());
    backupCompress_->setEnabled(enableBackup_->isChecked());
  };
  connect(enableBackup_, &QCheckBox::toggled, this, backupClick);
  enableBackup_->setChecked(true);
  backupCompress_->setChecked(true);
  backupDir_->setText(Q((DataFolder() / "backup").string() + "/"));

  QWizardPage* service = MakePage("ServiceSetup", "Service installation", "Service installation");
  Memo(service, kMemoService, "MemoService");
  noChange_ = Add(service, new QCheckBox(QStringLiteral("Skip Service (re)installation")), "Service_NoChange");
  auto* runAs = Add(service, new QGroupBox(QStringLiteral("Run as")), "InstallationBox");
  auto* runAsLayout = new QVBoxLayout(runAs);
  systemAccount_ = new QRadioButton(QStringLiteral("Local System account (Not recommended)"));
  systemAccount_->setObjectName(QStringLiteral("InstallOption1"));
  specifiedAccount_ = new QRadioButton(QStringLiteral("Specified account"));
  specifiedAccount_->setObjectName(QStringLiteral("InstallOption2"));
  specifiedAccount_->setChecked(true);
  runAsLayout->addWidget(systemAccount_);
  runAsLayout->addWidget(specifiedAccount_);
  runAsLayout->addWidget(new QLabel(QStringLiteral("Enter the name of an account of this machine")));
  userName_ = new QLineEdit(QStringLiteral("quorvantis"));
  userName_->setObjectName(QStringLiteral("Run_Username"));
  userName_->setMaxLength(128);
  runAsLayout->addWidget(userName_);
  const auto accountClick = [this, runAs] {
    runAs->setEnabled(!noChange_->isChecked());
    userName_->setEnabled(specifiedAccount_->isChecked() && !noChange_->isChecked());
  };
  connect(noChange_, &QCheckBox::toggled, this, accountClick);
  connect(specifiedAccount_, &QRadioButton::toggled, this, accountClick);

  QWizardPage* clientPage = MakePage("ClientSettings", "Client settings", "Select a default database");
  auto* defaults = Add(clientPage, new QGroupBox(QStringLiteral("Default database")), "DefaultDatabase");
  auto* defaultsLayout = new QVBoxLayout(defaults);
  mount_ = new QCheckBox(QStringLiteral("Mount automatically"));
  mount_->setObjectName(QStringLiteral("Cli_Mount"));
  mount_->setChecked(true);
  defaultsLayout->addWidget(mount_);
  // The machine whose service settings name the database ("Detect"), for
  // the console alone.
  detectBox_ = new QGroupBox(QStringLiteral("Detect database location automatically"), defaults);
  detectBox_->setObjectName(QStringLiteral("DetectBox"));
  auto* detectLayout = new QHBoxLayout(detectBox_);
  detectLayout->addWidget(new QLabel(QStringLiteral("Server"), detectBox_));
  serverBox_ = new QLineEdit(detectBox_);
  serverBox_->setObjectName(QStringLiteral("ServerBox"));
  detectLayout->addWidget(serverBox_, 1);
  auto* getPath = new QPushButton(QStringLiteral("Detect"), detectBox_);
  getPath->setObjectName(QStringLiteral("GetPath"));
  detectLayout->addWidget(getPath);
  connect(getPath, &QPushButton::clicked, this, [this] { GetPathClick(); });
  defaultsLayout->addWidget(detectBox_);
  QPushButton* pathBrowse = nullptr;
  pathDb_ = BrowsedEdit(defaultsLayout, defaults, nullptr, "PathDB", pathBrowse);
  connect(pathBrowse, &QPushButton::clicked, this, [this] {
    if (services_.files == nullptr) return;
    if (const std::optional<std::string> chosen =
            services_.files->OpenFileName("Browse for default database", "Database files|*.ydb", Text(*pathDb_))) {
      pathDb_->setText(Q(*chosen));
    }
  });

  QWizardPage* apply = MakePage("Apply", "Apply", "Confirm setup");
  repairLabel_ = Add(apply,
                     new QLabel(QStringLiteral("The Setup Wizard will reset the installation. To avoid this, go back "
                                               "to the Welcome page and uncheck \"Reset/repair installation\"")),
                     "Label1");
  repairLabel_->setWordWrap(true);
  auto* note = new QLabel(QStringLiteral(
      "Please note that while committing settings, the wizard may become non-responding for a few seconds."));
  note->setWordWrap(true);  // the wizard keeps its width
  apply->layout()->addWidget(note);
  applyMe_ = Add(apply, new QCheckBox(QStringLiteral("Apply settings")), "ApplyMe");
  applyMe_->setChecked(true);
  serviceStart_ =
      Add(apply, new QCheckBox(QStringLiteral("Start the Server monitoring service immediately")), "ServiceStart");
  serviceStart_->setChecked(true);

  QWizardPage* finish = MakePage("Finish", "Finish", kFinishComplete);
  memoFinish_ = Memo(finish, kMemoFinish, "MemoFinish");
  memoFinish_->setEnabled(false);
  completionLog_ = Memo(finish, "", "CompletionLog");
  completionLog_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  for (QWizardPage* page : {welcome, store, advanced, backup, service, clientPage, apply, finish}) addPage(page);
  connect(this, &QWizard::currentIdChanged, this, [this](int id) {
    if (id == kApply) {
      repairLabel_->setVisible(repairMe_->isChecked());
      serviceStart_->setVisible(selectServer_->isChecked() && !noChange_->isChecked());
    }
    if (id == kFinish) CommitSettings();
  });
}

void TSetupWizard::SelectSetupClick() {
  serviceStart_->setVisible(selectServer_->isChecked());
  detectBox_->setVisible(!selectServer_->isChecked());
}

void TSetupWizard::BrowseFolder(QPushButton& button, QLineEdit& edit, const char* caption) {
  connect(&button, &QPushButton::clicked, this, [this, &edit, caption] {
    if (services_.files == nullptr) return;
    if (const std::optional<std::string> chosen = services_.files->FolderName(caption, Text(edit))) {
      // Folders are written with their trailing "/", as the pages fill them.
      std::string folder = *chosen;
      if (!folder.empty() && folder.back() != '/') folder += '/';
      edit.setText(Q(folder));
    }
  });
}

void TSetupWizard::GetPathClick() {
  const DetectedDatabase found = DetectDatabase(Text(*serverBox_));
  if (!found.refusal.empty()) {
    if (services_.messages) services_.messages->Show(found.refusal, "Error", MessageButtons::kOk, MessageIcon::kError);
  } else if (!found.path.empty()) {
    pathDb_->setText(Q(found.path));
  }
}

int TSetupWizard::nextId() const {
  const int current = currentId();
  if (current == kFinish) return -1;
  const int next = current + 1;
  if (next >= kServiceSetting && next <= kServiceSetup && !selectServer_->isChecked()) return kClientSettings;
  return next;
}

SetupChoices TSetupWizard::Choices() const {
  SetupChoices choices;
  choices.choice = selectServer_->isChecked() ? 0 : 1;
  choices.repair = repairMe_->isChecked();
  choices.installationPresent = welcome_.installationPresent;
  choices.apply = applyMe_->isChecked();
  choices.keepServices = noChange_->isChecked();
  choices.startService = !serviceStart_->isHidden() && serviceStart_->isChecked();
  choices.storeFolder = mainDir_->text().toStdString();
  choices.databaseName = dbName_->text().toStdString();
  choices.logFolder = logDir_->text().toStdString();
  choices.scanSleep = scanSleep_->value();
  choices.checkHosts = checkHosts_->isChecked();
  choices.preferIPv6 = preferIPv6_->isChecked();
  choices.perDeviceLog = perDeviceLog_->isChecked();
  choices.backupEnable = enableBackup_->isChecked();
  choices.backupFolder = backupDir_->text().toStdString();
  choices.backupCompress = backupCompress_->isChecked();
  choices.runAs = {systemAccount_->isChecked(), userName_->text().toStdString()};
  choices.defaultDatabase = pathDb_->text().toStdString();
  choices.detectServer = Text(*serverBox_);
  choices.autoMount = mount_->isChecked();
  return choices;
}

void TSetupWizard::ShowRefusal(const SetupRefusal& refusal) {
  if (services_.messages) services_.messages->Show(refusal.text, "Setup", MessageButtons::kOk, MessageIcon::kInformation);
  if (QWidget* control = findChild<QWidget*>(Q(refusal.control))) control->setFocus();
}

bool TSetupWizard::validateCurrentPage() {
  if (QWidget* page = currentPage(); page != nullptr && !TakeNumbers(*page)) return false;
  SetupChoices choices = Choices();
  switch (currentId()) {
    case kWelcome: {
      SetupCurrentValues current;
      const EngineData& model = client_.ModelRef();
      current.databasePath = model.location.databasePath;
      if (const std::optional<ServiceStatus> engine = seams_.services->Query(kEngineServiceName)) {
        current.engineAccount = engine->account.value_or("");
      }
      const SetupEngineValues engine = EngineValuesOf(model.store);
      current.scanSleep = engine.scanSleep;
      current.perDeviceLog = engine.perDeviceLog;
      current.preferIPv6 = engine.preferIPv6;
      current.checkHosts = engine.checkHosts;
      if (RegistryServer* server = ServiceSettingsServer(client_)) {
        current.logFolder = server->Settings().databaseLog;
        current.backupEnable = server->Settings().backupEnable;
        current.backupFolder = server->Settings().backupDir;
        current.backupCompress = server->Settings().backupCompress;
      }
      ReadServiceDatabase(current);
      choices.defaultDatabase = client_.defaultDatabase;
      WelcomeNext(choices, welcome_.repairVisible, DataFolder().string(), current);
      pathDb_->setText(Q(choices.defaultDatabase));
      serverBox_->setText(Q(client_.detectServer));
      mount_->setChecked(client_.autoMount);
      mainDir_->setText(Q(choices.storeFolder));
      dbName_->setText(Q(choices.databaseName));
      noChange_->setChecked(choices.keepServices);
      if (!choices.runAs.account.empty() || choices.repair || !welcome_.repairVisible) {
        userName_->setText(Q(choices.runAs.account.empty() ? std::string("quorvantis") : choices.runAs.account));
      }
      logDir_->setText(Q(choices.logFolder));
      scanSleep_->setValue(choices.scanSleep);
      perDeviceLog_->setChecked(choices.perDeviceLog);
      preferIPv6_->setChecked(choices.preferIPv6);
      checkHosts_->setChecked(choices.checkHosts);
      if (welcome_.repairVisible && !choices.repair) {
        enableBackup_->setChecked(choices.backupEnable);
        backupDir_->setText(Q(choices.backupFolder));
        backupCompress_->setChecked(choices.backupCompress);
      }
      // The engine values shown are those of the database proposed: read
      // again, as the values of the machine were.
      valuesPath_.clear();
      if (choices.choice == 0) ShowDatabaseValues(choices);
      return true;
    }
    case kServiceSetting:
    case kAdvancedSetup: {
      if (currentId() == kServiceSetting) {
        if (const std::optional<SetupRefusal> refusal = StorePageNext(choices)) {
          ShowRefusal(*refusal);
          return false;
        }
        pathDb_->setText(Q(choices.defaultDatabase));
        mount_->setChecked(choices.autoMount);
        ShowDatabaseValues(choices);
      }
      if (logDir_->text().isEmpty()) logDir_->setText(mainDir_->text());
      return true;
    }
    case kServiceSetup:
      if (const std::optional<SetupRefusal> refusal = ServicePageNext(choices, AccountExists)) {
        ShowRefusal(*refusal);
        return false;
      }
      return true;
    case kFinish:
      return commit_ != nullptr && commit_->Done();
    default: return true;
  }
}

void TSetupWizard::ShowDatabaseValues(const SetupChoices& choices) {
  const std::string path = SetupDatabasePath(choices);
  // Values the user set for this database stay his when he comes back.
  if (path == valuesPath_) return;
  valuesPath_ = path;
  const std::optional<SetupEngineValues> values = ReadDatabaseEngineValues(client_, path);
  if (!values) return;
  scanSleep_->setValue(values->scanSleep);
  perDeviceLog_->setChecked(values->perDeviceLog);
  preferIPv6_->setChecked(values->preferIPv6);
  checkHosts_->setChecked(values->checkHosts);
}

void TSetupWizard::CommitSettings() {
  if (committed_) return;
  committed_ = true;
  completionLog_->clear();
  SetupCommitSeams seams;
  seams.client = &client_;
  seams.services = seams_.services.get();
  seams.pages = seams_.pages;
  seams.templates = seams_.templates;
  seams.clock = seams_.clock;
  seams.grant = InterfaceLibraryRightGrant();
  seams.programFolder = seams_.programFolder;
  seams.machineName = LocalMachineName();
  commit_ = std::make_unique<SetupCommit>(Choices(), std::move(seams));
  page(kFinish)->setSubTitle(QStringLiteral("Applying settings"));
  memoFinish_->setPlainText(QString::fromLatin1(kMemoApplying));
  button(QWizard::FinishButton)->setEnabled(false);
  QTimer::singleShot(0, this, &TSetupWizard::CommitStep);
}

void TSetupWizard::CommitStep() {
  const bool more = commit_->Step();
  for (; shownLines_ < commit_->Log().size(); ++shownLines_) completionLog_->appendPlainText(Q(commit_->Log()[shownLines_]));
  if (more) {
    QTimer::singleShot(0, this, &TSetupWizard::CommitStep);
    return;
  }
  const SetupFinishPage finished = FinishPageOf(*commit_);
  page(kFinish)->setSubTitle(Q(finished.subtitle));
  memoFinish_->setPlainText(Q(finished.memo));
  memoFinish_->setEnabled(true);
  button(QWizard::FinishButton)->setEnabled(true);
  if (services_.messages && Choices().apply && Choices().choice == 0 && !Choices().keepServices) {
    if (commit_->Complete()) {
      services_.messages->Show(commit_->Message(), "Setup", MessageButtons::kOk, MessageIcon::kInformation);
    } else if (commit_->Failed()) {
      services_.messages->Show("Setup incomplete. Service status: " + commit_->Message(), "Setup",
                               MessageButtons::kOk, MessageIcon::kError);
    }
  }
}

}  // namespace qv
