// A database for the device window's tests, written by the engine's writer
// (DatabaseBuilder) with every console allowed to commit, its history and
// audits stored the way the engine's save leaves them, and mounted by a
// console settings object on its own mount thread. Heads are built with the
// helpers below: a state head from its start to its end, an identity head
// from its start.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/base/time_tag.h"
#include "common/records/dynamic_data.h"
#include "common/records/engine_data_store.h"
#include "common/settings/registry_settings_adapter.h"
#include "console/framework/client_setup_data.h"
#include "platform/registry.h"
#include "tests/mount/mount_fixture.h"
#include "tests/support/stored_history.h"
#include "tests/support/temp_home.h"

namespace qv::test {

// 2026-03-<day> <hour>:00.
inline TimeTag Day(int day, int hour = 8) {
  return TimeTag::FromRaw(TimeTag::Pack(*DateTime::FromCivil({2026, 3, day, hour, 0})));
}

class DeviceDatabaseFixture : public ::testing::Test {
 protected:
  DeviceDatabaseFixture() {
    std::ofstream(folder.Path() / "machine-id") << "device-window-test\n";
    options.machineIdFile = folder.Path() / "machine-id";
    options.masterFolder = folder.Path();
    options.choiceFolder = folder.Path();
    options.servicePolling = false;
    builder.settings.engineOptions &= ~kEngineOptionWriteAccessDeny;  // this console may commit
    builder.settings.scansPerformed = 10;
    builder.settings.firstScan = Day(1).Decode().Value();
    builder.settings.lastScan = Day(20).Decode().Value();
    builder.settings.lastScanTimeTag = Day(20).Raw();
  }
  ~DeviceDatabaseFixture() override {
    if (settings) settings->Shutdown(true);
  }

  std::string Db() const { return (home.Path() / "net.ydb").string(); }
  void WriteDatabase() { ASSERT_EQ(builder.Write(Db()), 1); }
  void StoreHistory(const std::string& device, const StoredHistory& history) {
    const Status stored = StoreDeviceHistory(Db(), device, history);
    ASSERT_TRUE(stored.IsOk()) << stored.Text();
  }
  // Mounts the written database on a new settings object's mount thread.
  ClientSetupData& Mount() {
    if (settings) settings->Shutdown(true);
    settings = std::make_unique<ClientSetupData>(nullptr, options);
    settings->MountDatabase(Db());
    WaitForTheMount();
    EXPECT_TRUE(settings->IsMounted()) << "the database did not mount";
    return *settings;
  }

  // The same settings object mounts the database file again, as the
  // console does when the file changed: the model takes the new contents in
  // place, and the records it held before are gone.
  void MountAgain() {
    settings->MountDatabase(Db());
    WaitForTheMount();
    EXPECT_TRUE(settings->IsMounted()) << "the database did not mount again";
  }

  // Polls the settings object until its mount thread has answered (at most
  // ten seconds).
  void WaitForTheMount() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      settings->Poll(false);
      if (!settings->Mount().IsMountPending()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // Writes the database file anew and mounts it again (MountAgain), then
  // reads its service settings as the console does after a mount; with
  // `readOnly` as a database of another generation, which mounts read-only.
  void RewriteAndMountAgain(bool readOnly) {
    if (readOnly) builder.UseGeneration(2);
    std::filesystem::remove(Db());
    WriteDatabase();
    MountAgain();
    LoadServiceSettings();
  }

  // The service settings of the mounted database, loaded into its model:
  // a console that may change the database (ClientSetupData::IsChangeDenied).
  void LoadServiceSettings() {
    Registry key;
    ASSERT_TRUE(key.OpenKey("\\Software\\KX Software\\Quorvantis Pro\\Service", true));
    ASSERT_TRUE(key.WriteString("DatabaseName", "net").Ok());
    ASSERT_TRUE(key.WriteString("DatabaseDir", home.Path().string() + "/").Ok());
    key.CloseKey();
    auto adapter = std::make_unique<RegistrySettingsAdapter>(".");
    ASSERT_GT(adapter->Run(false), 0);
    settings->ModelRef().SetRegistrySettings(std::move(adapter));
  }

  TempHome home;
  TempFolder folder;
  ClientSetupOptions options;
  DatabaseBuilder builder;
  std::unique_ptr<ClientSetupData> settings;
};

}  // namespace qv::test
