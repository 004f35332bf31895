#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "common/model/commit_record.h"
#include "common/model/commit_writer.h"
#include "common/database/ydb_database_engine.h"
#include "common/model/engine_data.h"
#include "common/records/audit_information.h"
#include "common/records/monitor_object.h"
#include "common/records/port_mappings.h"
#include "common/settings/registry_settings_adapter.h"
#include "console/framework/client_setup_data.h"
#include "platform/machine_name.h"
#include "platform/registry.h"
#include "tests/mount/mount_fixture.h"
#include "tests/mount/read_hook_file_system.h"
#include "tests/support/recording_rich_text.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

class DatabaseFrontTest : public ::testing::Test {
 protected:
  DatabaseFrontTest() {
    std::ofstream(folder.Path() / "machine-id") << "front-test\n";
    options.machineIdFile = folder.Path() / "machine-id";
    options.masterFolder = folder.Path();
    options.choiceFolder = folder.Path();
    options.servicePolling = false;
  }
  std::string Db() const { return (home.Path() / "net.ydb").string(); }
  static test::DatabaseBuilder Devices(int count) {
    test::DatabaseBuilder b;
    for (int i = 0; i < count; ++i) b.AddNode(test::MakeNode(static_cast<uint32_t>(i + 1), "pc", 1, 0xFFFF));
    b.settings.engineOptions &= ~kEngineOptionWriteAccessDeny;  // every console may commit
    return b;
  }
  bool MountAndWait(ClientSetupData& settings) {
    settings.MountDatabase(Db());
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
      settings.Poll(false);
      if (!settings.Mount().IsMountPending()) return settings.IsMounted();
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }
  void WriteConsoleValue(const std::string& name, int32_t value) {
    Registry key;
    ASSERT_TRUE(key.OpenKey("\\Software\\KX Software\\Quorvantis Pro", true));
    ASSERT_TRUE(key.WriteInteger(name, value).Ok());
  }

  test::TempHome home;
  test::TempFolder folder;
  ClientSetupOptions options;
};

TEST_F(DatabaseFrontTest, PendingCommitsFollowTheAutoCommitSettingOfThisStart) {
  ASSERT_EQ(Devices(2).Write(Db()), 1);
  MonitorObject monitor;
  monitor.Image().id = 9;
  monitor.Image().kind = 4;
  monitor.Image().revision = 1;
  monitor.SetName("from another console");
  const auto record = BuildCommitRecord("Monitor", "console2", monitor.ToBytes());
  ASSERT_EQ(AppendToCommitFile((home.Path() / "net_commit.bdat").string(), record).code, kCommitAppended);

  WriteConsoleValue("AutoCommit", 0);
  {
    ClientSetupData settings(nullptr, options);
    ASSERT_TRUE(MountAndWait(settings));
    EXPECT_EQ(settings.ModelRef().FindMonitor(9, false, false, true), nullptr);
    settings.Shutdown(true);
  }
  WriteConsoleValue("AutoCommit", 1);
  ClientSetupData settings(nullptr, options);
  ASSERT_TRUE(MountAndWait(settings));
  EXPECT_NE(settings.ModelRef().FindMonitor(9, false, false, true), nullptr);
  settings.Shutdown(true);
}

TEST_F(DatabaseFrontTest, CommitsCarryTheLowerCasedHostAndAReadOnlyMountRefusesThem) {
  ASSERT_EQ(Devices(1).Write(Db()), 1);
  {
    ClientSetupData settings(nullptr, options);
    EXPECT_EQ(settings.workstationName, LocalMachineName());
    ASSERT_TRUE(MountAndWait(settings));
    const uint8_t payload[4] = {1, 2, 3, 4};
    EXPECT_GT(settings.Commit("Merge", payload, sizeof payload), 0);
    settings.Shutdown(true);
  }
  std::ifstream in(home.Path() / "net_commit.bdat", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 48u);
  const std::string sender(bytes.data() + 16, strnlen(bytes.data() + 16, 32));
  EXPECT_EQ(sender, LocalMachineName());

  // A database of another generation mounts read-only.
  std::filesystem::remove(home.Path() / "net_commit.bdat");
  std::filesystem::remove(Db());
  test::DatabaseBuilder other = Devices(1);
  other.UseGeneration(2);
  ASSERT_EQ(other.Write(Db()), 1);
  ClientSetupData settings(nullptr, options);
  ASSERT_TRUE(MountAndWait(settings));
  const uint8_t payload[4] = {1, 2, 3, 4};
  EXPECT_EQ(settings.Commit("Merge", payload, sizeof payload), -1);
  EXPECT_FALSE(std::filesystem::exists(home.Path() / "net_commit.bdat"));
  EXPECT_TRUE(settings.IsChangeDenied());
  settings.Shutdown(true);
}

