#include "console/setup/setup_wizard_rules.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/model/commit_record.h"
#include "common/model/commit_writer.h"
#include "common/model/engine_data.h"
#include "console/framework/client_setup_data.h"
#include "tests/console/setup/mount_and_wait.h"
#include "tests/mount/mount_fixture.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

TEST(SetupWizardRules, TheWelcomePageOffersWhatTheMachineCanTake) {
  struct Case {
    const char* name;
    SetupWelcomeFacts facts;
    bool serviceChoice;
    std::string caption;
    int choice;
    bool present;
    bool repair;
  };
  const std::vector<Case> cases = {
      {"first setup", {true, true, false, false}, true, "Setup", 0, false, false},
      {"programs missing", {false, true, false, false}, false, "Setup (Service files not present)", 1, false, false},
      {"data folder not shared", {true, false, false, false}, false, "Setup (run quorvantis-admin prepare first)", 1,
       false, false},
      {"configured machine", {true, true, true, true}, true, "Setup", 0, true, true},
      // A setup time without a key that opens: only the console again.
      {"key gone", {true, true, true, false}, true, "Setup", 1, false, false},
  };
  for (const Case& c : cases) {
    const SetupWelcome welcome = WelcomeRules(c.facts);
    EXPECT_EQ(welcome.serviceChoiceEnabled, c.serviceChoice) << c.name;
    EXPECT_EQ(welcome.caption, c.caption) << c.name;
    EXPECT_EQ(welcome.choice, c.choice) << c.name;
    EXPECT_EQ(welcome.installationPresent, c.present) << c.name;
    EXPECT_EQ(welcome.repairVisible, c.repair) << c.name;
  }
}

TEST(SetupWizardRules, AFirstSetupStartsFromTheStoreAndAConfiguredMachineFromItsValues) {
  SetupChoices first;
  first.runAs.account = "typed";
  WelcomeNext(first, false, "/var/lib/Quorvantis", {});
  EXPECT_EQ(first.storeFolder, "/var/lib/Quorvantis/Store/") << "the case is kept";
  EXPECT_EQ(first.databaseName, "Store");
  EXPECT_EQ(first.defaultDatabase, "/var/lib/Quorvantis/Store/Store.ydb");
  EXPECT_EQ(first.runAs.account, "");
  EXPECT_FALSE(first.keepServices);

  SetupChoices set;
  set.defaultDatabase = "/data/Other.ydb";
  WelcomeNext(set, false, "/var/lib/quorvantis", {});
  EXPECT_EQ(set.defaultDatabase, "/data/Other.ydb") << "a default database already set stays";

  SetupCurrentValues current;
  current.databasePath = "/srv/Net/Main.ydb";
  current.engineAccount = "scan";
  current.logFolder = "/srv/log/";
  current.scanSleep = 12;
  current.preferIPv6 = true;
  current.backupFolder = "/srv/backup/";
  SetupChoices again;
  again.installationPresent = true;
  WelcomeNext(again, true, "/var/lib/quorvantis", current);
  EXPECT_TRUE(again.keepServices) << "Skip Service (re)installation";
  EXPECT_EQ(again.storeFolder, "/srv/Net/");
  EXPECT_EQ(again.databaseName, "Main");
  EXPECT_EQ(again.runAs.account, "scan") << "the polled account";
  EXPECT_EQ(again.logFolder, "/srv/log/");
  EXPECT_EQ(again.scanSleep, 12);
  EXPECT_TRUE(again.preferIPv6);
  EXPECT_EQ(again.backupFolder, "/srv/backup/");

  SetupChoices noDatabase;
  WelcomeNext(noDatabase, true, "/var/lib/quorvantis", {});
  EXPECT_EQ(noDatabase.storeFolder, "/var/lib/quorvantis/Store/");
  EXPECT_EQ(noDatabase.databaseName, "Quorvantis Server Monitoring");

  SetupChoices repair;
  repair.repair = true;
  WelcomeNext(repair, true, "/var/lib/quorvantis", current);
  EXPECT_EQ(repair.databaseName, "Store") << "a repair starts afresh";
}

