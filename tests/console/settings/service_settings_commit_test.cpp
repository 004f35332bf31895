// Two consoles on one database apply settings pages between two engine
// cycles: "\Commit" carries what each console changed against what its page
// read, and the engine's merge keeps both, with every other setting as it
// was.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/settings/registry_server.h"
#include "common/settings/registry_settings_adapter.h"
#include "console/settings/advanced_options_page.h"
#include "console/settings/engine_settings_page.h"
#include "console/settings/settings_channels.h"
#include "console/tools/service_settings_access.h"
#include "engine/core/engine_registry_server.h"
#include "platform/registry.h"
#include "tests/console/tools/tools_fixture.h"

namespace qv {
namespace {

constexpr const char* kServiceKey = "\\Software\\KX Software\\Quorvantis Pro\\Service";
constexpr const char* kCommitKey = "\\Software\\KX Software\\Quorvantis Pro\\Commit";

class ServiceSettingsCommitTest : public test::ToolsFixture {
 protected:
  ServiceSettingsCommitTest() {
    WriteDatabase();
    RegistryValues service;
    service.Set("DatabaseName", RegistryValue::String("net"));
    service.Set("DatabaseDir", RegistryValue::String(home.Path().string() + "/"));
    service.Set("SMTP_Server", RegistryValue::String("mail.local"));
    service.Set("WorkerTimeSec", RegistryValue::Int32(60));
    service.Set("Engine_TimeOut", RegistryValue::Int32(5));
    service.Set("Backup_EnableCriticalRecovery", RegistryValue::Int32(1));
    service.Set("KXO_SyncDate", RegistryValue::Int32(0x12345678));
    Registry key;
    EXPECT_TRUE(key.OpenKey(kServiceKey, true));
    EXPECT_TRUE(key.WriteValues(service).Ok());
  }
  ~ServiceSettingsCommitTest() override {
    for (auto& console : consoles_) console->Shutdown(true);
  }

  // Another console with the database mounted and the service settings read
  // as a console reads them ("\Service", then "\Commit" over it).
  ClientSetupData& Console() {
    std::unique_ptr<ClientSetupData> kept = std::move(settings);
    Mount();
    consoles_.push_back(std::move(settings));
    settings = std::move(kept);
    ClientSetupData& console = *consoles_.back();
    auto adapter = std::make_unique<RegistrySettingsAdapter>(".");
    EXPECT_GT(adapter->Run(true), 0);
    console.ModelRef().SetRegistrySettings(std::move(adapter));
    EXPECT_FALSE(console.IsChangeDenied());
    return console;
  }
  static ServiceSettings& Service(ClientSetupData& console) { return ServiceSettingsServer(console)->Settings(); }

  // The page applied as its Apply button does: "Data saved".
  static void Apply(SettingsPage& page, ClientSetupData& console) {
    SettingsChannels channels(console, true);
    page.Apply(channels);
    EXPECT_EQ(channels.Result().StatusText(), "Data saved");
  }
  static void Load(SettingsPage& page, ClientSetupData& console) {
    SettingsChannels channels(console, true);
    page.Load(channels);
  }

  // The settings "\Commit" holds, by name (the identity left out).
  static std::map<std::string, RegistryValue> Pending() {
    Registry key;
    std::map<std::string, RegistryValue> pending;
    if (!key.OpenKey(kCommitKey, false)) return pending;
    for (const auto& [name, value] : key.Values().Entries()) {
      if (name != "YDB_ID") pending.emplace(name, value);
    }
    return pending;
  }
  static std::set<std::string> PendingNames() {
    std::set<std::string> names;
    for (const auto& [name, value] : Pending()) names.insert(name);
    return names;
  }

  // The settings "\Service" gives the engine, as texts by name.
  static std::map<std::string, std::string> ServiceTexts() {
    EngineRegistryServer engine;
    EXPECT_GT(engine.Run(false), 0) << engine.Log();
    std::map<std::string, std::string> texts;
    for (const auto& info : ServiceSettingTable()) {
      texts.emplace(std::string(info.name), ServiceSettingText(engine.Settings(), info));
    }
    return texts;
  }
  // One engine cycle's part in the settings: the merge of "\Commit" over
  // "\Service", the write-back and the clearing of the merged request.
  static void EngineCycle() {
    EngineRegistryServer engine;
    ASSERT_GT(engine.Run(true), 0) << engine.Log();
    ASSERT_EQ(engine.WriteEngineSettings(0, 5), 1) << engine.Log();
    ASSERT_GE(engine.ClearAppliedCommit(), 0) << engine.Log();
  }
  // The settings whose texts differ between two sets.
  static std::set<std::string> Differences(const std::map<std::string, std::string>& before,
                                            const std::map<std::string, std::string>& after) {
    std::set<std::string> names;
    for (const auto& [name, text] : after) {
      if (before.at(name) != text) names.insert(name);
    }
    return names;
  }

