#include "tests/console/settings/snapshots/settings_window_snapshots.h"

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "common/model/engine_data.h"
#include "common/records/engine_data_store.h"
#include "common/settings/registry_settings_adapter.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/field_chooser.h"
#include "console/framework/tova_core.h"
#include "console/settings/qt/settings_window.h"
#include "platform/clock.h"
#include "platform/data_folder.h"
#include "platform/registry.h"
#include "tests/mount/mount_fixture.h"
#include "tests/support/console_service_fakes.h"

namespace qv::test {

QPixmap SettingsWindowSnapshot(int32_t tag, bool restricted) {
  SettingsSnapshotSetup setup;
  setup.restricted = restricted;
  return SettingsWindowSnapshot(tag, setup);
}

QPixmap SettingsWindowSnapshot(int32_t tag, const SettingsSnapshotSetup& setup) {
  const bool restricted = setup.restricted;
  const std::filesystem::path folder = DataFolder();
  const std::string path = (folder / "settings.ydb").string();
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  DatabaseBuilder builder;
  if (!restricted) builder.settings.engineOptions &= ~kEngineOptionWriteAccessDeny;
  builder.settings.restrictionWord = kRestrictAdvancedOptions;
  builder.settings.scansPerformed = 12;
  builder.settings.rediscoverMinutes = 30;
  for (int hour = 0; hour < 24; ++hour) {
    builder.settings.computerUtilisation.hourlyMin[hour] = static_cast<uint16_t>(hour < 8 ? 1 : 9);
    builder.settings.computerUtilisation.hourlyMax[hour] = static_cast<uint16_t>(hour < 8 ? 3 : 14);
  }
  builder.settings.computerUtilisation.todayMin = 2;
  builder.settings.computerUtilisation.todayMax = 12;
  builder.AddNode(MakeNode(1, "pc-lab-07", 1, 0xFFFF));
  builder.AddNode(MakeNode(2, "srv-files", 3, 0xFFFF));
  if (setup.build) setup.build(builder);
  if (builder.Write(path) != 1) return {};
  {
    Registry key;
    if (!key.OpenKey("\\Software\\KX Software\\Quorvantis Pro\\Service", true)) return {};
    key.WriteString("DatabaseName", "settings");
    key.WriteString("DatabaseDir", folder.string() + "/");
    key.WriteString("DatabaseLog", "/srv/Quorvantis/Logs/");
  }
  InstallRegistrySettings();
  ClientSetupOptions options;
  options.servicePolling = false;
  ClientSetupData settings(nullptr, options);
  settings.MountDatabase(path);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    settings.Poll(false);
    if (!settings.Mount().IsMountPending()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!settings.IsMounted()) return {};
  if (setup.serviceSettings) {
    auto adapter = std::make_unique<RegistrySettingsAdapter>(".");
    if (adapter->Run(false) <= 0) return {};
    settings.ModelRef().SetRegistrySettings(std::move(adapter));
  }
  if (settings.Choosers().devices.Count() == 0) {
    // A few columns where no master file ships beside the tool.
    FieldChooserControl& devices = settings.Choosers().devices;
    devices.AddOrUpdate(1, 1, 1, 120, "Name", "The device's name");
    devices.AddOrUpdate(2, 3, 2, 100, "IP address", "The device's address");
    devices.AddOrUpdate(3, 3, FieldChooserElement::kNotShown, 100, "MAC address", "The hardware address");
    devices.AddOrUpdate(4, 4, FieldChooserElement::kNotShown, 80, "CPU", "The processor");
    devices.AddOrUpdate(5, 8, FieldChooserElement::kNotShown, 80, "Operating system", "The system's name");
  }
  static ConsoleServices services;  // nothing leaves the process
  static RecordingMessages messages;
  services.clock = &SystemClock();
  services.messages = &messages;
  TovaOrder record;
  TovaOrder main;
  TovaActiveEditor entry;
  entry.group = TPreferences::kKind;
  entry.record = &record;
  entry.mainRecord = &main;
  QPixmap picture;
  {
    TPreferences window(entry, services, settings);
    window.HandleOrder({TPreferences::kKind, tag, 0, 0});
    window.show();
    QCoreApplication::processEvents();
    QWidget* shown = setup.act ? setup.act(window) : nullptr;
    QCoreApplication::processEvents();
    picture = shown != nullptr ? shown->grab() : window.grab();
    window.SetBusy(false);
    window.hide();
  }
  settings.Shutdown(true);
  return picture;
}

}  // namespace qv::test