TEST(SetupWizardRules, TheDatabaseTheServiceSettingsNameIsProposedBeforeANewStore) {
  SetupCurrentValues engine;
  engine.serviceDatabaseDir = "/srv/qv";
  engine.serviceDatabaseName = "quorvantis";
  engine.serviceLogFolder = "/srv/qv/logs/";
  struct Case {
    const char* name;
    bool repairVisible;
    bool repair;
    std::string mounted;  // the model's location
    std::string defaultDatabase;
    std::string storeFolder;
    std::string databaseName;
    std::string wantDefault;
  };
  const std::vector<Case> cases = {
      // A console never set up on a machine whose engine runs.
      {"first setup", false, false, "", "", "/srv/qv/", "quorvantis", "/srv/qv/quorvantis.ydb"},
      {"first setup, default set", false, false, "", "/data/Other.ydb", "/srv/qv/", "quorvantis", "/data/Other.ydb"},
      {"repair", true, true, "/srv/Net/Main.ydb", "", "/srv/qv/", "quorvantis", "/srv/qv/quorvantis.ydb"},
      // The console mounted another file: the engine's database still wins.
      {"configured, another mounted", true, false, "/tmp/copy.ydb", "", "/srv/qv/", "quorvantis", ""},
      {"configured, nothing mounted", true, false, "", "", "/srv/qv/", "quorvantis", ""},
  };
  for (const Case& c : cases) {
    SetupCurrentValues current = engine;
    current.databasePath = c.mounted;
    SetupChoices choices;
    choices.repair = c.repair;
    choices.defaultDatabase = c.defaultDatabase;
    WelcomeNext(choices, c.repairVisible, "/var/lib/quorvantis", current);
    EXPECT_EQ(choices.storeFolder, c.storeFolder) << c.name;
    EXPECT_EQ(choices.databaseName, c.databaseName) << c.name;
    EXPECT_EQ(choices.logFolder, "/srv/qv/logs/") << c.name << ": the engine's logs stay where they are";
    EXPECT_EQ(choices.defaultDatabase, c.wantDefault) << c.name;
  }

  // Only a name and a folder together name a database.
  SetupCurrentValues half;
  half.serviceDatabaseDir = "/srv/qv";
  SetupChoices choices;
  WelcomeNext(choices, false, "/var/lib/quorvantis", half);
  EXPECT_EQ(choices.databaseName, "Store");
  EXPECT_EQ(choices.storeFolder, "/var/lib/quorvantis/Store/");
}

TEST(SetupWizardRules, PageChecksKeepTheWizardOnThePage) {
  SetupChoices choices;
  choices.databaseName = "";
  choices.storeFolder = "/s";
  EXPECT_EQ(StorePageNext(choices)->text, "Please enter a name for the database");
  EXPECT_EQ(StorePageNext(choices)->control, "DB_Name");
  choices.databaseName = "Net";
  choices.storeFolder = "";
  EXPECT_EQ(StorePageNext(choices)->text, "Please select a folder for the database");

  // The database and its commit file lie in the store under the name: a
  // name that leads out of it is refused with the reason, whatever else.
  for (const char* name : {"../x", "..", "a/b", "/tmp/x", "a\\b", "x..y", "sub/../x"}) {
    SetupChoices outside;
    outside.storeFolder = "/s";
    outside.databaseName = name;
    const std::optional<SetupRefusal> refusal = StorePageNext(outside);
    ASSERT_TRUE(refusal) << name;
    EXPECT_EQ(refusal->text, std::string("The database name \"") + name +
                                 "\" may not hold \"/\", \"\\\" or \"..\": the database and its commit file are "
                                 "kept in the database store, under this name");
    EXPECT_EQ(refusal->control, "DB_Name");
    EXPECT_TRUE(outside.defaultDatabase.empty()) << name << ": nothing is computed from it";
  }
  for (const char* name : {"Net", ".net", "net.2", "Store 2026"}) {
    EXPECT_EQ(DatabaseNameRefusal(name), "") << name;
  }

  // A changed name empties the default database; leaving fills it again.
  choices.storeFolder = "/s";
  choices.defaultDatabase = "";
  choices.autoMount = false;
  EXPECT_FALSE(StorePageNext(choices));
  EXPECT_EQ(choices.defaultDatabase, "/s/Net.ydb");
  EXPECT_EQ(choices.logFolder, "/s") << "an empty log folder becomes the store";
  EXPECT_FALSE(StorePageNext(choices));
  EXPECT_TRUE(choices.autoMount) << "a set default database mounts automatically";

  const auto known = [](const std::string& account) { return account == "quorvantis"; };
  SetupChoices service;
  service.runAs.account = "";
  EXPECT_EQ(ServicePageNext(service, known)->text,
            "Please provide a username for the Quorvantis Server Monitoring Service");
  service.runAs.account = "ghost";
  EXPECT_EQ(ServicePageNext(service, known)->text, "The account 'ghost' does not exist on this machine");
  service.runAs.account = "quorvantis";
  EXPECT_FALSE(ServicePageNext(service, known)) << "no password is asked for";
  service.runAs = {true, ""};
  EXPECT_FALSE(ServicePageNext(service, known)) << "root needs no name";
  service.runAs = {false, ""};
  service.keepServices = true;
  EXPECT_FALSE(ServicePageNext(service, known));
}

