#include "console/setup/qt/setup_wizard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QAbstractButton>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <fstream>


#include "common/model/commit_record.h"
#include "common/model/engine_data.h"
#include "common/records/port_mappings.h"
#include "common/settings/registry_settings_adapter.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/help_page.h"
#include "platform/machine_name.h"
#include "platform/registry.h"
#include "tests/console/setup/mount_and_wait.h"
#include "tests/mount/mount_fixture.h"
#include "tests/console/settings/recording_services.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/manual_clock.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

class SetupWizardTest : public ::testing::Test {
 protected:
  SetupWizardTest() {
    std::ofstream(folder.Path() / "machine-id") << "wizard-test\n";
    options.machineIdFile = folder.Path() / "machine-id";
    options.masterFolder = folder.Path();
    options.choiceFolder = folder.Path();
    options.servicePolling = false;
    consoleServices.messages = &messages;
    consoleServices.files = &files;
    consoleServices.shell = &shell;
    seams.services = services;
    seams.programFolder = programs.Path().string() + "/";
    seams.facts = SetupWelcomeFacts{true, true, false, false};
    seams.clock = &clock;
  }

  test::TempHome home;
  test::TempFolder folder;
  test::TempFolder programs;
  ClientSetupOptions options;
  test::RecordingMessages messages;
  test::RecordingFileDialogs files;
  test::RecordingShell shell;
  ConsoleServices consoleServices;
  std::shared_ptr<test::RecordingServiceManager> services = std::make_shared<test::RecordingServiceManager>();
  test::ManualClock clock;
  TSetupWizard::Seams seams;

  // Clicks Next up to the Finish page (an account this machine has on the
  // service page), then lets the Finish page's steps run.
  static void RunToTheEnd(TSetupWizard& wizard) {
    for (int pages = 0; pages < 10 && wizard.currentId() != TSetupWizard::kFinish; ++pages) {
      if (wizard.currentId() == TSetupWizard::kServiceSetup) {
        wizard.findChild<QLineEdit*>("Run_Username")->setText("root");
      }
      wizard.next();
    }
    for (int turn = 0; turn < 500 && (wizard.Commit() == nullptr || !wizard.Commit()->Done()); ++turn) {
      QCoreApplication::processEvents();
    }
  }
  static std::string FinishSubtitle(TSetupWizard& wizard) {
    return wizard.page(TSetupWizard::kFinish)->subTitle().toStdString();
  }
  static std::string FinishMemo(TSetupWizard& wizard) {
    return wizard.findChild<QPlainTextEdit*>("MemoFinish")->toPlainText().toStdString();
  }

  // Clicks the Welcome page's choice of that caption.
  static void Choose(TSetupWizard& wizard, const QString& caption) {
    for (QRadioButton* choice : wizard.findChildren<QRadioButton*>()) {
      if (choice->text() == caption) choice->click();
    }
  }
};

TEST_F(SetupWizardTest, AFirstSetupRunsThroughEveryPageAndFinishes) {
  ClientSetupData client(nullptr, options);
  TSetupWizard wizard(client, consoleServices, seams);
  EXPECT_EQ(wizard.windowTitle(), "Quorvantis. Setup Wizard");
  wizard.show();
  EXPECT_EQ(wizard.currentId(), TSetupWizard::kWelcome);
  EXPECT_FALSE(wizard.findChild<QCheckBox*>("RepairMe")->isVisible()) << "a first setup has nothing to repair";
  std::vector<int> pages;
  while (wizard.currentId() != TSetupWizard::kFinish) {
    pages.push_back(wizard.currentId());
    // An account this machine has (the unit's own "quorvantis" may not exist here).
    if (wizard.currentId() == TSetupWizard::kServiceSetup) wizard.findChild<QLineEdit*>("Run_Username")->setText("root");
    wizard.next();
    ASSERT_LT(pages.size(), 10u);
  }
  EXPECT_EQ(pages, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(wizard.findChild<QLineEdit*>("DB_MainDir")->text().toStdString(), (home.Path() / "Store").string() + "/");
  for (int turn = 0; turn < 200 && (wizard.Commit() == nullptr || !wizard.Commit()->Done()); ++turn) {
    QCoreApplication::processEvents();
  }
  ASSERT_NE(wizard.Commit(), nullptr);
  ASSERT_TRUE(wizard.Commit()->Done());
  EXPECT_TRUE(wizard.Commit()->Complete());
  const std::string log = wizard.findChild<QPlainTextEdit*>("CompletionLog")->toPlainText().toStdString();
  EXPECT_NE(log.find("Service installed successfully"), std::string::npos) << log;
  EXPECT_NE(log.find("Setup complete"), std::string::npos) << log;
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown.back().text, SetupCommit::CompletionText());
  EXPECT_EQ(services->calls.back(), "start QuorvantisController2");
}

