// Whole mosswick cycles with the scan phase: twenty hosts lines as the only
// source, and this machine's record and audits on a fresh data folder, a
// second audit chained to the first after a commit forces it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/model/commit_record.h"
#include "common/model/engine_data.h"
#include "common/mount/database_loader.h"
#include "common/records/dynamic_data.h"
#include "tests/engine/engine_fixture.h"
#include "tests/mount/mount_fixture.h"
#include "tests/support/run_command.h"

namespace qv {
namespace {

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class ScanCycleTest : public test::EngineTest {
 protected:
  void SetUp() override { NameDatabase(); }
  void TearDown() override { ::unsetenv("QUORVANTIS_HOSTS_FILE"); }

  int RunEngine() { return test::RunCommand(test::BuiltProgram("engine/mosswick"), {}).exitCode; }

  // The devices of the database as a console mounts it.
  void Mount(EngineData& model) {
    YDB_DataBaseEngine reader;
    MountTableSlots slots{};
    std::string log;
    ASSERT_EQ(MountDatabase(model, reader, slots, log, DatabasePath()), 1) << log;
    reader.Close(true);
  }
  // The names of the database's devices, in the model's order.
  std::vector<std::string> DeviceNames() {
    EngineData model;
    Mount(model);
    std::vector<std::string> names;
    for (const DynamicData* node = model.FirstDevice(); node != nullptr; node = node->Next()) {
      names.push_back(node->Name());
    }
    return names;
  }
};

TEST_F(ScanCycleTest, TwentyHostsLinesAsTheOnlySource) {
  std::string hosts;
  for (int i = 1; i <= 20; ++i) hosts += "127.0.1." + std::to_string(i) + " host" + std::to_string(i) + "\n";
  std::ofstream(Folder() + "hosts") << hosts;
  ::setenv("QUORVANTIS_HOSTS_FILE", (Folder() + "hosts").c_str(), 1);
  test::DatabaseBuilder builder;
  builder.settings.discoveryOptions = kDiscoveryHostsFile;
  builder.settings.logLevel = 9;
  ASSERT_EQ(builder.Write(DatabasePath()), 1);

  ASSERT_EQ(RunEngine(), 0);
  const std::string log = ReadFile(LogPath());
  EXPECT_EQ(Count(log, ": Worker thread started"), 20);
  EXPECT_NE(log.find("Devices found during preprocessing: 20"), std::string::npos);
  EngineData model;
  Mount(model);
  EXPECT_EQ(model.DeviceCount(), 20u);
}

// Two cycles over device lists of which one is a link to a file only root
// may read and one a pipe: the link is not read through, the pipe not
// waited on, and each refusal is said once a cycle.
TEST_F(ScanCycleTest, LinkedAndPipedListsAreRefusedAndSaidOnceACycle) {
  std::ofstream(Folder() + "hosts") << "127.0.1.1 host1\n";
  ::setenv("QUORVANTIS_HOSTS_FILE", (Folder() + "hosts").c_str(), 1);
  test::TempFolder outside;
  const std::filesystem::path secret = outside.Path() / "secret";
  std::ofstream(secret) << "[Quorvantis device List 2]\r\n127.0.1.40\r\n";
  ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
  std::filesystem::create_symlink(secret, Folder() + "qv2_pc_linked.txt");
  ASSERT_EQ(::mkfifo((Folder() + "piped_QV.xml").c_str(), 0600), 0);
  test::DatabaseBuilder builder;
  builder.settings.discoveryOptions = kDiscoveryHostsFile | kDiscoveryComputerLists | kDiscoveryDeviceLists;
  ASSERT_EQ(builder.Write(DatabasePath()), 1);

  for (int cycle = 1; cycle <= 2; ++cycle) {
    SCOPED_TRACE(cycle);
    ASSERT_EQ(RunEngine(), 0);
    EXPECT_EQ(DeviceNames(), std::vector<std::string>{"host1"});
    const std::string log = ReadFile(LogPath());
    EXPECT_EQ(Count(log, "qv2_pc_linked.txt: the device list is not read"), cycle) << log;
    EXPECT_EQ(Count(log, "piped_QV.xml: the device list is not read"), cycle) << log;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(Folder() + "piped_QV.xml"));
}

// Two cycles over a hosts file of which one name is longer than a stored
// name: the stored name would be cut and never match the queue's whole
// name, a new device at every cycle. The name makes no device and is said
// once a cycle.
TEST_F(ScanCycleTest, AHostsNameLongerThanAStoredNameMakesNoDevice) {
  std::ofstream(Folder() + "hosts") << "127.0.1.1 host1\n127.0.1.2 " << std::string(200, 'h') << "\n";
  ::setenv("QUORVANTIS_HOSTS_FILE", (Folder() + "hosts").c_str(), 1);
  test::DatabaseBuilder builder;
  builder.settings.discoveryOptions = kDiscoveryHostsFile;
  ASSERT_EQ(builder.Write(DatabasePath()), 1);

  for (int cycle = 1; cycle <= 2; ++cycle) {
    SCOPED_TRACE(cycle);
    ASSERT_EQ(RunEngine(), 0);
    EXPECT_EQ(DeviceNames(), std::vector<std::string>{"host1"});
    EXPECT_EQ(Count(ReadFile(LogPath()), "a device name longer than 127 bytes is not scanned"), cycle);
  }
}

TEST_F(ScanCycleTest, ThisMachinesAuditsChainAcrossCycles) {
  ASSERT_EQ(RunEngine(), 0);
  EngineData model;
  Mount(model);
  ASSERT_EQ(model.DeviceCount(), 1u);
  DynamicData& self = *model.FirstDevice();
  const std::string name = self.Name();
  auto first = test::Qvdiag({"audit-record", DatabasePath(), name, "--all"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const std::string firstLocator = test::Field(first.out, "locator");
  EXPECT_NE(firstLocator, "");
  EXPECT_EQ(test::Field(first.out, "previous"), "0x0000000000000000");
  EXPECT_NE(test::Field(first.out, "cpus"), "0");

  // Cycle 2 without a request: the audit is not due yet.
  ASSERT_EQ(RunEngine(), 0);
  EXPECT_EQ(Count(test::Qvdiag({"audit-record", DatabasePath(), name, "--all"}).out, "locator="), 1);

  // A console on this machine (the one the new database lets commit) asks
  // for an audit (bit 30), and cycle 3 adds it.
  self.flags |= 1u << 30;
  const auto payload = NodeValuesPayload(self);
  std::vector<std::pair<std::string, uint32_t>> writers;
  ASSERT_NE(model.PortTable(2), nullptr);
  model.PortTable(2)->FillStrings(writers);
  ASSERT_FALSE(writers.empty());
  const auto record = BuildCommitRecord(kCommitNodeValues, writers.front().first, payload);
  std::ofstream(DatabasePath().substr(0, DatabasePath().size() - 4) + "_commit.bdat", std::ios::binary)
      .write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
  ASSERT_EQ(RunEngine(), 0);
  auto both = test::Qvdiag({"audit-record", DatabasePath(), name, "--all"});
  ASSERT_EQ(both.exitCode, 0) << both.err;
  ASSERT_EQ(Count(both.out, "locator="), 2) << both.out << ReadFile(LogPath());
  EXPECT_EQ(test::Field(both.out, "previous"), firstLocator);  // the newest comes first
}

// What an account with write access to the data folder plants at the names a
// cycle reads or writes: a link to a file only root may read, or a pipe.
enum class Planted { kLink, kPipe };

// One cycle as root with a link or a pipe at both commit files, at each name
// the daily backup writes and at a device list: the cycle finishes, the file
// outside is neither written nor copied, and each refusal is said once.
class PlantedNamesCycleTest : public ScanCycleTest {
 protected:
  struct Name {
    std::string path;     // what is planted
    std::string refusal;  // what the log says of it, once
  };

  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "the cycle runs as root, where every link could be followed";
    ScanCycleTest::SetUp();
    const std::string backup = Folder() + "bk/";
    const std::string script = Folder() + "script/";
    RegistryValues values;
    values.Set("Backup_Enable", RegistryValue::Int32(1));
    values.Set("Backup_ToDate", RegistryValue::Int32(0));
    values.Set("Backup_SkipLog", RegistryValue::Int32(0));
    values.Set("Backup_TruncateLog", RegistryValue::Int32(0));
    values.Set("BackupDir", RegistryValue::String(backup));
    values.Set("DatabaseScript", RegistryValue::String(script));
    values.Set("DatabaseLog", RegistryValue::String(Folder()));
    Put(test::kServiceKey, values);
    Write(Folder() + "qv2_pc_1.txt", "[Quorvantis device List 2]\r\n127.0.1.1\r\n");
    Write(Folder() + "net_events.csv", "event");
    Write(script + "net.ys3", "stats");
    Write(script + "Devices/pc1/Events.csv", "e");
    std::ofstream(Folder() + "hosts") << "127.0.1.1 host1\n";
    ::setenv("QUORVANTIS_HOSTS_FILE", (Folder() + "hosts").c_str(), 1);
    FreshDatabase();

    secret_ = outside_.Path() / "secret";
    Write(secret_.string(), kSecret);
    ASSERT_EQ(::chmod(secret_.c_str(), 0600), 0);
    names_ = {
        {Folder() + "net_2commit.bdat",
         "The commit file " + Folder() + "net_2commit.bdat was refused and not read ("},
        {Folder() + "qv2_pc_planted.txt", "qv2_pc_planted.txt: the device list is not read"},
        {backup + "net.ydb", "Backup failed. Could not copy database to target folder. ("},
        {backup + "net.log", "Backup failed. Could not copy the service log to target folder. ("},
        {backup + "net_events.csv", "Backup failed. Could not copy the event log to target folder. ("},
        {backup + "qv2_pc_1.txt", "Backup failed. Could not copy the device lists to target folder. ("},
        {backup + "net.ys3", "Backup failed. Could not copy statistics to target folder. ("},
        {backup + "Devices/pc1/Events.csv", "Backup failed. Could not copy " + script + "Devices to target folder. ("},
    };
  }

  // A database without a scan stamp of today: its first cycle shifts the
  // day, and the day shift backs up.
  void FreshDatabase() {
    std::filesystem::remove(DatabasePath());
    test::DatabaseBuilder builder;
    builder.settings.discoveryOptions = kDiscoveryHostsFile | kDiscoveryComputerLists;
    ASSERT_EQ(builder.Write(DatabasePath()), 1);
  }

  static void Write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  void Plant(Planted planted, const std::string& at) {
    std::filesystem::create_directories(std::filesystem::path(at).parent_path());
    std::filesystem::remove(at);  // a copy an earlier cycle's backup made
    if (planted == Planted::kLink) {
      std::filesystem::create_symlink(secret_, at);
    } else {
      ASSERT_EQ(::mkfifo(at.c_str(), 0660), 0) << at;
    }
  }

  // No regular file below the data folder holds the text outside.
  void ExpectNoCopyOfTheSecret() {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Folder())) {
      if (entry.is_symlink() || !entry.is_regular_file()) continue;
      EXPECT_EQ(ReadFile(entry.path().string()).find(kSecret), std::string::npos) << entry.path();
    }
    EXPECT_EQ(ReadFile(secret_.string()), kSecret);
  }