// The values the wizard shows are those of the database it sets up: the
// file as a console would mount it (its pending commits applied), or the
// console's model when that database is mounted; none for a database that
// does not exist.
TEST(SetupWizardRules, TheEngineValuesShownAreThoseOfTheDatabaseSetUp) {
  test::TempHome home;
  test::TempFolder folder;
  std::ofstream(folder.Path() / "machine-id") << "rules-test\n";
  ClientSetupOptions options;
  options.machineIdFile = folder.Path() / "machine-id";
  options.masterFolder = folder.Path();
  options.choiceFolder = folder.Path();
  options.servicePolling = false;
  ClientSetupData client(nullptr, options);

  SetupChoices choices;
  choices.storeFolder = home.Path().string();
  choices.databaseName = "net";
  const std::string path = SetupDatabasePath(choices);
  EXPECT_EQ(path, (home.Path() / "net.ydb").string());
  EXPECT_FALSE(ReadDatabaseEngineValues(client, path)) << "a new database: the wizard's values stand";

  test::DatabaseBuilder database;
  database.settings.idleMinutes = 7;
  database.settings.engineOptions &= ~kEngineOptionPerNodeFolders;
  database.settings.engineOptions &= ~kEngineOptionPreferIPv4;
  database.settings.discoveryOptions |= kDiscoveryHostsFile;
  database.settings.engineOptions &= ~kEngineOptionWriteAccessDeny;  // every console may commit
  ASSERT_EQ(database.Write(path), 1);
  std::optional<SetupEngineValues> values = ReadDatabaseEngineValues(client, path);
  ASSERT_TRUE(values);
  EXPECT_EQ(values->scanSleep, 7);
  EXPECT_FALSE(values->perDeviceLog);
  EXPECT_TRUE(values->preferIPv6);
  EXPECT_TRUE(values->checkHosts);

  // Another console's change that the engine has not applied yet counts.
  EngineDataStore changed = database.settings;
  changed.idleMinutes = 9;
  const auto section = changed.SectionBytes(kEngineSection);
  ASSERT_EQ(AppendToCommitFile((home.Path() / "net_commit.bdat").string(),
                               BuildCommitRecord(std::string(kCommitEngine), "console2", section))
                .code,
            kCommitAppended);
  values = ReadDatabaseEngineValues(client, path);
  ASSERT_TRUE(values);
  EXPECT_EQ(values->scanSleep, 9);

  // Mounted, the console's model answers (with what this console changed).
  ASSERT_TRUE(test::MountAndWait(client, path));
  client.ModelRef().store.idleMinutes = 11;
  values = ReadDatabaseEngineValues(client, (home.Path() / "." / "net.ydb").string());
  ASSERT_TRUE(values);
  EXPECT_EQ(values->scanSleep, 11);
  client.Shutdown(true);
}

}  // namespace
}  // namespace qv
