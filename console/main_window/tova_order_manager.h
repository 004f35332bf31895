// TovaOrderManager: the console's heartbeat, one tick of the main window's
// 50-ms order timer. A tick drains every order record (group 0 through the
// main window's command table, other groups through the registry), then
// runs the console's clocks: the start-up actions once (setup wizard offer,
// update check, automatic mount of the default database), the mount-state
// countdown (10, 75 or 600 ticks), the database front's poll (which asks the
// mount thread for a header check at most every 10 seconds), the service
// display, the take-over of a newly loaded database, the pending alert and
// the rotation of the information pane.
//
// The manager keeps no widgets: everything it shows or opens goes through
// MainWindowHost, which the main window implements (tests hand in a
// recording one). The Qt timer that calls Tick stops itself for the length
// of a tick, so a modal dialog opened by an order never re-enters it.
//
// While another window's modal dialog is up (MainWindowHost::ModalActive)
// no mount is collected and no take-over runs: the dialog may hold records
// of the model that a collect would replace. Orders still drain; the
// take-over catches up on the first tick after the dialog.
//
// The start's set-up wizard waits for the start's automatic mount: it is
// offered on the tick whose take-over ended that mount (mounted or failed),
// so that it works on the database the console mounted, never on the empty
// model of a console still mounting.
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/framework/help_topics.h"
#include "console/framework/tova_core.h"
#include "console/framework/tova_order.h"

namespace qv {

// The settings the manager's clocks read, taken afresh each tick.
struct OrderManagerSettings {
  bool enableSetupWizard = true;  // EnableSetupWizard
  bool updateCheck = true;        // KXO_Update
  bool updateDue = false;         // more than KXO_PollingInterval days since KXO_PollingDate
  bool autoMount = true;          // AutoMount
  bool autoSync = true;           // AutoSync
  std::string defaultDatabase;    // Defaultdatabase
};

// What the front reports of the database at a take-over.
struct TakeOverFacts {
  double lastWriteTime = 0;      // the model's last-write time
  double scanStartTime = 0;      // the model's scan-start time
  int32_t scanIntervalMinutes = 0;
  bool newlyMounted = false;
  bool initialScan = false;
  std::string path;
  std::string name;
};

class MainWindowHost {
 public:
  virtual ~MainWindowHost() = default;

  // ---- group-0 commands ----
  virtual void OpenDatabaseDialog() = 0;                       // 1
  virtual void ShowHeaderCheck() = 0;                          // 2
  virtual void OpenHelpPage(HelpTopic topic) = 0;              // 3, 5
  // Unmounts; 1 when the settings object unmounted.
  virtual int UnmountDatabase() = 0;                           // 7
  // 1 asked or queued, 0 while busy, -1 declined.
  virtual int MountDatabaseFile(const std::string& path) = 0;  // 8, automatic mount
  virtual void RebuildColumns(bool devices, bool users) = 0;   // 10, 11, 18
  virtual void OpenLogFile(int which) = 0;                     // 20 .. 22
  virtual void RunTool(const TovaOrderItem& order) = 0;        // 40 .. 53
  virtual void CheckForUpdates(bool userAsked) = 0;            // 70, 71
  virtual void OpenWebAddress(const TovaOrderItem& order) = 0; // 80
  virtual void OpenMail(OrderValue userId) = 0;                // 81
  virtual void ShowPage(int page) = 0;                         // 90 .. 95
  virtual void RunSetupWizard() = 0;                           // 100
  virtual void UpdateTrayIcon(int message) = 0;                // 9001

  // ---- views ----
  virtual void RefreshViews(int mode) = 0;
  virtual void ShowMountState() = 0;
  virtual void ShowServiceState() = 0;
  virtual void ShowPendingAlert(const std::string& title, const std::string& text) = 0;
  virtual void RotateInformation(int step) = 0;