// Every failed or refused commit of the console's model is reported once
// with its reason, whichever path sent it, and for every model the settings
// object makes.
TEST_F(DatabaseFrontTest, CommitFailuresAreReportedOnceWithTheirReason) {
  const uint8_t payload[4] = {1, 2, 3, 4};
  const std::string commitFile = (home.Path() / "net_commit.bdat").string();
  {
    // A new database's write-access list refuses every console.
    test::DatabaseBuilder refusing = Devices(1);
    refusing.settings.engineOptions |= kEngineOptionWriteAccessDeny;
    ASSERT_EQ(refusing.Write(Db()), 1);
    ClientSetupData settings(nullptr, options);
    ASSERT_TRUE(MountAndWait(settings));
    EXPECT_EQ(settings.Commit("Merge", payload, sizeof payload), kCommitNotAllowed);
    EXPECT_EQ(settings.Commit("Merge", payload, sizeof payload), kCommitNotAllowed);
    PortMappingEntry entry;
    entry.key = 1;
    entry.name = "ssh";
    EXPECT_EQ(settings.ModelRef().CommitPortMapping(entry, 0), kCommitNotAllowed);
    const std::string refused = "Could not commit data (the write-access list of the database does not let '" +
                                settings.workstationName + "' commit)";
    EXPECT_EQ(settings.TakeCommitErrors(), std::vector<std::string>{refused});
    EXPECT_TRUE(settings.TakeCommitErrors().empty());
    EXPECT_FALSE(std::filesystem::exists(commitFile));

    // The model that replaces the mounted one reports too.
    settings.UnmountDatabase();
    EXPECT_EQ(settings.ModelRef().AppendCommitRecord("Merge", payload, sizeof payload), kCommitNotAllowed);
    EXPECT_EQ(settings.TakeCommitErrors().size(), 1u);
    settings.Shutdown(true);
  }
  std::filesystem::remove(Db());
  ASSERT_EQ(Devices(1).Write(Db()), 1);
  ClientSetupData settings(nullptr, options);
  ASSERT_TRUE(MountAndWait(settings));
  // A commit file that cannot be written: a folder stands in its place.
  std::filesystem::create_directory(commitFile);
  EXPECT_EQ(settings.Commit("Merge", payload, sizeof payload), kCommitNotOpened);
  const std::vector<std::string> errors = settings.TakeCommitErrors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("Could not commit data ('" + commitFile + "' could not be opened", 0), 0u) << errors[0];
  // Once it can be written again, nothing more is reported.
  std::filesystem::remove(commitFile);
  EXPECT_GT(settings.Commit("Merge", payload, sizeof payload), 0);
  EXPECT_TRUE(settings.TakeCommitErrors().empty());
  settings.Shutdown(true);
}

