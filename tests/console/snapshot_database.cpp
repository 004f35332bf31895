#include "tests/console/snapshot_database.h"

#include <QCoreApplication>

#include <chrono>
#include <filesystem>
#include <thread>

#include "common/model/engine_data.h"
#include "common/settings/registry_settings_adapter.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/console_services.h"
#include "console/framework/tova_core.h"
#include "platform/registry.h"

namespace qv::test {

bool MountSnapshotDatabase(ClientSetupData& settings, const std::string& path) {
  settings.MountDatabase(path);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    settings.Poll(false);
    if (!settings.Mount().IsMountPending()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return settings.IsMounted();
}

void LoadSnapshotServiceSettings(ClientSetupData& settings, const std::string& path) {
  const std::filesystem::path file(path);
  Registry key;
  if (!key.OpenKey("\\Software\\KX Software\\Quorvantis Pro\\Service", true)) return;
  (void)key.WriteString("DatabaseName", file.stem().string());
  (void)key.WriteString("DatabaseDir", file.parent_path().string() + "/");
  key.CloseKey();
  auto adapter = std::make_unique<RegistrySettingsAdapter>(".");
  if (adapter->Run(false) > 0) settings.ModelRef().SetRegistrySettings(std::move(adapter));
}

QPixmap SnapshotWindow(const std::string& path, bool changesAllowed, int group, const std::string& displayName,
                       const SnapshotWindowMaker& make) {
  ClientSetupOptions options;
  options.servicePolling = false;
  ClientSetupData settings(nullptr, options);
  QPixmap picture;
  if (MountSnapshotDatabase(settings, path)) {
    if (changesAllowed) LoadSnapshotServiceSettings(settings, path);
    static ConsoleServices services;  // nothing leaves the process
    TovaOrder record;
    TovaActiveEditor entry;
    entry.group = group;
    entry.record = &record;
    entry.displayName = displayName;
    {
      const std::unique_ptr<QWidget> window = make(entry, services, settings);
      window->show();
      QCoreApplication::processEvents();
      picture = window->grab();
      window->hide();
    }
    record.TakeOrders();
  }
  settings.Shutdown(true);
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  return picture;
}

}  // namespace qv::test
