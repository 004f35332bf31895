// The location and backup page on a mounted database whose service settings
// were read: the checks that refuse missing folders, what Apply stores, the
// notices beside changed folders, and Linux folders kept as they are.
#include "console/settings/location_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/settings/registry_server.h"
#include "console/settings/settings_channels.h"
#include "console/tools/service_settings_access.h"
#include "tests/console/tools/tools_fixture.h"

namespace qv {
namespace {

class LocationPageTest : public test::ToolsFixture {
 protected:
  void SetUp() override {
    MountDatabase();
    LoadServiceSettings();
    ASSERT_FALSE(settings->IsChangeDenied());
    Service().databaseLog = "/srv/Quorvantis/Logs/";
    Service().databaseScript = "/srv/Quorvantis/Devices/";
    Service().backupDir = "/srv/Backup/";
  }
  ServiceSettings& Service() { return ServiceSettingsServer(*settings)->Settings(); }
  std::string Db() { return home.Path().string() + "/"; }
  // Applies a freshly loaded page with the backup on (compression off) and
  // `value` in `control`: refused with `refusal`, nothing stored.
  void ExpectRefused(const char* control, const std::string& value, const std::string& refusal) {
    SCOPED_TRACE(std::string(control) + "=" + value);
    LocationPage page;
    SettingsChannels channels(*settings, true);
    page.Load(channels);
    ASSERT_TRUE(page.Set("DB_EnableBackup", "1"));
    ASSERT_TRUE(page.Set("DB_BackupCompress", "0"));
    ASSERT_TRUE(page.Set(control, value));
    page.Apply(channels);
    EXPECT_EQ(channels.Result().refused, refusal);
    EXPECT_EQ(channels.Result().StatusText(), "") << "no \"Data saved\" after a refusal";
    EXPECT_FALSE(channels.Result().registryAsked);
    EXPECT_TRUE(Service().backupCompress) << "nothing stored";
  }
};

TEST_F(LocationPageTest, MissingFoldersAreRefusedBeforeAnythingIsStored) {
  struct Case {
    const char* control;
    const char* value;
    const char* refusal;
  } cases[] = {
      {"DB_MainDir", "", "Please select a location for the database"},
      {"DB_LogDir", "c", "Please select a location for the log files"},
      {"DB_ScriptDir", "", "Please select a location per-device files"},
      {"DB_BackupDir", "", "Please select a location for the backup"},
  };
  for (const Case& c : cases) ExpectRefused(c.control, c.value, c.refusal);
}

TEST_F(LocationPageTest, LinuxFoldersShowAndStoreAsTheyAreAndAChangedOneGetsItsNotice) {
  LocationPage page;
  SettingsChannels channels(*settings, true);
  page.Load(channels);
  EXPECT_EQ(page.Value("DB_MainDir"), Db());
  EXPECT_EQ(page.Value("DB_LogDir"), "/srv/Quorvantis/Logs/") << "a Linux folder keeps its case";
  EXPECT_EQ(page.Value("DB_BackupDir"), "/srv/Backup/");

  const std::filesystem::path logs = home.Path() / "NewLogs";
  std::filesystem::create_directories(logs);
  ASSERT_TRUE(page.Set("DB_LogDir", logs.string()));
  page.Apply(channels);
  EXPECT_EQ(channels.Result().StatusText(), "Data saved");
  EXPECT_EQ(channels.Result().registry, 1);
  EXPECT_EQ(Service().databaseLog, logs.string() + "/");
  EXPECT_FALSE(page.Control("DB_MainDirNotice")->visible) << "the database folder is the one the engine uses";
  EXPECT_TRUE(page.Control("DB_LogDirNotice")->visible);
  EXPECT_EQ(page.Value("DB_LogDirNotice"), "Current directory '" + Db() + "'");  // the read's default: the store

  const std::filesystem::path store = home.Path() / "NewStore";
  std::filesystem::create_directories(store);
  ASSERT_TRUE(page.Set("DB_MainDir", store.string()));
  page.Apply(channels);
  EXPECT_EQ(Service().databaseDir, store.string() + "/");
  EXPECT_EQ(page.Value("DB_MainDirNotice"), "Current directory '" + Db() + "'");
}

TEST_F(LocationPageTest, AChangedFolderMustBeAFolderHereAndTheDatabaseFolderHoldNoOtherDatabase) {
  const std::filesystem::path file = home.Path() / "plain.txt";
  std::ofstream(file) << "x";
  const std::filesystem::path copy = home.Path() / "copy";
  std::filesystem::create_directories(copy);
  const std::string name = std::filesystem::path(Model().location.databasePath).filename().string();
  std::ofstream(copy / name) << "another database";
  const std::string missing = (home.Path() / "missing").string() + "/";
  struct Case {
    const char* control;
    std::string value;
    std::string refusal;
  } cases[] = {
      {"DB_MainDir", missing, "The database folder '" + missing + "' does not exist"},
      {"DB_LogDir", missing, "The log folder '" + missing + "' does not exist"},
      {"DB_ScriptDir", missing, "The per-device folder '" + missing + "' does not exist"},
      {"DB_BackupDir", missing, "The backup folder '" + missing + "' does not exist"},
      {"DB_LogDir", file.string(), "The log folder '" + file.string() + "/' is not a folder"},
      {"DB_MainDir", "d:\\data", "The database folder 'd:\\data\\' cannot be reached from this computer"},
      {"DB_MainDir", copy.string(),
       "The database folder '" + copy.string() + "/' already holds a database '" + name +
           "'; the engine does not move a database over another"},
  };
  for (const Case& c : cases) ExpectRefused(c.control, c.value, c.refusal);
  EXPECT_FALSE(std::filesystem::exists(missing));

  // Folders as they were loaded are the ones in use (the backup folder the
  // engine makes at its first backup): taken unchecked. So is a missing
  // backup folder while the backup is off.
  LocationPage page;
  SettingsChannels channels(*settings, true);
  page.Load(channels);
  ASSERT_TRUE(page.Set("DB_BackupDir", missing));
  ASSERT_TRUE(page.Set("DB_EnableBackup", "0"));
  page.Apply(channels);
  EXPECT_EQ(channels.Result().StatusText(), "Data saved");
  page.Load(channels);
  ASSERT_TRUE(page.Set("DB_EnableBackup", "1"));
  channels.Reset();
  page.Apply(channels);
  EXPECT_EQ(channels.Result().StatusText(), "Data saved") << "the stored backup folder, not one the user typed";
}

TEST_F(LocationPageTest, AnEmptyBackupFolderWithTheBackupOffKeepsTheStoredFolder) {
  LocationPage page;
  SettingsChannels channels(*settings, true);
  page.Load(channels);
  ASSERT_TRUE(page.Set("DB_EnableBackup", "0", &channels));
  EXPECT_FALSE(page.Control("DB_BackupDir")->enabled);
  ASSERT_TRUE(page.Set("DB_BackupDir", ""));
  page.Apply(channels);
  EXPECT_TRUE(channels.Result().Saved());
  EXPECT_FALSE(Service().backupEnable);
  EXPECT_EQ(Service().backupDir, "/srv/Backup/") << "never \"\\\", a root for a later backup";
}

}  // namespace
}  // namespace qv
