#include "console/main_window/tova_order_manager.h"

#include <algorithm>

#include <cmath>
#include <utility>

namespace qv {

TovaOrderManager::TovaOrderManager(TovaCore& core, MainWindowHost& host, int32_t rotateTicks)
    : core_(core), host_(host), rotateTicks_(rotateTicks), rotateCountdown_(rotateTicks) {}

void TovaOrderManager::SetAlert(std::string title, std::string text) {
  alertTitle_ = std::move(title);
  alertText_ = std::move(text);
  alertPending_ = true;
}

void TovaOrderManager::Tick() {
  core_.DrainOrders([this](const TovaOrderItem& order) { RunMainOrder(order); });
  RunClocks();
}

void TovaOrderManager::Broadcast(const TovaOrderItem& order) {
  core_.Dispatch(0, order);
  core_.Refresh();
}

void TovaOrderManager::RunMainOrder(const TovaOrderItem& order) {
  const int32_t command = order.command;
  switch (command) {
    case 1: host_.OpenDatabaseDialog(); return;
    case 2:
      if (host_.IsMounted()) host_.ShowHeaderCheck();
      return;
    case 3: host_.OpenHelpPage(HelpTopic::kDefault); return;
    case 5: host_.OpenHelpPage(HelpTopic::kStart); return;
    case 7:
      if (host_.UnmountDatabase() == 1) {
        busyCount_ = 0;
        core_.MainRecord().Replace(0, 32767);
      }
      return;
    case 8: host_.MountDatabaseFile(host_.Settings().defaultDatabase); return;
    case 10: host_.RebuildColumns(true, false); return;
    case 11: host_.RebuildColumns(false, true); return;
    case 18:
      host_.RebuildColumns(true, true);
      host_.RefreshViews(0);
      return;
    case 20: case 21: case 22: host_.OpenLogFile(command - 20); return;
    case 70: case 71: host_.CheckForUpdates(command == 71); return;
    case 80: host_.OpenWebAddress(order); return;
    case 81: host_.OpenMail(order.data); return;
    case 100:
      host_.RunSetupWizard();
      rotateCountdown_ = rotateTicks_;
      offerSetupWizard_ = false;
      wizardAfterMount_ = false;
      firstRun_ = true;
      core_.MainRecord().Replace(0, 32766);
      return;
    case 1000:
      if (busyCount_ < kBusyLimit) {
        ++busyCount_;
        host_.RefreshViews(0);
      }
      return;
    case 1001:
      if (busyCount_ > 0) {
        --busyCount_;
        host_.RefreshViews(0);
      }
      return;
    case 9000: alertPending_ = true; return;
    case 9001: host_.UpdateTrayIcon(static_cast<int>(order.data)); return;
    case 32765:
      core_.Refresh();
      host_.RefreshViews(0);
      return;
    case 32766: case 32767:
      core_.Dispatch(0, order);
      core_.Refresh();
      host_.RefreshViews(0);
      return;
    default: break;
  }
  if (command >= 40 && command <= 53) {
    host_.RunTool(order);
  } else if (command >= 90 && command <= 95) {
    host_.ShowPage(command - 90);
  } else if (command >= TovaOrder::kBroadcastCommand) {
    Broadcast(order);
  }
  // Any other command below the broadcasts is dropped.
}

void TovaOrderManager::CountDown(const OrderManagerSettings& settings, bool modal) {
  if (--mountCountdown_ >= 0) return;
  if (!modal) host_.Poll(false);
  if (firstRun_) {
    const bool offerWizard = settings.enableSetupWizard && offerSetupWizard_;
    if (settings.updateCheck && settings.updateDue) host_.CheckForUpdates(false);
    if (settings.autoMount && !settings.defaultDatabase.empty()) {
      // After the set-up wizard the database is often mounted already: the
      // alert would then say it is being mounted after it said "mounted".
      const bool mountedBefore = host_.IsMounted();
      host_.MountDatabaseFile(settings.defaultDatabase);
      if (!mountedBefore) SetAlert("Please wait", "\nMounting default database");
    }
    // The wizard shows and changes the settings of the database it sets up:
    // offered while the mount still runs it would work on the empty model
    // (defaults, and a write-access list that refuses every console).
    if (offerWizard && host_.MountPending()) {
      wizardAfterMount_ = true;
    } else if (offerWizard) {
      core_.MainRecord().Post(0, 100, 0, 0);
    }
    firstRun_ = false;
    host_.RaiseRefresh(false, true);
  } else if (settings.autoSync && (host_.IsMounted() || host_.IsInitialScan())) {
    if (!modal) host_.Poll(true);
    if (host_.IsInitialScan()) {
      host_.RaiseRefresh(true, true);
      if (initialScanBanner_) {
        initialScanBanner_ = false;
        SetAlert("The initial scan is in progress", "Note: It may take a few minutes before the database is ready");
      }
      host_.RefreshViews(1);
    }
    host_.PointServicesAtDatabase();
  }
  if (mountCountdown_ < 0) {
    host_.ShowMountState();
    if (!host_.IsMounted() && settings.autoMount) {
      mountCountdown_ = initialScanBanner_ ? 10 : 75;
    } else {
      mountCountdown_ = host_.IsInitialScan() || host_.EngineRunning() ? 75 : 600;
    }
  }
}

bool TovaOrderManager::TakeOver() {
  const bool changed = host_.TakeStatusChanged();
  if (!changed) return false;
  const std::optional<TakeOverFacts> facts = host_.MountedFacts();
  // A new mount is always taken over, even when its last-write time equals
  // the one taken last (the same file mounted again).
  if (!facts || (!facts->newlyMounted && facts->lastWriteTime == lastDatabaseTime_)) return true;
  lastDatabaseTime_ = facts->lastWriteTime;
  const double minutes = (facts->lastWriteTime - facts->scanStartTime) * 24 * 60;
  host_.SetExpectedScanMinutes(minutes > 0 ? static_cast<int32_t>(std::floor(minutes)) : 0);
  host_.RefreshViews(1);
  if (facts->newlyMounted || !host_.IsMounted()) host_.PointServicesAtDatabase();
  if (facts->newlyMounted) {
    host_.ClearNewlyMounted();
    host_.AddRecentFile(facts->path);
    host_.RewriteInformation();
    SetAlert(facts->name + " mounted", "\n" + facts->path);
  }
  if (facts->initialScan) {
    host_.ResetGraphs(std::nullopt);
  } else {
    host_.ResetGraphs(facts->lastWriteTime + facts->scanIntervalMinutes / (24.0 * 60));
    ReplaceKeepingSetupWizard(32766);
    host_.ShowServicePage();
  }
  host_.ClearNewData();
  return true;
}

void TovaOrderManager::ReplaceKeepingSetupWizard(int32_t command) {
  TovaOrder& main = core_.MainRecord();
  const auto isWizard = [](const TovaOrderItem& order) { return order.group == 0 && order.command == 100; };
  const bool wizardWaits = main.PendingCount() > 0 &&
                           (isWizard(main.Inline()) || std::any_of(main.Overflow().begin(), main.Overflow().end(), isWizard));
  main.Replace(0, command);
  if (wizardWaits) main.AppendOverflow(0, 100, 0, 0);
}

void TovaOrderManager::RunClocks() {
  // A dialog that holds model records keeps the model as it is: no mount is
  // collected and nothing is taken over until it closes.
  const bool modal = host_.ModalActive();
  CountDown(host_.Settings(), modal);
  if (!modal) host_.Poll(false);
  if (host_.ServicePollAfter(lastServicePoll_)) {
    host_.ShowServiceState();
    lastServicePoll_ = host_.Now();
  }
  const bool changed = modal ? false : TakeOver();
  if (wizardAfterMount_ && !modal && !host_.MountPending()) {
    // The start's mount ended and was taken over: now the wizard.
    wizardAfterMount_ = false;
    core_.MainRecord().Post(0, 100, 0, 0);
  }
  if (alertPending_) {
    alertPending_ = false;
    host_.ShowPendingAlert(alertTitle_, alertText_);
  }
  if (changed || host_.RefreshRequested()) host_.RefreshViews(1);
  if (--rotateCountdown_ < 0) {
    host_.RotateInformation(0);
    rotateCountdown_ = rotateTicks_;
  }
}

}  // namespace qv