// The service settings' folders as the console shows them: a Windows-form
// folder lower-cased, a Linux one with its case (its names are case
// sensitive); a node's folder below the per-device root as the engine
// writes it.
TEST_F(DatabaseFrontTest, ServiceFoldersKeepTheCaseOfLinuxPaths) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> values;
    std::string log, script, backup, nodeFolder;
  };
  const std::string dir = home.Path().string() + "/";
  const std::vector<Case> cases = {
      {"Linux folders",
       {{"DatabaseLog", "/srv/Quorvantis/Logs/"},
        {"DatabaseScript", "/srv/Quorvantis/Per Device/"},
        {"BackupDir", "/srv/Quorvantis/Backup/"}},
       "/srv/Quorvantis/Logs/",
       "/srv/Quorvantis/Per Device/",
       "/srv/Quorvantis/Backup/",
       "/srv/Quorvantis/Per Device/Devices/PC-Lab/"},
      {"Windows-form folders",
       {{"DatabaseLog", "D:\\Data\\Logs\\"}, {"DatabaseScript", "D:\\Data\\Nodes\\"}},
       "d:\\data\\logs\\",
       "d:\\data\\nodes\\",
       "",
       "D:\\Data\\Nodes\\Devices\\PC-Lab\\"},
      {"no script folder: the database's", {}, dir, dir, "", dir + "Devices/PC-Lab/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Registry key;
    key.DeleteKey("\\Software\\KX Software\\Quorvantis Pro\\Service");
    ASSERT_TRUE(key.OpenKey("\\Software\\KX Software\\Quorvantis Pro\\Service", true));
    ASSERT_TRUE(key.WriteString("DatabaseName", "net").Ok());
    ASSERT_TRUE(key.WriteString("DatabaseDir", dir).Ok());
    for (const auto& [name, value] : c.values) ASSERT_TRUE(key.WriteString(name, value).Ok());
    key.CloseKey();

    ClientSetupData settings(nullptr, options);
    auto adapter = std::make_unique<RegistrySettingsAdapter>(".");
    ASSERT_GT(adapter->Run(false), 0) << adapter->Server().Log();
    settings.ModelRef().SetRegistrySettings(std::move(adapter));
    EXPECT_EQ(settings.DatabaseLogPath(), c.log);
    EXPECT_EQ(settings.DatabaseScriptPath(), c.script);
    if (!c.backup.empty()) {
      EXPECT_EQ(settings.BackupDirPath(), c.backup);
    }
    const DynamicData device = test::MakeNode(1, "PC-Lab", 1, 0xFFFF);
    EXPECT_EQ(settings.NodeFolder(&device), c.nodeFolder);
    EXPECT_EQ(settings.NodeFolder(nullptr), "");
    settings.Shutdown(true);
  }
}

// The per-device root and the log folder follow the mounted database: the
// service settings' folders while they name its file (however its path is
// spelt), else, for a database opened from elsewhere, that database's own
// folder. The engine's log and event file that the main window opens are
// in the log folder.
TEST_F(DatabaseFrontTest, NodeFoldersAndEngineLogsFollowTheMountedDatabase) {
  ASSERT_EQ(Devices(1).Write(Db()), 1);
  const std::string dir = home.Path().string() + "/";
  const std::string perDevice = (folder.Path() / "per-device").string() + "/";
  const std::string logs = (folder.Path() / "logs").string() + "/";
  std::filesystem::create_directory_symlink(home.Path(), folder.Path() / "home-link");
  struct Case {
    const char* what;
    std::string databaseDir, databaseName;
    std::string nodeFolder, logFolder;
  };
  const std::vector<Case> cases = {
      {"the settings name the mounted database", dir, "net", perDevice + "Devices/pc/", logs},
      {"the same file by a link", (folder.Path() / "home-link").string() + "/", "net", perDevice + "Devices/pc/",
       logs},
      {"the same folder spelt otherwise", dir + "./", "net", perDevice + "Devices/pc/", logs},
      {"another database in the same folder", dir, "other", dir + "Devices/pc/", dir},
      {"another database elsewhere", "/srv/quorvantis/", "net", dir + "Devices/pc/", dir},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Registry key;
    key.DeleteKey("\\Software\\KX Software\\Quorvantis Pro\\Service");
    ASSERT_TRUE(key.OpenKey("\\Software\\KX Software\\Quorvantis Pro\\Service", true));
    ASSERT_TRUE(key.WriteString("DatabaseName", c.databaseName).Ok());
    ASSERT_TRUE(key.WriteString("DatabaseDir", c.databaseDir).Ok());
    ASSERT_TRUE(key.WriteString("DatabaseScript", perDevice).Ok());
    ASSERT_TRUE(key.WriteString("DatabaseLog", logs).Ok());
    key.CloseKey();

    ClientSetupData settings(nullptr, options);
    ASSERT_TRUE(MountAndWait(settings));
    auto adapter = std::make_unique<RegistrySettingsAdapter>(".");
    ASSERT_GT(adapter->Run(false), 0) << adapter->Server().Log();
    settings.ModelRef().SetRegistrySettings(std::move(adapter));
    EXPECT_EQ(settings.DatabaseScriptPath(), perDevice) << "the settings themselves are shown as they are";
    EXPECT_EQ(settings.DatabaseLogPath(), logs);
    const DynamicData* device = settings.Model()->FindNode(nullptr, 1, false);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(settings.NodeFolder(device), c.nodeFolder);
    EXPECT_EQ(settings.DatabaseLogPathOrDefault(), c.logFolder);
    EXPECT_EQ(settings.EngineLogFile(false).string(), c.logFolder + "net.log");
    EXPECT_EQ(settings.EngineLogFile(true).string(), c.logFolder + "net_events.csv");
    settings.Shutdown(true);
  }
}

