#include "console/main_window/tova_order_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qv {
namespace {

// Records what the manager asks of the main window; the test sets what the
// front answers.
class RecordingHost : public MainWindowHost {
 public:
  void OpenDatabaseDialog() override { Note("dialog"); }
  void ShowHeaderCheck() override { Note("header"); }
  void OpenHelpPage(HelpTopic topic) override { Note("help " + std::string(HelpPageName(topic))); }
  int UnmountDatabase() override {
    Note("unmount");
    return unmountAnswer;
  }
  int MountDatabaseFile(const std::string& path) override {
    Note("mount " + path);
    if (mountRuns) mountPending = true;
    return 1;
  }
  void RebuildColumns(bool devices, bool users) override {
    Note(std::string("columns") + (devices ? " devices" : "") + (users ? " users" : ""));
  }
  void OpenLogFile(int which) override { Note("log " + std::to_string(which)); }
  void RunTool(const TovaOrderItem& order) override { Note("tool " + std::to_string(order.command)); }
  void CheckForUpdates(bool userAsked) override { Note(std::string("update ") + (userAsked ? "1" : "0")); }
  void OpenWebAddress(const TovaOrderItem&) override { Note("web"); }
  void OpenMail(OrderValue userId) override { Note("mail " + std::to_string(userId)); }
  void ShowPage(int page) override {
    Note("page " + std::to_string(page));
    if (onPage) onPage(page);
  }
  void RunSetupWizard() override { Note("wizard"); }
  void UpdateTrayIcon(int message) override { Note("tray " + std::to_string(message)); }
  void RefreshViews(int mode) override { Note("refresh " + std::to_string(mode)); }
  void ShowMountState() override { Note("mountstate"); }
  void ShowServiceState() override { Note("servicestate"); }
  void ShowPendingAlert(const std::string& title, const std::string& text) override {
    Note("alert " + title + "|" + text);
  }
  void RotateInformation(int) override { Note("rotate"); }
  OrderManagerSettings Settings() override { return settings; }
  int Poll(bool forced) override {
    if (!forced) ++plainPolls;
    else Note("poll forced");
    return mounted ? 1 : 0;
  }
  bool IsMounted() override { return mounted; }
  bool MountPending() override { return mountPending; }
  bool IsInitialScan() override { return initialScan; }
  bool EngineRunning() override { return engineRunning; }
  bool ModalActive() override { return modal; }
  bool TakeStatusChanged() override { return std::exchange(statusChanged, false); }
  std::optional<TakeOverFacts> MountedFacts() override {
    if (!mounted) return std::nullopt;
    return facts;
  }
  void ClearNewlyMounted() override { facts.newlyMounted = false; }
  void ClearNewData() override { Note("newdata cleared"); }
  void SetExpectedScanMinutes(int32_t minutes) override { Note("scan minutes " + std::to_string(minutes)); }
  void PointServicesAtDatabase() override { Note("services"); }
  std::optional<double> ServicePollAfter(double since) override {
    if (servicePolled > since) return servicePolled;
    return std::nullopt;
  }
  void AddRecentFile(const std::string& path) override { Note("recent " + path); }
  void RewriteInformation() override { Note("information"); }
  void ResetGraphs(std::optional<double> nextScan) override {
    Note(nextScan ? "graphs " + std::to_string(*nextScan) : std::string("graphs none"));
  }
  void ShowServicePage() override { Note("servicepage"); }
  void RaiseRefresh(bool lists, bool trend) override {
    Note(std::string("request") + (lists ? " lists" : "") + (trend ? " trend" : ""));
  }
  bool RefreshRequested() override { return std::exchange(refreshRequested, false); }
  double Now() override { return now; }

  int Count(const std::string& line) const { return static_cast<int>(std::count(log.begin(), log.end(), line)); }
  std::vector<std::string> Take() { return std::exchange(log, {}); }