TEST_F(SetupWizardTest, OnAConfiguredServerClickingThroughKeepsTheEnginesDatabase) {
  // The engine runs on /srv/qv/quorvantis.ydb; this console was never set up.
  const std::string service = "\\Software\\KX Software\\Quorvantis Pro\\Service";
  const std::string store = (folder.Path() / "qv").string() + "/";
  {
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(service, true));
    ASSERT_TRUE(registry.WriteString("DatabaseDir", store).Ok());
    ASSERT_TRUE(registry.WriteString("DatabaseName", "quorvantis").Ok());
    ASSERT_TRUE(registry.WriteString("DatabaseLog", store + "logs/").Ok());
  }
  ClientSetupData client(nullptr, options);
  TSetupWizard wizard(client, consoleServices, seams);
  wizard.show();
  wizard.next();
  ASSERT_EQ(wizard.currentId(), TSetupWizard::kServiceSetting);
  EXPECT_EQ(wizard.findChild<QLineEdit*>("DB_MainDir")->text().toStdString(), store);
  EXPECT_EQ(wizard.findChild<QLineEdit*>("DB_Name")->text(), "quorvantis");
  EXPECT_EQ(wizard.findChild<QLineEdit*>("PathDB")->text().toStdString(), store + "quorvantis.ydb");
  while (wizard.currentId() != TSetupWizard::kFinish) {
    if (wizard.currentId() == TSetupWizard::kServiceSetup) {
      wizard.findChild<QLineEdit*>("Run_Username")->setText("root");
    }
    wizard.next();
  }
  for (int turn = 0; turn < 200 && (wizard.Commit() == nullptr || !wizard.Commit()->Done()); ++turn) {
    QCoreApplication::processEvents();
  }
  ASSERT_TRUE(wizard.Commit() && wizard.Commit()->Done());
  Registry registry;
  ASSERT_TRUE(registry.OpenKey(service, false));
  std::string name, dir, log;
  ASSERT_TRUE(registry.ReadString("DatabaseName", name).Ok());
  ASSERT_TRUE(registry.ReadString("DatabaseDir", dir).Ok());
  ASSERT_TRUE(registry.ReadString("DatabaseLog", log).Ok());
  EXPECT_EQ(name, "quorvantis") << "the engine stays on its database";
  EXPECT_EQ(dir, store);
  EXPECT_EQ(log, store + "logs/");
  EXPECT_EQ(client.defaultDatabase, store + "quorvantis.ydb");
}

TEST_F(SetupWizardTest, WithoutTheServiceProgramsOnlyTheConsoleIsSetUpAndCancelWritesNothing) {
  seams.facts = SetupWelcomeFacts{false, true, false, false};
  ClientSetupData client(nullptr, options);
  TSetupWizard wizard(client, consoleServices, seams);
  wizard.show();
  EXPECT_EQ(wizard.findChild<QGroupBox*>("SelectSetup")->title(), "Setup (Service files not present)");
  wizard.next();
  EXPECT_EQ(wizard.currentId(), TSetupWizard::kClientSettings) << "the four service pages are skipped";
  wizard.reject();
  EXPECT_FALSE(Registry().KeyExists("\\Software\\KX Software\\Quorvantis Pro\\Service"));
  EXPECT_TRUE(services->calls.empty());
}

TEST_F(SetupWizardTest, HelpOnEveryPageOpensTheWizardsPage) {
  test::RecordingShell shell;
  consoleServices.shell = &shell;
  ClientSetupData client(nullptr, options);
  TSetupWizard wizard(client, consoleServices, seams);
  wizard.show();
  const std::string page = programs.Path().string() + "/help/setupwizard.htm";
  for (int turn = 0; turn < 3; ++turn) {
    QAbstractButton* help = wizard.button(QWizard::HelpButton);
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(help->isVisible());
    help->click();
    ASSERT_EQ(shell.opened.size(), static_cast<std::size_t>(turn + 1));
    EXPECT_EQ(shell.opened.back(), page);
    wizard.next();
  }
}