// The console mounts its database keeping the file open as the server's
// "YDB_KeepAlive" says, read when it asks for the mount: in mode 2 a change
// check finds the file open, in mode 1 it opens the file again.
TEST_F(DatabaseFrontTest, TheMountKeepsTheFileOpenAsTheServersKeepAliveSays) {
  ASSERT_EQ(Devices(1).Write(Db()), 1);
  for (const int32_t keepAlive : {1, 2}) {
    SCOPED_TRACE(keepAlive);
    Registry key;
    key.DeleteKey("\\Software\\KX Software\\Quorvantis Pro\\Service");
    ASSERT_TRUE(key.OpenKey("\\Software\\KX Software\\Quorvantis Pro\\Service", true));
    ASSERT_TRUE(key.WriteString("DatabaseName", "net").Ok());
    ASSERT_TRUE(key.WriteString("DatabaseDir", home.Path().string() + "/").Ok());
    ASSERT_TRUE(key.WriteInteger("YDB_KeepAlive", keepAlive).Ok());
    key.CloseKey();
    auto files = std::make_shared<test::ReadHookFileSystem>();
    ClientSetupOptions withFiles = options;
    withFiles.mount.makeEngine = [files] { return std::make_shared<YDB_DataBaseEngine>(files); };

    ClientSetupData settings(nullptr, withFiles);
    settings.ModelRef().SetRegistrySettings(std::make_unique<RegistrySettingsAdapter>("."));
    ASSERT_TRUE(MountAndWait(settings));
    const int mounted = files->Opens(Db());
    const uint32_t checks = settings.Mount().Thread().ChangeCheckCount();
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (settings.Mount().Thread().ChangeCheckCount() == checks && std::chrono::steady_clock::now() < end) {
      settings.Poll(true);
      std::this_thread::sleep_for(2ms);
    }
    ASSERT_GT(settings.Mount().Thread().ChangeCheckCount(), checks);
    while (settings.Mount().Thread().IsBusy() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(files->Opens(Db()) > mounted, keepAlive != 2);
    settings.Shutdown(true);
  }
}

// The lines of a page: text, size, bold, italic, bullet.
std::vector<std::string> PageLines(const test::RecordingRichTextSink& page) {
  std::vector<std::string> lines;
  for (const auto& line : page.Lines()) {
    lines.push_back(line.text + "|" + std::to_string(line.pointSize) + (line.style.bold ? "b" : "") +
                    (line.style.italic ? "i" : "") + (line.bullet ? "*" : ""));
  }
  return lines;
}

// The service settings carry the identity of the database they were
// stored for ("YDB_ID"): a console that mounts another database does not
// take them for its own, neither to show nor to write back.
TEST_F(DatabaseFrontTest, ServiceSettingsStoredForAnotherDatabaseAreNotRead) {
  InstallRegistrySettings();
  struct Restore {
    ~Restore() { SetRegistrySettingsFactory({}); }
  } restore;
  ASSERT_EQ(Devices(1).Write(Db()), 1);
  uint64_t identity = 0;
  const double stored = test::ReadHeader(Db()).databaseIdentity;
  std::memcpy(&identity, &stored, sizeof identity);
  ASSERT_NE(identity, 0u);
  const auto writeService = [](uint64_t storedFor) {
    Registry key;
    ASSERT_TRUE(key.OpenKey("\\Software\\KX Software\\Quorvantis Pro\\Service", true));
    ASSERT_TRUE(key.WriteString("DatabaseName", "engine").Ok());
    ASSERT_TRUE(key.WriteString("DatabaseDir", "/srv/qv/").Ok());
    ASSERT_TRUE(key.WriteString("SMTP_Server", "live.example").Ok());
    ASSERT_TRUE(key.WriteString("YDB_ID", std::to_string(storedFor)).Ok());
  };
  const auto serviceOf = [](ClientSetupData& settings) -> RegistryServer& {
    auto* adapter = dynamic_cast<RegistrySettingsAdapter*>(&settings.ModelRef().RegistrySettings());
    EXPECT_NE(adapter, nullptr);
    return adapter->Server();
  };

  // The engine runs another database: its settings stay unread.
  writeService(identity + 1);
  {
    ClientSetupData settings(nullptr, options);
    ASSERT_TRUE(MountAndWait(settings));
    RegistryServer& server = serviceOf(settings);
    EXPECT_NE(server.Log().find("Registry ID != Database ID"), std::string::npos) << server.Log();
    EXPECT_EQ(server.Settings().smtpServer, "") << "the defaults, not the engine's settings";
    EXPECT_EQ(server.Settings().databaseName, "");
    EXPECT_FALSE(server.SettingsLoaded());
    EXPECT_TRUE(settings.IsChangeDenied()) << "nothing to write back for this database";
    test::RecordingRichTextSink page;
    settings.WriteInformationPage(page);
    const auto lines = PageLines(page);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Registry information not loaded|8"), lines.end());
    settings.Shutdown(true);
  }

  // Settings stored for this very database are read.
  writeService(identity);
  ClientSetupData settings(nullptr, options);
  ASSERT_TRUE(MountAndWait(settings));
  RegistryServer& server = serviceOf(settings);
  EXPECT_NE(server.Log().find("Registry ID = Database ID"), std::string::npos) << server.Log();
  EXPECT_EQ(server.Settings().smtpServer, "live.example");
  EXPECT_TRUE(server.SettingsLoaded());
  EXPECT_FALSE(settings.IsChangeDenied());
  settings.Shutdown(true);
}

TEST_F(DatabaseFrontTest, TheInformationPage) {
  ClientSetupData settings(nullptr, options);
  test::RecordingRichTextSink page;
  EXPECT_EQ(settings.WriteInformationPage(page), 1);
  EXPECT_EQ(settings.MountStateText(), "Not mounted");
  EXPECT_EQ(PageLines(page),
            (std::vector<std::string>{"Not mounted|12b",
                                      "\n\nTo mount a database, select File -> Open, and select the database that "
                                      "you wish to connect to.\n|8",
                                      "|8", "|8"}));
  EXPECT_EQ(settings.EventCountTexts(), 15);

  ASSERT_EQ(Devices(1).Write(Db()), 1);
  ASSERT_TRUE(MountAndWait(settings));
  settings.WriteInformationPage(page);
  const auto lines = PageLines(page);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Mounted|12b");
  // No service settings for this database: offline, read only, and said so;
  // the first line after the indent carries the bullet.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Offline database|8*"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Read only|8"), lines.end());
  // Every console may commit: the write-access list is no reason.
  for (const std::string& line : lines) EXPECT_EQ(line.find("write-access"), std::string::npos) << line;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Registry information not loaded|8"), lines.end());
  EXPECT_EQ(page.Lines()[2].leftIndent, 10);
  EXPECT_EQ(page.Lines().back().leftIndent, 0);
  EXPECT_TRUE(settings.IsChangeDenied());
  EXPECT_EQ(settings.EventCountTexts(), 0);
  settings.Shutdown(true);
}

// A console the write-access list refuses says why under its mount state.
TEST_F(DatabaseFrontTest, TheInformationPageNamesTheWriteAccessRefusal) {
  test::DatabaseBuilder builder = Devices(1);
  builder.settings.engineOptions |= kEngineOptionWriteAccessDeny;  // only the listed consoles, and none is
  ASSERT_EQ(builder.Write(Db()), 1);
  ClientSetupData settings(nullptr, options);
  ASSERT_TRUE(MountAndWait(settings));
  test::RecordingRichTextSink page;
  settings.WriteInformationPage(page);
  const auto lines = PageLines(page);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "This console is not on the database's write-access list|8"),
            lines.end())
      << ::testing::PrintToString(lines);
  settings.Shutdown(true);
}