  std::vector<std::string> log;
  OrderManagerSettings settings;
  int unmountAnswer = 1;
  int plainPolls = 0;
  bool mounted = false, initialScan = false, engineRunning = false, modal = false;
  // With mountRuns a mount asked stays pending until the test ends it.
  bool mountRuns = false, mountPending = false;
  bool statusChanged = false, refreshRequested = false;
  double servicePolled = 0, now = 100;
  TakeOverFacts facts;
  std::function<void(int)> onPage;

 private:
  void Note(std::string line) { log.push_back(std::move(line)); }
};

class RecordingMenu : public WindowMenu {
 public:
  void Clear() override {}
  void AddItem(const std::string&, int32_t) override {}
  void SetEnabled(bool) override {}
};

// A window of group 1 that logs every order it is offered.
class LoggingWindow : public TovaWindow {
 public:
  explicit LoggingWindow(std::vector<int32_t>& seen) : seen_(seen) {}
  int32_t HandleOrder(const TovaOrderItem& order) override {
    seen_.push_back(order.command);
    if (order.command == 32767) status_ = -1;
    return order.group == 1 ? 1 : 0;
  }
  int32_t Status() const override { return status_; }
  std::string Caption() const override { return "logger"; }

 private:
  std::vector<int32_t>& seen_;
  int32_t status_ = 0;
};

class TovaOrderManagerTest : public ::testing::Test {
 protected:
  TovaOrderManagerTest() {
    host.settings.enableSetupWizard = false;
    host.settings.autoMount = false;
    core.RegisterFactory(1, [this](TovaActiveEditor&) { return new LoggingWindow(seen); });
  }
  void Ticks(int count) {
    for (int i = 0; i < count; ++i) manager.Tick();
  }
  TovaOrder& Main() { return core.MainRecord(); }
  // The lines of the log that belong to the group-0 commands (no clocks).
  std::vector<std::string> Commands() {
    std::vector<std::string> out;
    for (const std::string& line : host.Take()) {
      if (line.rfind("rotate", 0) != 0 && line.rfind("request", 0) != 0 && line != "mountstate") out.push_back(line);
    }
    return out;
  }

