// The location and backup page on a mounted database whose service settings
// were read: the checks that refuse missing folders, what Apply stores, the
// notices beside changed folders, and Linux folders kept as they are.
#include "console/settings/location_page.h"

#include <gtest/gtest.h>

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
  for (const Case& c : cases) {
    LocationPage page;
    SettingsChannels channels(*settings, true);
    page.Load(channels);
    ASSERT_TRUE(page.Set("DB_EnableBackup", "1"));
    ASSERT_TRUE(page.Set("DB_BackupCompress", "0"));
    ASSERT_TRUE(page.Set(c.control, c.value));
    page.Apply(channels);
    EXPECT_EQ(channels.Result().refused, c.refusal);
    EXPECT_EQ(channels.Result().StatusText(), "") << "no \"Data saved\" after a refusal";
    EXPECT_FALSE(channels.Result().registryAsked);
    EXPECT_TRUE(Service().backupCompress) << c.control << ": nothing stored";
  }
}

TEST_F(LocationPageTest, LinuxFoldersShowAndStoreAsTheyAreAndAChangedOneGetsItsNotice) {
  LocationPage page;
  SettingsChannels channels(*settings, true);
  page.Load(channels);
  EXPECT_EQ(page.Value("DB_MainDir"), Db());
  EXPECT_EQ(page.Value("DB_LogDir"), "/srv/Quorvantis/Logs/") << "a Linux folder keeps its case";
  EXPECT_EQ(page.Value("DB_BackupDir"), "/srv/Backup/");

  ASSERT_TRUE(page.Set("DB_LogDir", "/srv/Quorvantis/NewLogs"));
  page.Apply(channels);
  EXPECT_EQ(channels.Result().StatusText(), "Data saved");
  EXPECT_EQ(channels.Result().registry, 1);
  EXPECT_EQ(Service().databaseLog, "/srv/Quorvantis/NewLogs/");
  EXPECT_FALSE(page.Control("DB_MainDirNotice")->visible) << "the database folder is the one the engine uses";
  EXPECT_TRUE(page.Control("DB_LogDirNotice")->visible);
  EXPECT_EQ(page.Value("DB_LogDirNotice"), "Current directory '" + Db() + "'");  // the read's default: the store

  ASSERT_TRUE(page.Set("DB_MainDir", "d"));
  page.Apply(channels);
  EXPECT_EQ(Service().databaseDir, "d\\");
  EXPECT_EQ(page.Value("DB_MainDirNotice"), "Current directory '" + Db() + "'");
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