// Stored blocks held in memory by locator, read as the mount thread would.
struct Blocks {
  std::map<uint64_t, std::vector<uint8_t>> records;
  int reads = 0;
  std::function<int32_t(void*, uint64_t, uint64_t)> Reader() {
    return [this](void* destination, uint64_t size, uint64_t locator) -> int32_t {
      ++reads;
      auto found = records.find(locator);
      if (found == records.end()) return -42;
      std::memcpy(destination, found->second.data(), std::min<uint64_t>(size, found->second.size()));
      return 1;
    };
  }
  static std::vector<uint8_t> LinkBlock(uint64_t next, const std::vector<uint32_t>& ids) {
    std::vector<uint8_t> block(64, 0);
    std::memcpy(block.data(), &next, 8);
    std::memcpy(block.data() + 8, ids.data(), 4 * ids.size());
    return block;
  }
};

std::vector<uint32_t> Range(uint32_t first, uint32_t count) {
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < count; ++i) ids.push_back(first + i);
  return ids;
}

TEST_F(DatabaseFrontTest, LinkedIdsFollowTheChainAndStopAtALoop) {
  Blocks blocks;
  options.readRecord = blocks.Reader();
  ClientSetupData settings(nullptr, options);
  DynamicData user(static_cast<uint8_t>(0));
  const auto first = Blocks::LinkBlock(0x1000, Range(1, 14));
  std::memcpy(&user.plus, first.data(), 64);
  blocks.records[0x1000] = Blocks::LinkBlock(0x2000, Range(15, 14));
  blocks.records[0x2000] = Blocks::LinkBlock(0, Range(29, 2));
  std::vector<uint32_t> ids{77};
  EXPECT_EQ(settings.ReadLinkedIds(user, ids), 30);
  ASSERT_EQ(ids.size(), 31u);
  EXPECT_EQ(ids[1], 1u);
  EXPECT_EQ(ids.back(), 30u);

  // A chain that points back at a block it passed ends there.
  blocks.records[0x2000] = Blocks::LinkBlock(0x1000, Range(29, 2));
  blocks.reads = 0;
  ids.clear();
  EXPECT_EQ(settings.ReadLinkedIds(user, ids), 30);
  EXPECT_EQ(blocks.reads, 2);
  settings.Shutdown(true);
}

