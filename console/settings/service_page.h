// The page "_Service installation" (tag 302): the state of the two services
// on the database's server as a two-column tree rebuilt every second while
// the page is active (the window's AutoUpdater ticks it): a bold row with
// the combined status line and image over the server (and the last
// action's error, red), then per service a bold row with its state and
// state image over its error (red), start mode, account, service name and
// the italic time of the last poll. And the actions
// on this machine: install both services (the engine under the chosen
// account, the service-logon right granted when "Set 'Log on as a service'
// rights" is checked), remove them, start and stop each. Everything goes
// through the console's ServiceInformation.
//
// Linux services take no password: the page has no password edit, and an
// install under a named account hands the library a fixed placeholder
// (kPlaceholderPassword), which nothing stores; the library drops an
// account given without a password.
//
// The actions run on a ServiceActionWorker, one at a time: while one runs
// its buttons are off and the page and the status bar read "Please wait";
// its outcome comes back as a queued call (dropped once the page is gone)
// and shows as the "Error" row under the status line, and the next refresh
// clears the status bar. The rebuild only reads the polled states, which
// never wait for a poll in progress.
//
// The account controls show the account the engine service runs as (the
// system account, or a local account by its name), as last polled, until
// the user chooses another.
//
// User-interface thread only (the worker's action aside).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/framework/row_tree.h"
#include "console/settings/service_action_worker.h"
#include "console/settings/settings_page.h"

namespace qv {

class ClientSetupData;

// One row of the status tree.
struct ServiceStatusRow {
  int level = 0;  // 0 a service's (or the status line's) row, 1 a detail under it
  std::string caption;
  std::string value;
  int image = -1;
  bool bold = false;
  bool italic = false;
  int colourGroup = 0;  // 4: an error
  bool operator==(const ServiceStatusRow&) const = default;
};

// What the page allows, from the console (mounted and restricted), where
// the database lies (on another server) and whether both service programs
// lie in the program folder.
struct ServiceInstallRules {
  std::string filesText;
  bool filesVisible = true;
  bool installEnabled = true;    // the "Install / Uninstall" box
  bool startStopEnabled = true;  // the four start and stop buttons
};
ServiceInstallRules ServiceInstallRulesFor(bool restricted, bool remote, bool programsPresent);

class ServicePage final : public SettingsPage {
 public:
  static constexpr int32_t kTag = 302;
  static constexpr const char* kPlaceholderPassword = "quorvantis-service";
  static constexpr const char* kFilesPresentText = "Quorvantis Server Monitoring Service application files present.";
  static constexpr const char* kFilesMissingText =
      "Quorvantis Server Monitoring Service application files could not be found";

  ServicePage();

  // Enabled, "Apply" hidden (nothing here is applied), the "Read only" mark
  // off whatever the mount allows: the actions go to the services, not to
  // the database.
  SettingsPageState State(const ClientSetupData& settings) const override;
  // The AutoUpdater's second: the page rebuilds.
  void Tick(SettingsChannels& channels) override;
  bool Press(std::string_view button, SettingsChannels& channels) override;

  const std::vector<ServiceStatusRow>& Rows() const { return rows_; }
  // The rows as the status tree shows them: a bold row per service (and the
  // status line) with its details below.
  const RowTree& StatusTree() const { return *statusTree_; }
  bool ActionRunning() const { return worker_.Busy(); }
  // Where the worker hands its outcome back (tests; the page takes the
  // console's poster when it loads).
  void SetPoster(ServiceActionWorker::Poster post) { worker_.SetPoster(std::move(post)); posterSet_ = true; }
  // A row's text as the plain list shows it.
  static std::string RowText(const ServiceStatusRow& row);

 protected:
  void DoLoad(SettingsChannels& channels) override;
  void DoApply(SettingsChannels& channels) override;
  void Changed(const SettingsControl& control, SettingsChannels* channels) override;

 private:
  // GetServiceState: the controls' states and the tree.
  void GetServiceState(ClientSetupData& settings);
  void Follow();
  // Fills the status tree from rows_; rows that stay keep their place, so
  // the focused row survives the second's rebuild.
  void FillStatusTree();
  void StartAction(SettingsChannels& channels, std::function<std::string()> action);

  ClientSetupData* settings_ = nullptr;  // set by the first load
  std::vector<ServiceStatusRow> rows_;
  std::shared_ptr<RowTree> statusTree_;
  std::string actionMessage_;  // the last action's outcome: "" after success
  bool installAllowed_ = true;
  bool startStopAllowed_ = true;
  bool posterSet_ = false;
  // The user chose an account since the page loaded: the polled one no
  // longer replaces it.
  bool accountEdited_ = false;
  // An action ended since the last refresh: its "Please wait" goes.
  bool actionEnded_ = false;
  ServiceActionWorker worker_;
};

std::unique_ptr<SettingsPage> MakeServicePage();

}  // namespace qv