TEST_F(SetupWizardTest, AnUnknownAccountKeepsTheWizardOnTheServicePage) {
  ClientSetupData client(nullptr, options);
  TSetupWizard wizard(client, consoleServices, seams);
  wizard.show();
  while (wizard.currentId() != TSetupWizard::kServiceSetup) wizard.next();
  wizard.findChild<QLineEdit*>("Run_Username")->setText("no-such-account-qv");
  wizard.next();
  EXPECT_EQ(wizard.currentId(), TSetupWizard::kServiceSetup);
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown.back().text, "The account 'no-such-account-qv' does not exist on this machine");
}

TEST_F(SetupWizardTest, TheConsoleAloneDetectsItsDatabaseOnAServerAndSaysWhenItCannot) {
  // The machine "store-host" reachable through its registry folder, with
  // service settings naming its database.
  const std::filesystem::path root = folder.Path() / "store-host";
  std::filesystem::create_directories(root);
  std::ofstream(home.Path() / "registry-machines.conf") << "store-host " << root.string() << "\n";
  {
    Registry registry(root);
    ASSERT_TRUE(registry.OpenKey("\\Software\\KX Software\\Quorvantis Pro\\Service", true));
    ASSERT_TRUE(registry.WriteString("DatabaseDir", "/srv/quorvantis/").Ok());
    ASSERT_TRUE(registry.WriteString("DatabaseName", "net").Ok());
  }
  ClientSetupData client(nullptr, options);
  TSetupWizard wizard(client, consoleServices, seams);
  wizard.show();
  Choose(wizard, "Quorvantis Client");
  wizard.next();
  ASSERT_EQ(wizard.currentId(), TSetupWizard::kClientSettings);
  auto* detect = wizard.findChild<QGroupBox*>("DetectBox");
  ASSERT_NE(detect, nullptr);
  EXPECT_EQ(detect->title(), "Detect database location automatically");
  EXPECT_TRUE(detect->isVisible()) << "the console alone finds its database on a server";
  auto* server = wizard.findChild<QLineEdit*>("ServerBox");
  auto* path = wizard.findChild<QLineEdit*>("PathDB");
  auto* getPath = wizard.findChild<QPushButton*>("GetPath");
  ASSERT_TRUE(server && path && getPath);

  server->setText("no-such-server-qv");
  path->setText("before");
  getPath->click();
  EXPECT_EQ(path->text(), "before");
  ASSERT_EQ(messages.shown.size(), 1u) << "an unknown server is said, not passed over";
  EXPECT_EQ(messages.shown[0].text.rfind("Could not locate database: the registry of \"no-such-server-qv\" is not "
                                         "reachable",
                                         0),
            0u)
      << messages.shown[0].text;

  server->setText("store-host");
  getPath->click();
  EXPECT_EQ(path->text(), "/srv/quorvantis/net.ydb");
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(wizard.Choices().detectServer, "store-host") << "the server typed is the one stored";

  // The whole setup on the server has no use for it.
  wizard.back();
  Choose(wizard, "Quorvantis Client && Quorvantis Server Monitoring Service");
  EXPECT_FALSE(detect->isVisibleTo(&wizard));
}

