#include "console/setup/setup_commit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "common/model/commit_record.h"
#include "common/model/engine_data.h"
#include "common/records/device_list.h"
#include "common/records/engine_data_store.h"
#include "common/settings/registry_settings_adapter.h"
#include "console/framework/client_setup_data.h"
#include "console/setup/setup_model_pages.h"
#include "platform/machine_name.h"
#include "platform/registry.h"
#include "tests/console/settings/recording_services.h"
#include "tests/console/setup/mount_and_wait.h"
#include "tests/mount/mount_fixture.h"
#include "tests/support/file_contents.h"
#include "tests/support/manual_clock.h"
#include "tests/support/run_command.h"
#include "tests/support/scoped_umask.h"
#include "tests/support/temp_home.h"
#include "tests/support/sent_commits.h"

namespace qv {
namespace {

constexpr char kSystemKey[] = "\\Software\\KX Software\\Quorvantis Pro";
constexpr char kServiceKey[] = "\\Software\\KX Software\\Quorvantis Pro\\Service";
constexpr char kCommitKey[] = "\\Software\\KX Software\\Quorvantis Pro\\Commit";

using Lines = std::vector<std::string>;

class SetupCommitTest : public ::testing::Test {
 protected:
  SetupCommitTest() {
    std::ofstream(folder.Path() / "machine-id") << "setup-test\n";
    options.machineIdFile = folder.Path() / "machine-id";
    options.masterFolder = folder.Path();
    options.choiceFolder = folder.Path();
    options.servicePolling = false;
    std::filesystem::create_directories(programs.Path());
    std::ofstream(programs.Path() / "default_QV.xml") << "<devices/>\n";
    choices.storeFolder = (home.Path() / "Store").string();
    choices.databaseName = "Store";
    choices.defaultDatabase = (home.Path() / "Store" / "Store.ydb").string();
    choices.runAs = {false, "quorvantis"};
    choices.backupFolder = (home.Path() / "backup").string();
  }

  SetupCommitSeams Seams(ClientSetupData& client) {
    SetupCommitSeams seams;
    seams.client = &client;
    seams.services = &services;
    seams.clock = &clock;
    seams.pages = &pages.emplace(client);
    seams.templates = [this](EngineData&, const std::filesystem::path& templates) {
      templateFolders.push_back(templates);
      return 3;
    };
    seams.grant = [](const std::string&) -> std::optional<int> { return 0; };
    seams.programFolder = programs.Path().string() + "/";
    seams.machineName = LocalMachineName();
    return seams;
  }

  // Runs a whole setup in a console of its own; its log.
  SetupCommit Run() {
    ClientSetupData client(nullptr, options);
    SetupCommit commit(choices, Seams(client));
    while (commit.Step()) {
    }
    EXPECT_TRUE(commit.Done());
    autoSync = client.autoSync;
    return commit;
  }

