// TSetupWizard: the modal wizard that makes this machine a monitoring
// server or sets up the console alone ("Quorvantis. Setup Wizard"). Its
// pages collect SetupChoices through the rules of setup_wizard_rules.h
// (service pages skipped for the console alone); the engine values on the
// "Service settings" page are those of the database the store page names,
// when it exists. Entering the Finish page runs SetupCommit one step per
// turn of the event loop, its log in CompletionLog; the page then says
// whether the installation is complete or incomplete. At the end an
// information box shows the completion text, or an error box the services'
// status line when the control service did not come up.
//
// Controls carry the names the rules speak of (objectName). Folder and file
// edits have a "Browse..." button (the console's pickers); the console-only
// setup has "Detect" beside "ServerBox" (the database location from another
// machine's service settings, as the "Behavior" page detects it); Help opens
// the "setupwizard" help page. Cancel on any page before Finish writes
// nothing. Not a window kind; the main window
// creates it for order 100 and frees it. User-interface thread only.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QWizard>
#include <memory>
#include <optional>

#include "console/framework/console_services.h"
#include "console/setup/setup_commit.h"
#include "console/setup/setup_wizard_rules.h"

namespace qv {

class ClientSetupData;

class TSetupWizard : public QWizard {
  Q_OBJECT

 public:
  enum Page { kWelcome, kServiceSetting, kAdvancedSetup, kServiceBackup, kServiceSetup, kClientSettings, kApply,
              kFinish };

  struct Seams {
    std::shared_ptr<ServiceManager> services;  // null: CreateServiceManager
    SetupPageApplier* pages = nullptr;         // null: the model's pages
    SetupTemplateInstaller templates;
    std::optional<SetupWelcomeFacts> facts;    // none: read from the machine
    std::string programFolder;                 // empty: the console's
    Clock* clock = nullptr;                    // null: the system clock
  };

  TSetupWizard(ClientSetupData& client, const ConsoleServices& services, Seams seams, QWidget* owner = nullptr);
  ~TSetupWizard() override;

  int nextId() const override;
  bool validateCurrentPage() override;

  // The choices as the controls hold them.
  SetupChoices Choices() const;
  const SetupCommit* Commit() const { return commit_.get(); }
  const SetupWelcome& Welcome() const { return welcome_; }

 private:
  void BuildPages();
  void SelectSetupClick();
  // "Browse..." beside a folder edit: the console's folder picker, starting
  // at the edit's folder.
  void BrowseFolder(QPushButton& button, QLineEdit& edit, const char* caption);
  // "Detect": the database location from the service settings of the
  // machine in "ServerBox", or a box saying why there is none.
  void GetPathClick();
  // Shows the engine values of the database the store page names, when it
  // exists, unless they were shown for that database already.
  void ShowDatabaseValues(const SetupChoices& choices);
  void CommitSettings();
  void CommitStep();
  void ShowRefusal(const SetupRefusal& refusal);

  ClientSetupData& client_;
  ConsoleServices services_;
  Seams seams_;
  SetupWelcome welcome_;
  std::unique_ptr<SetupPageApplier> ownPages_;
  std::unique_ptr<SetupCommit> commit_;
  std::string valuesPath_;  // the database whose values the controls show
  bool committed_ = false;
  size_t shownLines_ = 0;

  QRadioButton* selectServer_ = nullptr;
  QRadioButton* selectClient_ = nullptr;
  QCheckBox* repairMe_ = nullptr;
  QLineEdit* mainDir_ = nullptr;
  QLineEdit* dbName_ = nullptr;
  QLineEdit* logDir_ = nullptr;
  QSpinBox* scanSleep_ = nullptr;
  QCheckBox* checkHosts_ = nullptr;
  QCheckBox* preferIPv6_ = nullptr;
  QCheckBox* perDeviceLog_ = nullptr;
  QCheckBox* enableBackup_ = nullptr;
  QLineEdit* backupDir_ = nullptr;
  QCheckBox* backupCompress_ = nullptr;
  QCheckBox* noChange_ = nullptr;
  QRadioButton* systemAccount_ = nullptr;
  QRadioButton* specifiedAccount_ = nullptr;
  QLineEdit* userName_ = nullptr;
  QCheckBox* mount_ = nullptr;
  QLineEdit* pathDb_ = nullptr;
  QGroupBox* detectBox_ = nullptr;
  QLineEdit* serverBox_ = nullptr;
  QLabel* repairLabel_ = nullptr;
  QCheckBox* applyMe_ = nullptr;
  QCheckBox* serviceStart_ = nullptr;
  QPlainTextEdit* completionLog_ = nullptr;
  QPlainTextEdit* memoFinish_ = nullptr;
};

}  // namespace qv
