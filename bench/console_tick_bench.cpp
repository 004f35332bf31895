// The console's order-manager tick.
//
// Idle: one tick with no orders and nothing changed (the clocks only).
// Broadcast: a 32766 posted to the main record and drained to 50 open
// windows. Take-over: a database of 50,000 devices and 100,000 users is
// mounted by the settings object's mount thread; the tick that collects the
// mount into the console's model and takes it over is timed against the
// mount thread's own mount of the file in the same run (from the request to
// the finished mount). Printed: the tick, the mount and their ratio (goal:
// the tick's stall no longer than the mount). Window take-over: the same
// database, scanned once, mounted by the console's main window, whose
// take-over tick also fills the dashboard, the device and user lists, the
// monitor and event lists and the navigation pages; its longest tick is
// timed against the same mount.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/model/engine_data.h"
#include "common/mount/ydb_async.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/tova_core.h"
#include "bench/offscreen_application.h"
#include "console/main_window/qt/quorvantis_main_window.h"
#include "console/main_window/tova_order_manager.h"
#include "platform/registry.h"
#include "tests/mount/mount_fixture.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A host that answers from the settings object where one is given.
class BenchHost : public MainWindowHost {
 public:
  explicit BenchHost(ClientSetupData* settings = nullptr) : settings_(settings) {}
  void OpenDatabaseDialog() override {}
  void ShowHeaderCheck() override {}
  void OpenHelpPage(HelpTopic) override {}
  int UnmountDatabase() override { return 0; }
  int MountDatabaseFile(const std::string& path) override { return settings_ ? settings_->MountDatabase(path) : 0; }
  void RebuildColumns(bool, bool) override {}
  void OpenLogFile(int) override {}
  void RunTool(const TovaOrderItem&) override {}
  void CheckForUpdates(bool) override {}
  void OpenWebAddress(const TovaOrderItem&) override {}
  void OpenMail(OrderValue) override {}
  void ShowPage(int) override {}
  void RunSetupWizard() override {}
  void UpdateTrayIcon(int) override {}
  void RefreshViews(int) override {}
  void ShowMountState() override {}
  void ShowServiceState() override {}
  void ShowPendingAlert(const std::string&, const std::string&) override {}
  void RotateInformation(int) override {}
  OrderManagerSettings Settings() override {
    OrderManagerSettings s;
    s.enableSetupWizard = false;
    s.autoMount = false;
    return s;
  }
  int Poll(bool forced) override { return settings_ ? settings_->Poll(forced) : 0; }
  bool IsMounted() override { return settings_ && settings_->IsMounted(); }
  bool MountPending() override { return settings_ && settings_->Mount().IsMountPending(); }
  bool IsInitialScan() override { return false; }
  bool EngineRunning() override { return false; }
  bool ModalActive() override { return false; }
  bool TakeStatusChanged() override { return settings_ && settings_->Mount().TakeStatusChanged(); }
  std::optional<TakeOverFacts> MountedFacts() override {
    if (!settings_ || !settings_->Mount().IsMounted()) return std::nullopt;
    TakeOverFacts facts;
    facts.newlyMounted = !taken_;
    facts.lastWriteTime = settings_->Mount().ModelTime();
    facts.path = settings_->Model()->location.databasePath;
    facts.name = "bench";
    return facts;
  }
  void ClearNewlyMounted() override { taken_ = true; }
  void ClearNewData() override {}
  void SetExpectedScanMinutes(int32_t) override {}
  void PointServicesAtDatabase() override {}
  std::optional<double> ServicePollAfter(double) override { return std::nullopt; }
  void AddRecentFile(const std::string&) override {}
  void RewriteInformation() override {}
  void ResetGraphs(std::optional<double>) override {}
  void ShowServicePage() override {}
  void RaiseRefresh(bool, bool) override {}
  bool RefreshRequested() override { return false; }
  double Now() override { return 0; }
  bool taken_ = false;

 private:
  ClientSetupData* settings_;
};

class QuietWindow : public TovaWindow {
 public:
  int32_t HandleOrder(const TovaOrderItem&) override { return 0; }
  int32_t Status() const override { return 0; }
  std::string Caption() const override { return "w"; }
};

void IdleAndBroadcast() {
  TovaCore core(nullptr);
  core.RegisterFactory(1, [](TovaActiveEditor&) { return new QuietWindow; });
  for (int i = 0; i < 50; ++i) core.Dispatch(1, {1, 1, 0, 0, {}});  // no window takes it: each opens one
  BenchHost host;
  TovaOrderManager manager(core, host, 100);
  constexpr int kTicks = 100000;
  auto start = Clock::now();
  for (int i = 0; i < kTicks; ++i) manager.Tick();
  const double idle = Ms(Clock::now() - start) / kTicks;
  constexpr int kBroadcasts = 10000;
  start = Clock::now();
  for (int i = 0; i < kBroadcasts; ++i) {
    core.MainRecord().Post(0, 32766, 0, 0);
    manager.Tick();
  }
  const double broadcast = Ms(Clock::now() - start) / kBroadcasts;
  std::printf("windows=%zu idle_tick_us=%.3f broadcast_tick_us=%.3f ratio_broadcast_idle=%.1f\n",
              core.OpenWindows().size(), idle * 1000, broadcast * 1000, broadcast / idle);
}