  static std::optional<std::string> StringValue(const char* key, const char* name) {
    Registry registry;
    if (!registry.OpenKey(key, false)) return std::nullopt;
    std::string value;
    if (!registry.ReadString(name, value).Ok()) return std::nullopt;
    return value;
  }
  static std::optional<int32_t> IntegerValue(const char* key, const char* name) {
    Registry registry;
    if (!registry.OpenKey(key, false)) return std::nullopt;
    int32_t value = 0;
    if (!registry.ReadInteger(name, value).Ok()) return std::nullopt;
    return value;
  }
  std::vector<std::uint8_t> CommitImage() const {
    std::ifstream in(home.Path() / "Store" / "Store_commit.bdat", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  test::TempHome home;
  test::TempFolder folder;
  test::TempFolder programs;
  ClientSetupOptions options;
  SetupChoices choices;
  test::RecordingServiceManager services;
  test::ManualClock clock;
  std::optional<ModelSetupPages> pages;
  std::vector<std::filesystem::path> templateFolders;
  bool autoSync = false;
};

TEST_F(SetupCommitTest, AFirstSetupWritesEverythingInstallsBothServicesAndStartsTheControlService) {
  const SetupCommit done = Run();
  const Lines expected = {"Creating settings for the client",
                          "Saving settings for the client",
                          "Client setup complete",
                          "Creating settings for the service",
                          "Loading port names",
                          kNoPortListLine,
                          "Loading port names. done",
                          "Default device list file inserted",
                          "Injecting monitor templates",
                          "3 monitors inserted",
                          "Service settings created",
                          "Installing service",
                          "Assigning run-as-a-service privilege to quorvantis (0)",
                          "Service installed successfully",
                          "Service installed successfully",
                          "...Starting Service",
                          "Service status: Idle. ",
                          "The installation is now complete.",
                          "Quorvantis Server Monitoring Service will now begin with the initial scan. After the scan "
                          "completes, it's possible to mount the database.",
                          "",
                          "Setup complete"};
  EXPECT_EQ(done.Log(), expected);
  EXPECT_FALSE(done.Failed());
  EXPECT_TRUE(done.Complete());
  EXPECT_EQ(done.Message(), SetupCommit::CompletionText());
  EXPECT_TRUE(autoSync);
  EXPECT_EQ(clock.TotalSlept(), std::chrono::seconds(2)) << "the two waits after the start";

  // The engine first, then the control service, which alone is started.
  EXPECT_EQ(services.calls, (Lines{"install QuorvantisEngine2", "install QuorvantisController2",
                                   "start QuorvantisController2"}));
  EXPECT_EQ(templateFolders, std::vector<std::filesystem::path>{programs.Path() / "Templates"});
  EXPECT_TRUE(std::filesystem::exists(home.Path() / "Store" / "default_QV.xml"));

  // The console's values.
  EXPECT_EQ(StringValue(kSystemKey, "Defaultdatabase"), choices.defaultDatabase);
  EXPECT_EQ(IntegerValue(kSystemKey, "EnableSetupWizard"), 0);
  Registry console;
  ASSERT_TRUE(console.OpenKey(kSystemKey, false));
  DateTime setupTime;
  ASSERT_TRUE(console.ReadDateTime("SetupTime", setupTime).Ok());
  EXPECT_NE(setupTime.Value(), 0.0);
  // "\Service", folders with their trailing "/" and their case.
  EXPECT_EQ(StringValue(kServiceKey, "DatabaseName"), "Store");
  EXPECT_EQ(StringValue(kServiceKey, "DatabaseDir"), (home.Path() / "Store").string() + "/");
  EXPECT_EQ(StringValue(kServiceKey, "DatabaseLog"), (home.Path() / "Store").string() + "/");
  EXPECT_EQ(IntegerValue(kServiceKey, "ClientBuild"), 322);
  EXPECT_EQ(StringValue(kServiceKey, "BackupDir"), (home.Path() / "backup").string() + "/");
  EXPECT_EQ(IntegerValue(kServiceKey, "Backup_Enable"), 1);
  EXPECT_EQ(IntegerValue(kServiceKey, "Backup_Compress"), 1);

  // The engine settings wait in the commit file beside the new database:
  // the block as a new database holds it, with the wizard's four values.
  const std::vector<std::uint8_t> image = CommitImage();
  ASSERT_TRUE(ScanCommitImage(image).Complete(image.size()));
  const std::vector<CommitRecordView> records = test::SentRecords(image);
  Lines kinds;
  for (const CommitRecordView& record : records) kinds.push_back(record.head.Kind());
  EXPECT_EQ(kinds, (Lines{"_Engine", "_Engine", "_Engine", "_EngineC", "_Engine"}));
  EngineDataStore last;
  last.SetDefaults();
  last.ApplySection(kEngineSection, records[4].payload);
  EXPECT_EQ(records[4].head.Sender(), LocalMachineName());
  EXPECT_EQ(last.probeTimeoutMs, 1000u) << "not the 1-ms initial state of a spin box";
  EXPECT_EQ(last.idleMinutes, 5u);
  EXPECT_NE(last.engineOptions & kEngineOptionPerNodeFolders, 0u);
  EXPECT_NE(last.engineOptions & kEngineOptionEventFile, 0u);
  EXPECT_NE(last.engineOptions & kEngineOptionPreferIPv4, 0u) << "IPv6 not preferred";
  EXPECT_EQ(last.discoveryOptions & kDiscoveryHostsFile, 0u);
  EngineDataStore defaults;
  defaults.SetDefaults();
  const uint32_t kept = kEngineOptionTrendInformation | kEngineOptionServiceLog | kEngineOptionProbeAllDevices;
  EXPECT_EQ(last.engineOptions & kept, defaults.engineOptions & kept) << "options the wizard does not set keep theirs";
}

// The device list the build ships beside the program reaches a new store
// with its log line, and it is a list the console and the engine read.
TEST_F(SetupCommitTest, TheShippedDefaultDeviceListReachesANewStoreAndParses) {
  const std::filesystem::path shipped = test::BuiltProgram("console/default_QV.xml");
  ASSERT_TRUE(std::filesystem::is_regular_file(shipped)) << shipped;
  // qvdiag's set-up looks beside qvdiag: the build puts the same file there.
  const std::filesystem::path besideQvdiag = test::BuiltProgram("tools/qvdiag/default_QV.xml");
  ASSERT_TRUE(std::filesystem::is_regular_file(besideQvdiag)) << besideQvdiag;
  EXPECT_EQ(test::ReadFile(besideQvdiag), test::ReadFile(shipped));
  std::filesystem::copy_file(shipped, programs.Path() / "default_QV.xml",
                             std::filesystem::copy_options::overwrite_existing);

  const SetupCommit done = Run();
  ASSERT_FALSE(done.Failed());
  const Lines log = done.Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "Default device list file inserted"), log.end());
  const std::filesystem::path inserted = home.Path() / "Store" / "default_QV.xml";
  ASSERT_TRUE(std::filesystem::is_regular_file(inserted));
  EXPECT_EQ(test::ReadFile(inserted), test::ReadFile(shipped));