  // ---- the settings object and the database front ----
  virtual OrderManagerSettings Settings() = 0;
  virtual int Poll(bool forced) = 0;
  virtual bool IsMounted() = 0;
  // A mount asked of the front and not yet collected.
  virtual bool MountPending() = 0;
  virtual bool IsInitialScan() = 0;
  virtual bool EngineRunning() = 0;
  // Whether a dialog of some window holds the user interface.
  virtual bool ModalActive() = 0;
  // The front's status-change mark, taken (cleared) by the call.
  virtual bool TakeStatusChanged() = 0;
  // The mounted state's facts while one is mounted.
  virtual std::optional<TakeOverFacts> MountedFacts() = 0;
  virtual void ClearNewlyMounted() = 0;
  virtual void ClearNewData() = 0;
  virtual void SetExpectedScanMinutes(int32_t minutes) = 0;
  // Points the service display at the mounted database's server (or the
  // local machine) and asks both services for their state.
  virtual void PointServicesAtDatabase() = 0;
  // A poll of either service finished after `since`; answers its time.
  virtual std::optional<double> ServicePollAfter(double since) = 0;
  virtual void AddRecentFile(const std::string& path) = 0;
  virtual void RewriteInformation() = 0;
  // Takes the graphs out of the three panes; with `nextScan` >= 0 puts the
  // mounted state's graphs back, expecting the next scan at that time.
  virtual void ResetGraphs(std::optional<double> nextScan) = 0;
  virtual void ShowServicePage() = 0;
  // The lists or trend refresh requests of the settings object.
  virtual void RaiseRefresh(bool lists, bool trend) = 0;
  // Any of the four refresh requests raised.
  virtual bool RefreshRequested() = 0;
  virtual double Now() = 0;
};

class TovaOrderManager {
 public:
  static constexpr int32_t kStartCountdown = 5;
  static constexpr uint32_t kBusyLimit = 1000000;

  TovaOrderManager(TovaCore& core, MainWindowHost& host, int32_t rotateTicks);

  // One tick: drain, then the clocks (steps in the header comment's order).
  void Tick();
  // One group-0 order as the main window runs it.
  void RunMainOrder(const TovaOrderItem& order);

  int32_t MountCountdown() const { return mountCountdown_; }
  int32_t RotateCountdown() const { return rotateCountdown_; }
  uint32_t BusyCount() const { return busyCount_; }
  bool FirstRun() const { return firstRun_; }
  bool OfferSetupWizard() const { return offerSetupWizard_; }
  // The start's set-up wizard waits for the start's mount to end.
  bool SetupWizardWaitsForMount() const { return wizardAfterMount_; }
  bool InitialScanBanner() const { return initialScanBanner_; }
  bool AlertPending() const { return alertPending_; }
  const std::string& AlertTitle() const { return alertTitle_; }
  const std::string& AlertText() const { return alertText_; }
  double LastDatabaseTime() const { return lastDatabaseTime_; }
  void SetRotateTicks(int32_t ticks) { rotateTicks_ = ticks; }
  // Asks for the desktop alert at the next tick.
  void SetAlert(std::string title, std::string text);

 private:
  void RunClocks();
  // Makes `command` the main record's only waiting order, as the refresh
  // after a take-over does, but keeps the first start's set-up wizard when it
  // still waits: a mount that finishes before the wizard's order ran must not
  // take the wizard away.
  void ReplaceKeepingSetupWizard(int32_t command);
  void CountDown(const OrderManagerSettings& settings, bool modal);
  bool TakeOver();
  void Broadcast(const TovaOrderItem& order);

  TovaCore& core_;
  MainWindowHost& host_;
  int32_t mountCountdown_ = kStartCountdown;
  int32_t rotateTicks_ = 100;
  int32_t rotateCountdown_ = 100;
  bool firstRun_ = true;
  bool offerSetupWizard_ = true;
  bool wizardAfterMount_ = false;
  bool initialScanBanner_ = true;
  bool alertPending_ = false;
  std::string alertTitle_;
  std::string alertText_;
  uint32_t busyCount_ = 0;
  double lastServicePoll_ = 0;
  double lastDatabaseTime_ = 0;
};

}  // namespace qv