  std::vector<std::unique_ptr<ClientSetupData>> consoles_;
};

TEST_F(ServiceSettingsCommitTest, TwoConsolesApplyingDifferentPagesBetweenCyclesKeepBothChanges) {
  ClientSetupData& first = Console();
  ClientSetupData& second = Console();
  AdvancedOptionsPage advanced;
  EngineSettingsPage engineSettings;
  Load(advanced, first);
  Load(engineSettings, second);
  const auto before = ServiceTexts();

  ASSERT_TRUE(advanced.Set("WorkerTime", "120"));
  Apply(advanced, first);
  ASSERT_TRUE(engineSettings.Set("EngineTimeOut", "30"));
  Apply(engineSettings, second);

  EXPECT_EQ(PendingNames(), (std::set<std::string>{"Engine_TimeOut", "WorkerTimeSec"}));
  EXPECT_EQ(Pending()["WorkerTimeSec"].number, 120);
  EXPECT_EQ(Pending()["Engine_TimeOut"].number, 30);

  EngineCycle();
  const auto merged = ServiceTexts();
  EXPECT_EQ(Differences(before, merged), (std::set<std::string>{"Engine_TimeOut", "WorkerTimeSec"}));
  EXPECT_EQ(merged.at("WorkerTimeSec"), "120");
  EXPECT_EQ(merged.at("Engine_TimeOut"), "30");
  EXPECT_TRUE(Pending().empty()) << "the merged request is cleared";

  // Both change the same setting on pages loaded before either applied:
  // the later Apply wins, as with records.
  ServiceSettingsServer(first)->Run(true);
  ServiceSettingsServer(second)->Run(true);
  AdvancedOptionsPage again;
  AdvancedOptionsPage other;
  Load(again, first);
  Load(other, second);
  ASSERT_TRUE(again.Set("WorkerTime", "200"));
  ASSERT_TRUE(other.Set("WorkerTime", "90"));
  Apply(again, first);
  Apply(other, second);
  EXPECT_EQ(PendingNames(), (std::set<std::string>{"WorkerTimeSec"}));
  EngineCycle();
  EXPECT_EQ(Differences(merged, ServiceTexts()), (std::set<std::string>{"WorkerTimeSec"}));
  EXPECT_EQ(ServiceTexts().at("WorkerTimeSec"), "90");
}

TEST_F(ServiceSettingsCommitTest, AValueChangedAndChangedBackIsNotWritten) {
  ClientSetupData& first = Console();
  ClientSetupData& second = Console();
  EngineSettingsPage engineSettings;
  Load(engineSettings, second);
  ASSERT_TRUE(engineSettings.Set("EngineTimeOut", "30"));
  Apply(engineSettings, second);

  AdvancedOptionsPage advanced;
  Load(advanced, first);
  ASSERT_TRUE(advanced.Set("WorkerTime", "120"));
  ASSERT_TRUE(advanced.Set("WorkerTime", "60"));
  Apply(advanced, first);
  EXPECT_EQ(PendingNames(), (std::set<std::string>{"Engine_TimeOut"})) << "nothing of the first console";
  EXPECT_EQ(Pending()["Engine_TimeOut"].number, 30) << "the other console's change waits on";

  ASSERT_TRUE(advanced.Set("WorkerTime", "120"));
  ASSERT_TRUE(advanced.Set("CriticalRecovery", "0"));
  ASSERT_TRUE(advanced.Set("WorkerTime", "60"));
  Apply(advanced, first);
  EXPECT_EQ(PendingNames(), (std::set<std::string>{"Backup_EnableCriticalRecovery", "Engine_TimeOut"}));
  EXPECT_EQ(Pending()["Backup_EnableCriticalRecovery"].number, 0);
}

TEST_F(ServiceSettingsCommitTest, APageAppliedAfterTheConsoleReadAgainKeepsTheSettingsItDidNotTouch) {
  ClientSetupData& first = Console();
  ClientSetupData& second = Console();
  AdvancedOptionsPage stale;
  AdvancedOptionsPage changing;
  Load(stale, first);
  Load(changing, second);
  ASSERT_TRUE(changing.Set("WorkerTime", "120"));
  Apply(changing, second);
  EngineCycle();

  // The first console takes over the next model and reads the settings
  // again; its page still shows what it loaded before.
  ServiceSettingsServer(first)->Run(true);
  EXPECT_EQ(Service(first).workerTimeSec, 120);
  EXPECT_EQ(stale.Value("WorkerTime"), "60");
  ASSERT_TRUE(stale.Set("CriticalRecovery", "0"));
  Apply(stale, first);
  EXPECT_EQ(PendingNames(), (std::set<std::string>{"Backup_EnableCriticalRecovery"}));
  EXPECT_EQ(Service(first).workerTimeSec, 120) << "the other console's change stays here too";
  EXPECT_FALSE(Service(first).backupEnableCriticalRecovery);

  EngineCycle();
  const auto merged = ServiceTexts();
  EXPECT_EQ(merged.at("WorkerTimeSec"), "120");
  EXPECT_EQ(merged.at("Backup_EnableCriticalRecovery"), "0");
}

}  // namespace
}  // namespace qv