TEST_F(SetupWizardTest, FolderAndFileFieldsBrowseAndHelpOpensTheWizardsPage) {
  ClientSetupData client(nullptr, options);
  TSetupWizard wizard(client, consoleServices, seams);
  wizard.show();
  struct Case {
    const char* edit;
    const char* asked;  // the dialog's caption and where it starts
    bool folder;
  } cases[] = {
      {"DB_MainDir", "Select folder for the database store|", true},
      {"DB_LogDir", "Select folder for the log files|", true},
      {"DB_BackupDir", "Select backup folder|", true},
      {"PathDB", "Browse for default database|Database files|*.ydb", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit);
    auto* edit = wizard.findChild<QLineEdit*>(c.edit);
    auto* browse = wizard.findChild<QPushButton*>(QString::fromLatin1(c.edit) + "Browse");
    ASSERT_TRUE(edit && browse);
    edit->setText("/kept/");
    files.asked.clear();
    files.folderAnswer.reset();
    files.openAnswer.reset();
    browse->click();
    ASSERT_EQ(files.asked.size(), 1u);
    EXPECT_EQ(files.asked[0], std::string(c.asked) + (c.folder ? "/kept/" : ""));
    EXPECT_EQ(edit->text(), "/kept/") << "cancelled: the field keeps its text";
    files.folderAnswer = "/srv/chosen";
    files.openAnswer = "/srv/chosen/db.ydb";
    browse->click();
    EXPECT_EQ(edit->text().toStdString(), c.folder ? "/srv/chosen/" : "/srv/chosen/db.ydb");
  }

  wizard.button(QWizard::HelpButton)->click();
  ASSERT_EQ(shell.opened.size(), 1u);
  EXPECT_EQ(shell.opened[0], HelpPagePath(seams.programFolder, HelpTopic::kSetupWizard).string());
}

// The first start after "./qv run": the engine's cycle wrote the database
// that the service settings name (its idle time 7 minutes, per-device logs
// off, IPv6 and the HOSTS file on, this machine on its write-access list)
// and the console mounted it. The wizard shows that database's values, and
// applying them goes through: the Finish page says complete and the engine
// gets the values it had.
TEST_F(SetupWizardTest, OnTheEnginesDatabaseTheWizardShowsAndAppliesItsValues) {
  InstallRegistrySettings();
  struct Restore {
    ~Restore() { SetRegistrySettingsFactory({}); }
  } restore;
  const std::string store = home.Path().string() + "/";
  {
    Registry registry;
    ASSERT_TRUE(registry.OpenKey("\\Software\\KX Software\\Quorvantis Pro\\Service", true));
    ASSERT_TRUE(registry.WriteString("DatabaseDir", store).Ok());
    ASSERT_TRUE(registry.WriteString("DatabaseName", "quorvantis").Ok());
  }
  test::DatabaseBuilder database;
  database.settings.idleMinutes = 7;
  database.settings.engineOptions &= ~(kEngineOptionPerNodeFolders | kEngineOptionPreferIPv4);
  database.settings.discoveryOptions |= kDiscoveryHostsFile;
  PortMappings access(kPortMapWriteAccess);
  ASSERT_GT(access.Add({1, LocalMachineName(), false, false}, false), 0);
  database.AddPortBlock(access);
  const std::string path = store + "quorvantis.ydb";
  ASSERT_EQ(database.Write(path), 1);

  for (const bool mounted : {false, true}) {
    SCOPED_TRACE(mounted ? "mounted" : "not mounted");
    ClientSetupData client(nullptr, options);
    if (mounted) {
      ASSERT_TRUE(test::MountAndWait(client, path));
    }
    TSetupWizard wizard(client, consoleServices, seams);
    wizard.show();
    wizard.next();
    wizard.next();
    ASSERT_EQ(wizard.currentId(), TSetupWizard::kAdvancedSetup);
    EXPECT_EQ(wizard.findChild<QSpinBox*>("Scan_Sleep")->value(), 7);
    EXPECT_FALSE(wizard.findChild<QCheckBox*>("PerDeviceLog")->isChecked());
    EXPECT_TRUE(wizard.findChild<QCheckBox*>("PreferIPv6")->isChecked());
    EXPECT_TRUE(wizard.findChild<QCheckBox*>("CheckHOSTS")->isChecked());
    // What the user changes there stays his when he goes back to the store
    // page and on again.
    wizard.findChild<QCheckBox*>("CheckHOSTS")->setChecked(false);
    wizard.back();
    wizard.next();
    EXPECT_FALSE(wizard.findChild<QCheckBox*>("CheckHOSTS")->isChecked());
    wizard.findChild<QCheckBox*>("CheckHOSTS")->setChecked(true);
    if (!mounted) {
      wizard.reject();
      continue;
    }

    RunToTheEnd(wizard);
    ASSERT_TRUE(wizard.Commit() && wizard.Commit()->Done());
    const std::string log = wizard.findChild<QPlainTextEdit*>("CompletionLog")->toPlainText().toStdString();
    EXPECT_FALSE(wizard.Commit()->Failed()) << log;
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
    EXPECT_EQ(FinishSubtitle(wizard), "Installation complete");
    EXPECT_EQ(FinishMemo(wizard).rfind("The Wizard is now complete", 0), 0u) << FinishMemo(wizard);
    // The database is mounted: no word of one that cannot be yet.
    EXPECT_EQ(FinishMemo(wizard).find("cannot be mounted"), std::string::npos) << FinishMemo(wizard);
    EXPECT_NE(FinishMemo(wizard).find("The database is mounted"), std::string::npos) << FinishMemo(wizard);
    EXPECT_TRUE(client.TakeCommitErrors().empty()) << "every commit was taken";
    EXPECT_EQ(client.ModelRef().store.idleMinutes, 7u);
    EXPECT_EQ(client.ModelRef().store.engineOptions & kEngineOptionPerNodeFolders, 0u);
    EXPECT_NE(client.ModelRef().store.discoveryOptions & kDiscoveryHostsFile, 0u);
    client.Shutdown(true);
  }
}