// Windows read a record's older heads through the settings object: each
// head names the next older one, 0 ends the chain.
TEST_F(DatabaseFrontTest, HistoryHeadsReadThroughTheMount) {
  Blocks blocks;
  options.readRecord = blocks.Reader();
  ClientSetupData settings(nullptr, options);
  DynamicDataBasic older{};
  older.trackingLocator = 0x3000;
  older.pingResult = 0x8000;
  older.loggedOnUserId = 77;
  blocks.records[0x2000] = std::vector<uint8_t>(reinterpret_cast<uint8_t*>(&older),
                                                reinterpret_cast<uint8_t*>(&older) + sizeof older);
  DynamicDataBasic head{};
  ASSERT_TRUE(settings.ReadHistoryHead(0x2000, head));
  EXPECT_EQ(head.trackingLocator, 0x3000u);
  EXPECT_EQ(head.loggedOnUserId, 77u);
  EXPECT_EQ(head.pingResult, 0x8000);
  // A failed read and the end of the chain leave the head as it was.
  EXPECT_FALSE(settings.ReadHistoryHead(head.trackingLocator, head));
  EXPECT_FALSE(settings.ReadHistoryHead(0, head));
  EXPECT_EQ(head.loggedOnUserId, 77u);
  EXPECT_EQ(blocks.reads, 2) << "locator 0 is never read";

  DynamicDataPlus identity{};
  identity.identity.ipv4 = 0x0A000007;
  blocks.records[0x4000] = std::vector<uint8_t>(reinterpret_cast<uint8_t*>(&identity),
                                                reinterpret_cast<uint8_t*>(&identity) + sizeof identity);
  DynamicDataPlus read{};
  ASSERT_TRUE(settings.ReadHistoryHead(0x4000, read));
  EXPECT_EQ(read.identity.ipv4, 0x0A000007u);
  settings.Shutdown(true);
}