  static constexpr const char* kSecret = "the administrator's own text, no record and no list";
  test::TempFolder outside_;
  std::filesystem::path secret_;
  std::vector<Name> names_;
};

TEST_F(PlantedNamesCycleTest, LinksAtEveryNameAreRefusedAndSaidOnce) {
  for (const Name& name : names_) Plant(Planted::kLink, name.path);
  ASSERT_EQ(RunEngine(), 0);
  const std::string log = ReadFile(LogPath());
  for (const Name& name : names_) {
    EXPECT_EQ(Count(log, name.refusal), 1) << name.path << "\n" << log;
    // Left as planted, or removed by name (a taken commit file): never replaced.
    const auto status = std::filesystem::symlink_status(name.path);
    EXPECT_TRUE(!std::filesystem::exists(status) || std::filesystem::is_symlink(status)) << name.path;
  }
  EXPECT_EQ(log.find("Backup successful"), std::string::npos) << log;
  ExpectNoCopyOfTheSecret();
}

// A pipe at each name in turn: a reader or a writer that waited on it would
// hold the cycle for ever.
TEST_F(PlantedNamesCycleTest, APipeAtEachNameIsRefusedWithoutWaitingAndSaidOnce) {
  for (const Name& name : names_) {
    SCOPED_TRACE(name.path);
    Plant(Planted::kPipe, name.path);
    const std::size_t logged = ReadFile(LogPath()).size();
    ASSERT_EQ(RunEngine(), 0);
    const std::string log = ReadFile(LogPath()).substr(logged);
    EXPECT_EQ(Count(log, name.refusal), 1) << log;
    const auto status = std::filesystem::symlink_status(name.path);
    EXPECT_TRUE(!std::filesystem::exists(status) || std::filesystem::is_fifo(status));
    std::filesystem::remove(name.path);
    FreshDatabase();
  }
  ExpectNoCopyOfTheSecret();
}

}  // namespace
}  // namespace qv