// With "Apply settings" cleared the run changes nothing, and the Finish page
// says so instead of "complete"; a new database is not mounted yet, and the
// page says when it can be.
TEST_F(SetupWizardTest, TheFinishPageSaysWhetherTheSettingsWereApplied) {
  for (const bool apply : {false, true}) {
    SCOPED_TRACE(apply ? "applied" : "not applied");
    ClientSetupData client(nullptr, options);
    TSetupWizard wizard(client, consoleServices, seams);
    wizard.show();
    for (int pages = 0; pages < 10 && wizard.currentId() != TSetupWizard::kApply; ++pages) {
      if (wizard.currentId() == TSetupWizard::kServiceSetup) {
        wizard.findChild<QLineEdit*>("Run_Username")->setText("root");
      }
      wizard.next();
    }
    ASSERT_EQ(wizard.currentId(), TSetupWizard::kApply);
    auto* applyMe = wizard.findChild<QCheckBox*>("ApplyMe");
    ASSERT_NE(applyMe, nullptr);
    if (applyMe->isChecked() != apply) applyMe->click();
    RunToTheEnd(wizard);
    ASSERT_TRUE(wizard.Commit() && wizard.Commit()->Done());
    const std::string log = wizard.findChild<QPlainTextEdit*>("CompletionLog")->toPlainText().toStdString();
    if (!apply) {
      EXPECT_NE(log.find("Setup skipped"), std::string::npos) << log;
      EXPECT_EQ(FinishSubtitle(wizard), "Settings not applied");
      EXPECT_EQ(FinishMemo(wizard).find("ready to use"), std::string::npos) << FinishMemo(wizard);
      EXPECT_NE(FinishMemo(wizard).find("\"Apply settings\" was cleared"), std::string::npos) << FinishMemo(wizard);
    } else {
      ASSERT_FALSE(wizard.Commit()->Failed()) << log;
      EXPECT_EQ(FinishSubtitle(wizard), "Installation complete");
      EXPECT_NE(FinishMemo(wizard).find("cannot be mounted before the initial scan"), std::string::npos)
          << FinishMemo(wizard);
    }
    client.Shutdown(true);
  }
}

// A run that fails says so on the Finish page, above its log.
TEST_F(SetupWizardTest, AFailedRunSaysOnTheFinishPageThatTheInstallationIsIncomplete) {
  services->refuseInstall["QuorvantisEngine2"] = ServiceOutcome::kAccessDenied;
  ClientSetupData client(nullptr, options);
  TSetupWizard wizard(client, consoleServices, seams);
  wizard.show();
  RunToTheEnd(wizard);
  ASSERT_TRUE(wizard.Commit() && wizard.Commit()->Done());
  EXPECT_TRUE(wizard.Commit()->Failed());
  const std::string log = wizard.findChild<QPlainTextEdit*>("CompletionLog")->toPlainText().toStdString();
  EXPECT_NE(log.find("Setup incomplete"), std::string::npos) << log;
  EXPECT_EQ(FinishSubtitle(wizard), "Installation incomplete");
  EXPECT_EQ(FinishMemo(wizard).find("ready to use"), std::string::npos) << FinishMemo(wizard);
  EXPECT_NE(FinishMemo(wizard).find("could not complete the setup"), std::string::npos) << FinishMemo(wizard);
}

}  // namespace
}  // namespace qv