std::vector<uint8_t> AuditRecord(const ObjectId& id, uint32_t diskMB, uint32_t freeMB, int16_t freeMemory) {
  Audit_Information audit;
  audit.head.objectId = id;
  audit.head.diskDrives = 3;
  audit.head.clockMHz = 2400;
  audit.head.diskSizeMB = diskMB;
  audit.head.diskFreeMB = freeMB;
  audit.head.freeMemoryMB = static_cast<uint16_t>(freeMemory);
  audit.BuildAuditBlock(0x0003);
  return audit.StoredRecord();
}

TEST_F(DatabaseFrontTest, MacAddressFromAMatchingOlderIdentityBlockElseFromTheAudit) {
  Blocks blocks;
  options.readRecord = blocks.Reader();
  ClientSetupData settings(nullptr, options);
  DynamicData device(static_cast<uint8_t>(1));
  device.plus.identity.ipv4 = 0x0A000005;
  device.plus.identity.objectId = ObjectId{5, 0x10000};  // a plain number, no MAC
  device.auditLocator = 0x9000;
  blocks.records[0x9000] = AuditRecord(ObjectId{0x33445566, 0x1122}, 0, 0, 0);

  // No older identity block: straight to the audit record.
  EXPECT_EQ(settings.GetDeviceMAC(&device), 0x112233445566ull);

  // An older block with the same addresses and a MAC address answers first
  // (a block is looked at only while it names a next one).
  DynamicDataPlus older = device.plus;
  older.trackingLocator = 0x5000;  // not stored: the walk ends after it
  older.identity.objectId = ObjectId{0xAABBCCDD, 0xEEFF};
  blocks.records[0x4000] = std::vector<uint8_t>(reinterpret_cast<uint8_t*>(&older),
                                                reinterpret_cast<uint8_t*>(&older) + 64);
  device.plus.trackingLocator = 0x4000;
  settings.ClearAuditCache();
  EXPECT_EQ(settings.GetDeviceMAC(&device), 0xEEFFAABBCCDDull);
  // One with other addresses does not count.
  older.identity.ipv4 = 0x0A000006;
  std::memcpy(blocks.records[0x4000].data(), &older, 64);
  EXPECT_EQ(settings.GetDeviceMAC(&device), 0x112233445566ull);
  EXPECT_EQ(settings.GetDeviceMAC(nullptr), 0u);
  settings.Shutdown(true);
}