// 50,000 devices and 100,000 users, scanned once; false when not written.
bool WriteBigDatabase(const std::string& path) {
  test::DatabaseBuilder builder;
  builder.settings.scansPerformed = 1;
  uint32_t id = 1;
  for (int i = 0; i < 50000; ++i, ++id) builder.AddNode(test::MakeNode(id, "pc" + std::to_string(i), 1, 0xFFFF));
  for (int i = 0; i < 100000; ++i, ++id) builder.AddNode(test::MakeNode(id, "user" + std::to_string(i), 0, 0xFFFF));
  if (builder.Write(path) == 1) return true;
  std::printf("takeover=failed to write the database\n");
  return false;
}

ClientSetupOptions BenchOptions(const test::TempHome& home) {
  std::ofstream(home.Path() / "machine-id") << "bench\n";
  ClientSetupOptions options;
  options.servicePolling = false;
  options.machineIdFile = home.Path() / "machine-id";
  options.masterFolder = home.Path();
  options.choiceFolder = home.Path();
  return options;
}

// Waits until the mount thread has finished a mount; the time since
// `requested` in ms.
double WaitForMount(ClientSetupData& settings, Clock::time_point requested) {
  while (settings.Mount().Thread().IsBusy() || !settings.Mount().Thread().Mounted()) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (Clock::now() - requested > std::chrono::minutes(5)) break;
  }
  return Ms(Clock::now() - requested);
}

void TakeOver() {
  test::TempHome home;
  const std::string path = (home.Path() / "big.ydb").string();
  if (!WriteBigDatabase(path)) return;
  ClientSetupData settings(nullptr, BenchOptions(home));
  TovaCore core(nullptr);
  BenchHost host(&settings);
  TovaOrderManager manager(core, host, 100);
  for (int i = 0; i < 6; ++i) manager.Tick();  // past the start-up tick

  const auto requested = Clock::now();
  settings.MountDatabase(path);
  // The mount thread works alone; the mount is finished when the thread is
  // no longer busy. Only then does a tick collect and take it over.
  const double mount = WaitForMount(settings, requested);
  double longest = 0;
  for (int i = 0; i < 50 && !host.taken_; ++i) {
    const auto start = Clock::now();
    manager.Tick();
    longest = std::max(longest, Ms(Clock::now() - start));
  }
  std::printf("devices=%zu users=%zu taken=%d mount_ms=%.1f takeover_tick_ms=%.3f ratio_tick_mount=%.4f\n",
              settings.Model()->DeviceCount(), settings.Model()->UserCount(), host.taken_ ? 1 : 0, mount, longest,
              longest / mount);
  settings.Shutdown(true);
}

void WindowTakeOver() {
  qv::testing::OffscreenApplication();
  test::TempHome home;
  const std::string path = (home.Path() / "big.ydb").string();
  if (!WriteBigDatabase(path)) return;
  {
    Registry key;
    if (key.OpenKey("\\Software\\KX Software\\Quorvantis Pro", true)) {
      key.WriteInteger("EnableSetupWizard", 0);
      key.WriteInteger("AutoMount", 0);
    }
  }
  ConsoleServices services;  // no desktop services
  TQuorvantis window(BenchOptions(home), &services, QSize(1280, 1024));
  window.OrderTimer().stop();
  bool taken = false;
  window.takeOverLine = [&taken](const std::string&) { taken = true; };
  for (int i = 0; i < 6; ++i) window.Tick();  // past the start-up tick
  const auto requested = Clock::now();
  window.MountDatabaseFile(path);
  const double mount = WaitForMount(window.Setup(), requested);
  // The take-over tick and the one after it (the refresh it asks for).
  double longest = 0;
  int after = -1;
  for (int i = 0; i < 50 && after < 1; ++i) {
    const auto start = Clock::now();
    window.Tick();
    longest = std::max(longest, Ms(Clock::now() - start));
    if (taken) ++after;
  }
  std::printf("window_devices=%zu window_users=%zu taken=%d mount_ms=%.1f window_takeover_tick_ms=%.1f "
              "ratio_window_tick_mount=%.2f\n",
              window.Setup().Model()->DeviceCount(), window.Setup().Model()->UserCount(), taken ? 1 : 0, mount,
              longest, longest / mount);
  window.Exit();
}

}  // namespace
}  // namespace qv

int main() {
  qv::IdleAndBroadcast();
  qv::TakeOver();
  qv::WindowTakeOver();
  return 0;
}