  DeviceListControl list;
  ASSERT_EQ(list.Load((home.Path() / "Store").string(), "default_QV.xml"), 1) << list.LastStatus().Text();
  EXPECT_FALSE(list.IsTextFile());
  EXPECT_EQ(list.ListName(), "default");
  EXPECT_EQ(list.Description(), "Default device list");
  for (const DeviceListEntry* entry : list.Entries()) EXPECT_TRUE(entry->IsValid()) << entry->Name();

  // A second run finds the file there and leaves it alone, without the line.
  std::ofstream(inserted, std::ios::app) << "<!-- edited -->\n";
  const std::string edited = test::ReadFile(inserted);
  const SetupCommit again = Run();
  const Lines againLog = again.Log();
  EXPECT_EQ(std::find(againLog.begin(), againLog.end(), "Default device list file inserted"), againLog.end());
  EXPECT_EQ(test::ReadFile(inserted), edited);
}

TEST_F(SetupCommitTest, TheFoldersAndFilesItMakesAreTheGroupsWhateverTheUmask) {
  choices.storeFolder = (home.Path() / "srv" / "Store").string();
  choices.defaultDatabase = (home.Path() / "srv" / "Store" / "Store.ydb").string();
  choices.logFolder = (home.Path() / "logs" / "engine").string();
  std::filesystem::permissions(programs.Path() / "default_QV.xml", std::filesystem::perms(0644));
  {
    test::ScopedUmask mask(022);
    EXPECT_FALSE(Run().Failed());
  }
  for (const char* made : {"srv", "srv/Store", "logs", "logs/engine"}) {
    EXPECT_EQ(test::PermissionBitsOf(home.Path() / made), 02770u) << made;
  }
  // The shipped list, 0644 beside the program, is the group's beside the
  // database.
  ASSERT_TRUE(std::filesystem::is_regular_file(home.Path() / "srv/Store/default_QV.xml"));
  EXPECT_EQ(test::PermissionBitsOf(home.Path() / "srv/Store/default_QV.xml"), 0660u);
}

// A link planted where the device list goes is never written through.
TEST_F(SetupCommitTest, TheDeviceListIsNeverWrittenThroughALink) {
  const std::filesystem::path store = home.Path() / "Store";
  std::filesystem::create_directories(store);
  const std::filesystem::path elsewhere = home.Path() / "elsewhere.xml";
  std::filesystem::create_symlink(elsewhere, store / "default_QV.xml");
  const SetupCommit done = Run();
  EXPECT_FALSE(done.Failed());
  EXPECT_FALSE(std::filesystem::exists(elsewhere)) << "the link was followed";
  const Lines log = done.Log();
  EXPECT_EQ(std::find(log.begin(), log.end(), "Default device list file inserted"), log.end());
}

TEST_F(SetupCommitTest, TheWizardsFourChoicesReachTheEngineSettings) {
  choices.scanSleep = 17;
  choices.checkHosts = true;
  choices.preferIPv6 = true;
  choices.perDeviceLog = false;
  ASSERT_TRUE(Run().Complete());
  const std::vector<std::uint8_t> image = CommitImage();
  const std::vector<CommitRecordView> records = test::SentRecords(image);
  ASSERT_EQ(records.size(), 5u);
  EngineDataStore last;
  last.SetDefaults();
  last.ApplySection(kEngineSection, records[4].payload);
  EXPECT_EQ(last.idleMinutes, 17u);
  EXPECT_NE(last.discoveryOptions & kDiscoveryHostsFile, 0u);
  EXPECT_EQ(last.engineOptions & kEngineOptionPreferIPv4, 0u);
  EXPECT_EQ(last.engineOptions & (kEngineOptionPerNodeFolders | kEngineOptionEventFile), 0u);
}

TEST_F(SetupCommitTest, OnlyANewDatabaseGetsTheAccessEntry) {
  for (const bool exists : {false, true}) {
    std::filesystem::remove_all(home.Path() / "Store");
    if (exists) {
      // A database whose list is empty and lets every console commit.
      std::filesystem::create_directories(home.Path() / "Store");
      test::DatabaseBuilder database;
      database.settings.engineOptions &= ~kEngineOptionWriteAccessDeny;
      ASSERT_EQ(database.Write(home.Path() / "Store" / "Store.ydb"), 1);
    }
    ClientSetupData client(nullptr, options);
    services.installed.clear();
    SetupCommit commit(choices, Seams(client));
    commit.Run();
    EXPECT_FALSE(commit.Failed()) << "database present: " << exists << ::testing::PrintToString(commit.Log());
    const PortMappings* access = client.ModelRef().PortTable(kPortMapWriteAccess);
    const bool named = access != nullptr && access->HasName(LocalMachineName());
    EXPECT_EQ(named, !exists) << "database present: " << exists;
    client.Shutdown(true);
  }
}

// The database the wizard sets up exists, but the console has nothing (or
// another database) mounted: it is mounted first, so that what the wizard
// applies goes against its own records and its write-access list, which
// names this machine as the engine left it. A file that does not mount
// stops the run with the reason.
TEST_F(SetupCommitTest, AnExistingDatabaseIsMountedBeforeAnythingIsAppliedToIt) {
  std::filesystem::create_directories(home.Path() / "Store");
  const std::filesystem::path path = home.Path() / "Store" / "Store.ydb";
  test::DatabaseBuilder database;
  database.settings.idleMinutes = 7;
  database.settings.highestMonitorId = 40;
  PortMappings access(kPortMapWriteAccess);
  ASSERT_GT(access.Add({1, LocalMachineName(), false, false}, false), 0);
  database.AddPortBlock(access);
  database.AddNode(test::MakeNode(3, "engine-host", 1, 0xFFFF));
  ASSERT_EQ(database.Write(path), 1);
  test::DatabaseBuilder other;
  other.settings.engineOptions &= ~kEngineOptionWriteAccessDeny;
  ASSERT_EQ(other.Write(home.Path() / "other.ydb"), 1);
  choices.scanSleep = 12;
  choices.keepServices = true;

  for (const bool otherMounted : {false, true}) {
    SCOPED_TRACE(otherMounted ? "another database mounted" : "nothing mounted");
    std::filesystem::remove(home.Path() / "Store" / "Store_commit.bdat");
    ClientSetupData client(nullptr, options);
    if (otherMounted) {
      ASSERT_TRUE(test::MountAndWait(client, (home.Path() / "other.ydb").string()));
    }
    SetupCommitSeams seams = Seams(client);
    int nextMonitorId = 0;
    seams.templates = [&nextMonitorId](EngineData& model, const std::filesystem::path&) {
      nextMonitorId = model.store.highestMonitorId + 1;
      return 0;
    };
    SetupCommit commit(choices, seams);
    commit.Run();
    const Lines& log = commit.Log();
    EXPECT_FALSE(commit.Failed()) << ::testing::PrintToString(log);
    EXPECT_NE(std::find(log.begin(), log.end(), "Mounting " + path.string()), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Database mounted"), log.end());
    EXPECT_EQ(log.back(), "Setup complete");
    EXPECT_NE(client.ModelRef().FindNodeByName(nullptr, "engine-host", kAnyDomainId, false), nullptr);
    EXPECT_EQ(nextMonitorId, 41) << "new monitors are numbered after the database's own";
    EXPECT_TRUE(client.TakeCommitErrors().empty());
    // The scan's records point into the image: it is kept while they are read.
    const std::vector<std::uint8_t> image = CommitImage();
    const CommitFileScan scan = ScanCommitImage(image);
    ASSERT_FALSE(scan.records.empty());
    EngineDataStore sent;
    sent.SetDefaults();
    sent.ApplySection(kEngineSection, scan.records.back().payload);
    EXPECT_EQ(sent.idleMinutes, 12u);
    client.Shutdown(true);
  }

  // Mounted already: not mounted again.
  {
    ClientSetupData client(nullptr, options);
    ASSERT_TRUE(test::MountAndWait(client, path.string()));
    SetupCommit commit(choices, Seams(client));
    commit.Run();
    EXPECT_FALSE(commit.Failed());
    const Lines& log = commit.Log();
    EXPECT_EQ(std::find(log.begin(), log.end(), "Mounting " + path.string()), log.end());
    client.Shutdown(true);
  }

  // Not a database: the run stops before anything is applied.
  std::filesystem::remove(home.Path() / "Store" / "Store_commit.bdat");
  std::ofstream(path, std::ios::trunc) << "not a database";
  ClientSetupData client(nullptr, options);
  SetupCommit commit(choices, Seams(client));
  commit.Run();
  EXPECT_TRUE(commit.Failed());
  ASSERT_GE(commit.Log().size(), 3u);
  EXPECT_EQ(commit.Log()[commit.Log().size() - 3].rfind("Error: Could not mount the database " + path.string(), 0), 0u)
      << ::testing::PrintToString(commit.Log());
  EXPECT_EQ(commit.Log().back(), "Setup incomplete");
  EXPECT_FALSE(std::filesystem::exists(home.Path() / "Store" / "Store_commit.bdat")) << "nothing was committed";
  client.Shutdown(true);
}

// The service settings reach "\Commit" as a settings page's Apply writes
// them: only what the run changed against what the console read (here the
// log folder), never the whole set. Another console's change that waits
// there for the engine's next cycle stays, and no scan time is written.
TEST_F(SetupCommitTest, OnlyTheServiceSettingsItChangedGoToCommitAndAnotherConsolesChangeStays) {
  const std::filesystem::path path = home.Path() / "Store" / "Store.ydb";
  std::filesystem::create_directories(path.parent_path());
  test::DatabaseBuilder database;
  database.settings.engineOptions &= ~kEngineOptionWriteAccessDeny;
  ASSERT_EQ(database.Write(path), 1);
  const std::string store = path.parent_path().string() + "/";
  Registry key;
  RegistryValues service;
  service.Set("DatabaseName", RegistryValue::String("Store"));
  service.Set("DatabaseDir", RegistryValue::String(store));
  service.Set("DatabaseLog", RegistryValue::String(store));
  service.Set("Engine_TimeOut", RegistryValue::Int32(5));
  ASSERT_TRUE(key.OpenKey(kServiceKey, true));
  ASSERT_TRUE(key.WriteValues(service).Ok());
  key.CloseKey();

  ClientSetupData client(nullptr, options);
  ASSERT_TRUE(test::MountAndWait(client, path.string()));
  auto adapter = std::make_unique<RegistrySettingsAdapter>(".");
  ASSERT_GT(adapter->Run(true), 0);
  client.ModelRef().SetRegistrySettings(std::move(adapter));
  // Another console's Apply, waiting for the engine.
  RegistryValues pending;
  pending.Set("Engine_TimeOut", RegistryValue::Int32(30));
  ASSERT_TRUE(key.OpenKey(kCommitKey, true));
  ASSERT_TRUE(key.WriteValues(pending).Ok());
  key.CloseKey();

  choices.keepServices = true;
  choices.logFolder = (home.Path() / "logs").string();
  SetupCommit commit(choices, Seams(client));
  commit.Run();
  EXPECT_FALSE(commit.Failed()) << ::testing::PrintToString(commit.Log());
  ASSERT_TRUE(key.OpenKey(kCommitKey, false));
  std::set<std::string> names;
  for (const auto& [name, value] : key.Values().Entries()) {
    if (name != "YDB_ID") names.insert(name);
  }
  key.CloseKey();
  EXPECT_EQ(names, (std::set<std::string>{"DatabaseLog", "Engine_TimeOut"}));
  EXPECT_EQ(IntegerValue(kCommitKey, "Engine_TimeOut"), 30) << "the other console's change stays";
  EXPECT_EQ(StringValue(kCommitKey, "DatabaseLog"), (home.Path() / "logs").string() + "/");
  client.Shutdown(true);
}

// A database name that leads out of the store ends the run before anything
// is written: no database or commit file beside the store, no "\Service"
// values, no console values, no service touched.
TEST_F(SetupCommitTest, ANameThatLeavesTheStoreIsRefusedBeforeAnythingIsWritten) {
  for (const char* name : {"../x", "sub/x", "..\\x"}) {
    test::TempHome own;
    choices.storeFolder = (own.Path() / "Store").string();
    choices.databaseName = name;
    choices.defaultDatabase.clear();
    services = {};
    const SetupCommit done = Run();
    EXPECT_TRUE(done.Failed()) << name;
    ASSERT_GE(done.Log().size(), 3u) << name;
    EXPECT_EQ(done.Log().front(), std::string("Error: The database name \"") + name +
                                      "\" may not hold \"/\", \"\\\" or \"..\": the database and its commit "
                                      "file are kept in the database store, under this name");
    EXPECT_EQ(done.Log().back(), "Setup incomplete") << name;
    EXPECT_TRUE(services.calls.empty()) << name;
    EXPECT_FALSE(StringValue(kServiceKey, "DatabaseName")) << name;
    EXPECT_FALSE(IntegerValue(kSystemKey, "EnableSetupWizard")) << name;
    std::vector<std::filesystem::path> made;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(own.Path())) {
      if (entry.path().extension() == ".ydb" || entry.path().extension() == ".bdat") made.push_back(entry.path());
    }
    EXPECT_TRUE(made.empty()) << name << ": " << ::testing::PrintToString(made);
  }
}

// The fault: the wizard's engine pages, applied to a database moved away
// since it was mounted, stopped with "Not committed: error -5" while the
// main window said the reason in a box of its own. The wizard's line says
// the reason, and it is said there only.
TEST_F(SetupCommitTest, PagesRefusedForAMovedDatabaseSayWhyInTheWizardOnly) {
  std::filesystem::create_directories(home.Path() / "Store");
  const std::filesystem::path path = home.Path() / "Store" / "Store.ydb";
  test::DatabaseBuilder database;
  database.settings.engineOptions &= ~kEngineOptionWriteAccessDeny;
  ASSERT_EQ(database.Write(path), 1);
  ClientSetupData client(nullptr, options);
  ASSERT_TRUE(test::MountAndWait(client, path.string()));
  std::filesystem::rename(path, home.Path() / "moved.ydb");
  ModelSetupPages applier(client);
  std::string reason;
  EXPECT_FALSE(applier.ApplySetupPages(SetupEngineValues{}, reason));
  EXPECT_EQ(reason.rfind("page ", 0), 0u) << reason;
  EXPECT_NE(reason.find("Not committed: The database was moved away: '" + path.string() + "'"), std::string::npos)
      << reason;
  EXPECT_EQ(reason.find("error -5"), std::string::npos) << reason;
  EXPECT_TRUE(client.TakeCommitErrors().empty()) << "said a second time by the main window";
  EXPECT_FALSE(std::filesystem::exists(home.Path() / "Store" / "Store_commit.bdat"));
  client.Shutdown(true);
}

TEST_F(SetupCommitTest, ShortRunsClientOnlySkippedAndKeptServices) {
  struct Case {
    const char* name;
    int choice;
    bool apply;
    bool keepServices;
    Lines log;
  };
  const std::vector<Case> cases = {
      {"client only", 1, true, false,
       {"Creating settings for the client", "Saving settings for the client", "Client setup complete", "",
        "Setup complete"}},
      {"skipped", 0, false, false, {"Setup skipped"}},
      {"services kept", 0, true, true,
       {"Creating settings for the client", "Saving settings for the client", "Client setup complete",
        "Creating settings for the service", "Loading port names", kNoPortListLine, "Loading port names. done",
        "Default device list file inserted", "Injecting monitor templates", "3 monitors inserted",
        "Service settings created", "", "Setup complete"}},
  };
  for (const Case& c : cases) {
    test::TempHome own;
    choices.choice = c.choice;
    choices.apply = c.apply;
    choices.keepServices = c.keepServices;
    services.calls.clear();
    const SetupCommit done = Run();
    EXPECT_EQ(done.Log(), c.log) << c.name;
    EXPECT_FALSE(done.Failed()) << c.name;
    EXPECT_FALSE(done.Complete()) << c.name;
    EXPECT_TRUE(services.calls.empty()) << c.name;
    EXPECT_EQ(IntegerValue(kServiceKey, "ClientBuild").has_value(), c.keepServices) << c.name;
    EXPECT_EQ(IntegerValue(kSystemKey, "EnableSetupWizard").has_value(), c.apply) << c.name << ": skipped writes nothing";
  }
}

TEST_F(SetupCommitTest, ARepairRemovesTheServicesAndTheKeyButTheConnectionSettings) {
  ASSERT_TRUE(Run().Complete());
  {
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(std::string(kSystemKey) + "\\Interface", true));
    ASSERT_TRUE(registry.WriteString("Connection", "kept").Ok());
    ASSERT_TRUE(registry.OpenKey(kServiceKey, false));
    ASSERT_TRUE(registry.WriteString("Stale", "gone").Ok());
  }
  choices.repair = true;
  choices.installationPresent = true;
  services.calls.clear();
  const SetupCommit done = Run();
  ASSERT_GE(done.Log().size(), 6u);
  EXPECT_EQ((Lines{done.Log().begin(), done.Log().begin() + 6}),
            (Lines{"Repair", "Removing service", "Service uninstalled", "Removing registry settings",
                   "Registry settings removed", "Creating settings for the client"}));
  EXPECT_TRUE(done.Complete());
  EXPECT_EQ(done.Log().back(), "Setup complete");
  EXPECT_EQ((Lines{services.calls.begin(), services.calls.begin() + 4}),
            (Lines{"stop QuorvantisController2", "stop QuorvantisEngine2", "remove QuorvantisController2",
                   "remove QuorvantisEngine2"}));
  EXPECT_EQ(StringValue((std::string(kSystemKey) + "\\Interface").c_str(), "Connection"), "kept");
  EXPECT_FALSE(StringValue(kServiceKey, "Stale")) << "the old \\Service values went";
  EXPECT_EQ(IntegerValue(kServiceKey, "ClientBuild"), 322);
}

TEST_F(SetupCommitTest, ServicesThatStayInstalledStopARepairAfterTenTries) {
  ASSERT_TRUE(Run().Complete());
  choices.repair = true;
  choices.installationPresent = true;
  services.removable = false;
  services.calls.clear();
  const auto sleptBefore = clock.TotalSlept();
  const SetupCommit done = Run();
  EXPECT_EQ(done.Log(), (Lines{"Repair", "Removing service",
                               "Error: Service could not be removed. Please check that the service is not running, "
                               "and run the Setup Wizard again",
                               "", "Setup incomplete"}));
  EXPECT_TRUE(done.Failed());
  EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "remove QuorvantisEngine2"), 10);
  EXPECT_EQ(clock.TotalSlept() - sleptBefore, std::chrono::seconds(10)) << "a second between tries";
  EXPECT_TRUE(IntegerValue(kServiceKey, "ClientBuild").has_value()) << "nothing was reset";
}