TEST_F(DatabaseFrontTest, TheAuditCacheKeepsWhatCallersHoldAndRefusesImpossibleLengths) {
  Blocks blocks;
  options.readRecord = blocks.Reader();
  WriteConsoleValue("Max_AuditUnits", 1);
  ClientSetupData settings(nullptr, options);
  ASSERT_EQ(settings.maxAuditUnits, 1);
  blocks.records[0x100] = AuditRecord(ObjectId{1, 0}, 0, 0, 0);
  blocks.records[0x200] = AuditRecord(ObjectId{2, 0}, 0, 0, 0);
  const auto first = settings.LoadAuditInformation(0x100, 0, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(settings.LoadAuditInformation(0x100, 0, 0), first);  // from the cache
  const auto second = settings.LoadAuditInformation(0x200, 0, 0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(settings.AuditCacheSize(), 1u);
  EXPECT_EQ(first->head.objectId.low, 1u);  // dropped from the cache, still alive for its holder
  EXPECT_NE(settings.LoadAuditInformation(0x100, 0, 0), first);  // read again

  const uint32_t size = static_cast<uint32_t>(blocks.records[0x200].size());
  settings.ClearAuditCache();
  blocks.reads = 0;
  EXPECT_EQ(settings.LoadAuditInformation(0x200, 0, 100), nullptr);       // below the head
  EXPECT_EQ(settings.LoadAuditInformation(0x200, 0, 65u << 20), nullptr);  // above any record
  EXPECT_EQ(blocks.reads, 0);
  EXPECT_NE(settings.LoadAuditInformation(0x200, 0, size), nullptr);
  EXPECT_EQ(settings.LoadAuditInformation(0, 0, 0), nullptr);
  EXPECT_EQ(settings.LoadAuditInformation(0x300, 0, 0), nullptr);  // no such record

  settings.maxAuditUnits = 0;
  settings.ClearAuditCache();
  const auto uncached = settings.LoadAuditInformation(0x100, 0, 0);
  ASSERT_NE(uncached, nullptr);
  EXPECT_EQ(settings.AuditCacheSize(), 0u);
  EXPECT_EQ(uncached.use_count(), 1);  // the caller owns it
  settings.Shutdown(true);
}

TEST_F(DatabaseFrontTest, TheSummaryFillRunsOnceForOlderDatabasesAndNeverWraps) {
  Blocks blocks;
  options.readRecord = blocks.Reader();
  ClientSetupData settings(nullptr, options);
  auto add = [&](uint64_t locator, uint32_t memory) {
    auto node = std::make_unique<DynamicData>(static_cast<uint8_t>(1));
    node->recordId = node->basic.recordId = static_cast<uint32_t>(locator);
    node->auditLocator = locator;
    node->plus.identity.memoryMb = memory;
    node->diskInUseGb = 77;
    node->memoryInUseMb = 77;
    return settings.ModelRef().AppendDevice(std::move(node));
  };
  DynamicData* normal = add(0x100, 4096);
  DynamicData* odd = add(0x200, 512);
  DynamicData* unread = add(0x300, 100);
  blocks.records[0x100] = AuditRecord(ObjectId{1, 0}, 300 * 1024, 100 * 1024, 1024);
  blocks.records[0x200] = AuditRecord(ObjectId{2, 0}, 100 * 1024, 200 * 1024, 1024);  // free above size

  settings.FillSummaries(0x30008);  // current: nothing touched, the mark set
  EXPECT_TRUE(settings.summariesFilled);
  EXPECT_EQ(normal->diskInUseGb, 77);
  settings.summariesFilled = false;
  settings.FillSummaries(0x30007);
  EXPECT_EQ(normal->plus.diskTotalGb, 300);
  EXPECT_EQ(normal->diskInUseGb, 200);
  EXPECT_EQ(normal->memoryInUseMb, 3072u);
  EXPECT_EQ(normal->processorMhz, 2400);
  EXPECT_EQ(normal->plus.diskCount, 3);
  EXPECT_EQ(odd->diskInUseGb, 0);    // not a wrapped 65,000-odd
  EXPECT_EQ(odd->memoryInUseMb, 0u);  // 512 - 1024 below 0
  EXPECT_EQ(unread->diskInUseGb, 77);  // its audit does not read: kept
  const int reads = blocks.reads;
  settings.FillSummaries(0x30007);  // once per mount
  EXPECT_EQ(blocks.reads, reads);
  settings.Shutdown(true);
}

}  // namespace
}  // namespace qv