  RecordingMenu menu;
  TovaCore core{&menu};
  RecordingHost host;
  TovaOrderManager manager{core, host, 1000};
  std::vector<int32_t> seen;
};

TEST_F(TovaOrderManagerTest, OrdersRunInPostingOrderAndWhatTheyPostWaitsForTheNextTick) {
  host.onPage = [this](int page) {
    if (page == 0) Main().Post(0, 92, 0, 0);
  };
  Main().Post(0, 90, 0, 0);
  Main().Post(0, 91, 0, 0);
  manager.Tick();
  EXPECT_EQ(Commands(), (std::vector<std::string>{"page 0", "page 1"}));
  manager.Tick();
  EXPECT_EQ(Commands(), (std::vector<std::string>{"page 2"}));
}

TEST_F(TovaOrderManagerTest, SetupWizardThenAnotherOrderRunsBothOnceAndBroadcastsDataChangedNextTick) {
  core.Dispatch(1, {1, 1, 0, 0, {}});
  seen.clear();
  Main().Post(0, 100, 0, 0);
  Main().Post(0, 91, 0, 0);
  manager.Tick();
  EXPECT_EQ(Commands(), (std::vector<std::string>{"wizard", "page 1"}));
  EXPECT_FALSE(manager.OfferSetupWizard());
  EXPECT_TRUE(manager.FirstRun());
  EXPECT_TRUE(seen.empty());
  manager.Tick();
  EXPECT_EQ(seen, std::vector<int32_t>{32766});
  EXPECT_EQ(Commands(), (std::vector<std::string>{"refresh 0"}));
}

TEST_F(TovaOrderManagerTest, BusyCounterNeverGoesBelowZero) {
  for (int i = 0; i < 3; ++i) Main().Post(0, 1000, 0, 0);
  Main().Post(0, 1001, 0, 0);
  manager.Tick();
  EXPECT_EQ(manager.BusyCount(), 2u);
  EXPECT_EQ(host.Count("refresh 0"), 4);
  Main().Post(0, 1001, 0, 0);
  Main().Post(0, 1001, 0, 0);
  Main().Post(0, 1001, 0, 0);
  host.Take();
  manager.Tick();
  EXPECT_EQ(manager.BusyCount(), 0u);
  EXPECT_EQ(host.Count("refresh 0"), 2);  // the third found it at 0
}

TEST_F(TovaOrderManagerTest, CommandTable) {
  struct Case {
    int32_t command;
    OrderValue data;
    std::vector<std::string> lines;
  };
  host.mounted = true;
  host.settings.defaultDatabase = "/data/default.ydb";
  const std::vector<Case> cases = {
      {1, 0, {"dialog"}},
      {2, 0, {"header"}},
      {3, 0, {"help default"}},
      {5, 0, {"help start"}},
      {8, 0, {"mount /data/default.ydb"}},
      {10, 0, {"columns devices"}},
      {11, 0, {"columns users"}},
      {18, 0, {"columns devices users", "refresh 0"}},
      {20, 0, {"log 0"}},
      {22, 0, {"log 2"}},
      {40, 0, {"tool 40"}},
      {53, 7, {"tool 53"}},
      {70, 0, {"update 0"}},
      {71, 0, {"update 1"}},
      {80, 0, {"web"}},
      {81, 12, {"mail 12"}},
      {95, 0, {"page 5"}},
      {9001, 2, {"tray 2"}},
      {32765, 0, {"refresh 0"}},
      // Commands the table does not list are dropped.
      {19, 0, {}},
      {54, 0, {}},
      {300, 0, {}},
      {8191, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Main().Post(0, c.command, c.data, 0);
    manager.Tick();
    EXPECT_EQ(Commands(), c.lines);
  }
  host.mounted = false;
  Main().Post(0, 2, 0, 0);
  manager.Tick();
  EXPECT_TRUE(Commands().empty());  // no header check without a database
}

TEST_F(TovaOrderManagerTest, BroadcastsReachEveryWindowAndCloseClosesThem) {
  core.Dispatch(1, {1, 1, 0, 0, {}});
  seen.clear();
  Main().Post(0, 16385, 0, 0);
  Main().Post(0, 32766, 0, 0);
  manager.Tick();
  EXPECT_EQ(seen, (std::vector<int32_t>{16385, 32766}));
  EXPECT_EQ(core.OpenWindows().size(), 1u);
  Main().Post(0, 32767, 0, 0);
  manager.Tick();
  EXPECT_EQ(core.OpenWindows().size(), 0u);
}

TEST_F(TovaOrderManagerTest, UnmountClosesEveryWindowOnTheNextTickOnlyWhenItUnmounted) {
  core.Dispatch(1, {1, 1, 0, 0, {}});
  Main().Post(0, 1000, 0, 0);
  host.unmountAnswer = 0;
  Main().Post(0, 7, 0, 0);
  Ticks(2);
  EXPECT_EQ(manager.BusyCount(), 1u);
  EXPECT_EQ(core.OpenWindows().size(), 1u);
  host.unmountAnswer = 1;
  Main().Post(0, 7, 0, 0);
  Ticks(2);
  EXPECT_EQ(manager.BusyCount(), 0u);
  EXPECT_EQ(core.OpenWindows().size(), 0u);
}

TEST_F(TovaOrderManagerTest, StartUpActionsRunOnTheSixthTick) {
  host.settings = {.enableSetupWizard = true,
                   .updateCheck = true,
                   .updateDue = true,
                   .autoMount = true,
                   .autoSync = true,
                   .defaultDatabase = "/data/fixture.ydb"};
  Ticks(5);
  EXPECT_EQ(host.Count("mount /data/fixture.ydb"), 0);
  EXPECT_EQ(host.Count("mountstate"), 0);
  manager.Tick();
  EXPECT_EQ(host.Count("mount /data/fixture.ydb"), 1);
  EXPECT_EQ(host.Count("update 0"), 1);
  EXPECT_EQ(host.Count("alert Please wait|\nMounting default database"), 1);
  EXPECT_EQ(host.Count("request trend"), 1);
  EXPECT_FALSE(manager.FirstRun());
  EXPECT_EQ(manager.MountCountdown(), 10);  // not mounted yet, banner still due
  EXPECT_EQ(host.Count("wizard"), 0);
  manager.Tick();
  EXPECT_EQ(host.Count("wizard"), 1);  // offered on the tick after
  // The wizard sets FirstRun again: the default database is mounted after it.
  host.Take();
  Ticks(11);
  EXPECT_EQ(host.Count("mount /data/fixture.ydb"), 1);
  EXPECT_EQ(host.Count("wizard"), 0);  // offered once
  EXPECT_EQ(host.Count("alert Please wait|\nMounting default database"), 1);

  // Mounted while the wizard ran: the mount after it says nothing of
  // mounting.
  host.mounted = true;
  Main().Post(0, 100, 0, 0);
  host.Take();
  Ticks(11);
  EXPECT_EQ(host.Count("wizard"), 1);
  EXPECT_EQ(host.Count("mount /data/fixture.ydb"), 1);
  EXPECT_EQ(host.Count("alert Please wait|\nMounting default database"), 0);
}

// The default database may be mounted and taken over in the very tick that
// offers the set-up wizard (a quick mount thread, a slow start): the refresh
// that follows the take-over must not discard the waiting wizard.
TEST_F(TovaOrderManagerTest, AMountTakenOverInTheStartTickKeepsTheSetupWizard) {
  host.settings = {.enableSetupWizard = true, .autoMount = true, .autoSync = true, .defaultDatabase = "/data/fixture.ydb"};
  Ticks(5);
  host.mounted = true;
  host.statusChanged = true;
  host.facts = {.lastWriteTime = 2.0, .scanIntervalMinutes = 60, .newlyMounted = true, .path = "/data/fixture.ydb",
                .name = "fixture"};
  manager.Tick();
  EXPECT_EQ(host.Count("alert fixture mounted|\n/data/fixture.ydb"), 1);
  EXPECT_EQ(host.Count("wizard"), 0);
  // The take-over's refresh waits first, the wizard behind it.
  ASSERT_EQ(Main().PendingCount(), 2);
  EXPECT_EQ(Main().Inline().command, 32766);
  EXPECT_EQ(Main().Overflow()[0].command, 100);
  manager.Tick();
  EXPECT_EQ(host.Count("wizard"), 1);
  Ticks(11);
  EXPECT_EQ(host.Count("wizard"), 1);
}

// The start's wizard shows and changes the settings of the database it sets
// up: it waits until the start's mount has ended and been taken over, also
// while a dialog holds the console, and is offered once.
TEST_F(TovaOrderManagerTest, TheStartsSetupWizardWaitsForTheStartsMountToEnd) {
  struct Case {
    const char* name;
    bool mounts;  // the mount ends mounted (else it failed)
  } cases[] = {{"mounted", true}, {"failed", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHost localHost;
    TovaCore localCore{&menu};
    TovaOrderManager localManager{localCore, localHost, 1000};
    localHost.settings = {.enableSetupWizard = true, .autoMount = true, .autoSync = true,
                          .defaultDatabase = "/data/fixture.ydb"};
    localHost.mountRuns = true;
    for (int i = 0; i < 6; ++i) localManager.Tick();
    EXPECT_EQ(localHost.Count("mount /data/fixture.ydb"), 1);
    EXPECT_TRUE(localManager.SetupWizardWaitsForMount());
    for (int i = 0; i < 30; ++i) localManager.Tick();
    EXPECT_EQ(localHost.Count("wizard"), 0) << "not while the mount runs";

    // The mount ends while a dialog is up: the wizard waits for the dialog.
    localHost.mountPending = false;
    localHost.modal = true;
    localManager.Tick();
    localManager.Tick();
    EXPECT_EQ(localHost.Count("wizard"), 0);
    localHost.modal = false;
    localHost.Take();
    localHost.mounted = c.mounts;
    localHost.statusChanged = true;
    localHost.facts = {.lastWriteTime = 2.0, .scanIntervalMinutes = 60, .newlyMounted = true,
                       .path = "/data/fixture.ydb", .name = "fixture"};
    localManager.Tick();
    EXPECT_FALSE(localManager.SetupWizardWaitsForMount());
    EXPECT_EQ(localHost.Count("wizard"), 0) << "offered in this tick, run in the next";
    localManager.Tick();
    const std::vector<std::string> log = localHost.Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "wizard"), 1);
    for (int i = 0; i < 30; ++i) localManager.Tick();
    EXPECT_EQ(localHost.Count("wizard"), 0) << "offered once";
  }
}

TEST_F(TovaOrderManagerTest, NoUpdateCheckOrMountWhenNotAsked) {
  host.settings = {.enableSetupWizard = false, .updateCheck = true, .updateDue = false, .autoMount = true};
  Ticks(6);
  EXPECT_EQ(host.Count("update 0"), 0);
  for (const std::string& line : host.log) EXPECT_NE(line.rfind("mount ", 0), 0u) << line;
  EXPECT_TRUE(Main().PendingCount() == 0);
}

TEST_F(TovaOrderManagerTest, MountStateCountdownReloads) {
  struct Case {
    const char* name;
    bool autoMount, mounted, initialScan, engineRunning;
    int32_t reload;
  };
  const Case cases[] = {
      {"waiting for the automatic mount", true, false, false, false, 10},
      {"initial scan seen, still unmounted", true, false, true, false, 75},
      {"mounted, engine running", true, true, false, true, 75},
      {"mounted, engine stopped", true, true, false, false, 600},
      {"no automatic mount", false, false, false, false, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHost localHost;
    localHost.settings = {.enableSetupWizard = false, .autoMount = c.autoMount, .autoSync = true};
    TovaOrderManager local(core, localHost, 1000);
    for (int i = 0; i < 6; ++i) local.Tick();  // start-up tick
    localHost.mounted = c.mounted;
    localHost.initialScan = c.initialScan;
    localHost.engineRunning = c.engineRunning;
    for (int32_t i = local.MountCountdown(); i >= 0; --i) local.Tick();  // one more expiry
    EXPECT_EQ(local.MountCountdown(), c.reload);
    EXPECT_EQ(localHost.Count("mountstate"), 2);
    if (c.mounted || c.initialScan) {
      EXPECT_EQ(localHost.Count("poll forced"), 1);
      EXPECT_EQ(localHost.Count("services"), 1);
    }
  }
}

TEST_F(TovaOrderManagerTest, InitialScanBannerShowsOnce) {
  host.settings.autoSync = true;
  host.settings.autoMount = true;  // no default database: reloads of 10, then 75
  Ticks(6);
  host.initialScan = true;
  host.Take();
  Ticks(11 + 76);
  EXPECT_EQ(host.Count("alert The initial scan is in progress|Note: It may take a few minutes before the database "
                       "is ready"),
            1);
  EXPECT_EQ(host.Count("request lists trend"), 2);
  EXPECT_FALSE(manager.InitialScanBanner());
}

TEST_F(TovaOrderManagerTest, TakeOverOfANewMount) {
  host.mounted = true;
  host.statusChanged = true;
  host.facts = {.lastWriteTime = 2.0,
                .scanStartTime = 2.0 - 90.5 / (24 * 60),
                .scanIntervalMinutes = 60,
                .newlyMounted = true,
                .path = "/data/Main.ydb",
                .name = "Main"};
  manager.Tick();
  const std::vector<std::string> lines = host.Take();
  const auto has = [&](const std::string& line) { return std::count(lines.begin(), lines.end(), line) == 1; };
  EXPECT_TRUE(has("scan minutes 90"));
  EXPECT_TRUE(has("services"));
  EXPECT_TRUE(has("recent /data/Main.ydb"));
  EXPECT_TRUE(has("information"));
  EXPECT_TRUE(has("alert Main mounted|\n/data/Main.ydb"));
  EXPECT_TRUE(has("graphs " + std::to_string(2.0 + 60.0 / (24 * 60))));
  EXPECT_TRUE(has("servicepage"));
  EXPECT_TRUE(has("newdata cleared"));
  EXPECT_FALSE(host.facts.newlyMounted);
  EXPECT_EQ(manager.LastDatabaseTime(), 2.0);
  // Every window refreshes on the next tick.
  ASSERT_EQ(Main().PendingCount(), 1);
  EXPECT_EQ(Main().TakeOrders()[0].command, 32766);

  // The same last-write time again takes nothing over, but still refreshes.
  host.statusChanged = true;
  manager.Tick();
  EXPECT_EQ(host.Count("information"), 0);
  EXPECT_EQ(host.Count("refresh 1"), 1);
  // A new write time of the same mount: no recent entry, graphs again.
  host.facts.lastWriteTime = 3.0;
  host.statusChanged = true;
  host.Take();
  manager.Tick();
  EXPECT_EQ(host.Count("recent /data/Main.ydb"), 0);
  EXPECT_EQ(host.Count("services"), 0);
  EXPECT_EQ(host.Count("graphs " + std::to_string(3.0 + 60.0 / (24 * 60))), 1);
}

TEST_F(TovaOrderManagerTest, TakeOverDuringTheInitialScanShowsNoGraphs) {
  host.mounted = true;
  host.statusChanged = true;
  host.facts = {.lastWriteTime = 2.0, .scanStartTime = 2.0, .newlyMounted = true, .initialScan = true, .path = "/p",
                .name = "p"};
  manager.Tick();
  EXPECT_EQ(host.Count("graphs none"), 1);
  EXPECT_EQ(host.Count("servicepage"), 0);
  EXPECT_EQ(Main().PendingCount(), 0);
}

TEST_F(TovaOrderManagerTest, NoMountIsCollectedOrTakenOverWhileADialogIsUp) {
  host.modal = true;
  host.mounted = true;
  host.statusChanged = true;
  host.facts = {.lastWriteTime = 2.0, .newlyMounted = true, .path = "/p", .name = "p"};
  Main().Post(0, 90, 0, 0);
  Ticks(8);
  EXPECT_EQ(host.plainPolls, 0);
  EXPECT_EQ(host.Count("recent /p"), 0);
  EXPECT_EQ(host.Count("page 0"), 1);  // orders still drain
  EXPECT_TRUE(host.statusChanged);
  host.modal = false;
  manager.Tick();
  EXPECT_GE(host.plainPolls, 1);
  EXPECT_EQ(host.Count("recent /p"), 1);  // the take-over catches up
}

TEST_F(TovaOrderManagerTest, ServiceStateShowsOncePerNewPoll) {
  host.servicePolled = 50;
  manager.Tick();
  EXPECT_EQ(host.Count("servicestate"), 1);
  manager.Tick();
  EXPECT_EQ(host.Count("servicestate"), 1);  // LastServicePoll is now 100
  host.servicePolled = 150;
  manager.Tick();
  EXPECT_EQ(host.Count("servicestate"), 2);
}

TEST_F(TovaOrderManagerTest, PendingAlertShowsOnceAndRotationWraps) {
  TovaOrderManager rotating(core, host, 2);
  Main().Post(0, 9000, 0, 0);
  rotating.SetAlert("t", "x");
  for (int i = 0; i < 7; ++i) rotating.Tick();
  EXPECT_EQ(host.Count("alert t|x"), 1);
  EXPECT_EQ(host.Count("rotate"), 2);  // the third and the sixth tick
  EXPECT_EQ(rotating.RotateCountdown(), 1);
}

}  // namespace
}  // namespace qv