// Monitor templates the engine never gets are no monitors of the database:
// their commit failing stops the run with the reason.
TEST_F(SetupCommitTest, TemplatesThatCouldNotBeSentEndTheRunIncomplete) {
  std::filesystem::create_directories(home.Path() / "Store" / "Store_commit.bdat");  // cannot be opened
  ClientSetupData client(nullptr, options);
  client.ModelRef().commitAccess.clock = &clock;
  SetupCommitSeams seams = Seams(client);
  seams.templates = [](EngineData& model, const std::filesystem::path&) {
    const std::uint8_t image[8] = {};
    model.AppendCommitRecord("Monitor", image, sizeof image);
    return 1;
  };
  SetupCommit commit(choices, seams);
  commit.Run();
  EXPECT_TRUE(commit.Failed());
  const Lines& log = commit.Log();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "Error: The monitors were not sent to the engine (Not committed: '" +
                          (home.Path() / "Store" / "Store_commit.bdat").string() +
                          "' could not be opened: it is a folder, not a file)"),
            log.end())
      << ::testing::PrintToString(log);
  EXPECT_EQ(std::find(log.begin(), log.end(), "Service settings created"), log.end());
  EXPECT_EQ(log.back(), "Setup incomplete");
  EXPECT_TRUE(services.calls.empty()) << "no service is installed after it";
  EXPECT_TRUE(client.TakeCommitErrors().empty()) << "said in the wizard's log only";
}

