#include "tests/console/setup/snapshots/setup_wizard_snapshots.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>

#include <memory>

#include "console/framework/client_setup_data.h"
#include "console/setup/qt/setup_wizard.h"
#include "platform/data_folder.h"
#include "tests/console/settings/recording_services.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/manual_clock.h"

namespace qv::test {

QPixmap SetupWizardSnapshotOf(SetupWizardSnapshot which) {
  ClientSetupOptions options;
  options.servicePolling = false;
  ClientSetupData client(nullptr, options);
  RecordingMessages messages;
  ConsoleServices services;
  services.messages = &messages;
  ManualClock clock;
  TSetupWizard::Seams seams;
  seams.services = std::make_shared<RecordingServiceManager>();
  seams.programFolder = (DataFolder() / "programs").string() + "/";
  seams.facts = SetupWelcomeFacts{true, true, false, false};
  seams.clock = &clock;
  TSetupWizard wizard(client, services, seams);
  wizard.resize(640, 520);
  wizard.show();
  const int target = which == SetupWizardSnapshot::kWelcome   ? TSetupWizard::kWelcome
                     : which == SetupWizardSnapshot::kAccount ? TSetupWizard::kServiceSetup
                     : which == SetupWizardSnapshot::kClient  ? TSetupWizard::kClientSettings
                                                              : TSetupWizard::kFinish;
  if (which == SetupWizardSnapshot::kClient) {
    for (QRadioButton* choice : wizard.findChildren<QRadioButton*>()) {
      if (choice->text() == "Quorvantis Client") choice->click();
    }
  }
  while (wizard.currentId() != target) {
    if (wizard.currentId() == TSetupWizard::kServiceSetup) {
      wizard.findChild<QLineEdit*>("Run_Username")->setText("root");
    }
    wizard.next();
  }
  for (int turn = 0; turn < 500 && which == SetupWizardSnapshot::kFinish &&
                     (wizard.Commit() == nullptr || !wizard.Commit()->Done());
       ++turn) {
    QCoreApplication::processEvents();
  }
  QCoreApplication::processEvents();
  const QPixmap picture = wizard.grab();
  client.Shutdown(true);
  return picture;
}

}  // namespace qv::test
