#include "console/settings/qt/setup_wizard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QAbstractButton>
#include <QGroupBox>
#include <fstream>

#include "console/framework/client_setup_data.h"
#include "platform/registry.h"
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
  ConsoleServices consoleServices;
  std::shared_ptr<test::RecordingServiceManager> services = std::make_shared<test::RecordingServiceManager>();
  test::ManualClock clock;
  TSetupWizard::Seams seams;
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

}  // namespace
}  // namespace qv