TEST_F(SetupCommitTest, FailuresAreLoggedWithTheirReasonAndEndIncomplete) {
  struct Case {
    const char* name;
    std::function<void(test::RecordingServiceManager&, const std::filesystem::path& home)> arrange;
    std::string errorLine;
    Lines calls;
  };
  const std::vector<Case> cases = {
      {"engine install refused",
       [](test::RecordingServiceManager& s, const std::filesystem::path&) { s.refuseInstall["QuorvantisEngine2"] = ServiceOutcome::kExists; },
       "Service installation error: The specified service already exists. (23)", {"install QuorvantisEngine2"}},
      {"authentication refused",
       [](test::RecordingServiceManager& s, const std::filesystem::path&) {
         s.refuseInstall["QuorvantisEngine2"] = ServiceOutcome::kAccessDenied;
         s.reason = "Administrator rights are needed to change the services (not authorized)";
       },
       "Service installation error: Administrator rights are needed to change the services (not authorized) (2)",
       {"install QuorvantisEngine2"}},
      {"control service does not start", [](test::RecordingServiceManager& s, const std::filesystem::path&) { s.startRuns = false; },
       "Error: The control service could not be started: The service could not be started. (8)",
       {"install QuorvantisEngine2", "install QuorvantisController2", "start QuorvantisController2"}},
      {"\\Service cannot be opened",
       [](test::RecordingServiceManager&, const std::filesystem::path& home) {
         const auto key = home / "registry" / "Software" / "KX Software" / "Quorvantis Pro";
         std::filesystem::create_directories(key);
         std::ofstream(key / "Service") << "not a key";
       },
       "Error: Could not open/create registry location for the service", {}},
  };
  for (const Case& c : cases) {
    test::TempHome own;
    services = {};
    c.arrange(services, own.Path());
    const SetupCommit done = Run();
    EXPECT_TRUE(done.Failed()) << c.name;
    EXPECT_FALSE(done.Complete()) << c.name;
    EXPECT_NE(std::find(done.Log().begin(), done.Log().end(), c.errorLine), done.Log().end()) << c.name;
    EXPECT_EQ(done.Log().back(), "Setup incomplete") << c.name;
    EXPECT_EQ(std::count(done.Log().begin(), done.Log().end(), "Setup complete"), 0) << c.name;
    EXPECT_EQ(services.calls, c.calls) << c.name << ": the control service only after the engine";
  }
}

}  // namespace
}  // namespace qv
