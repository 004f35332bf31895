// Whole mosswick cycles with the scan phase: twenty hosts lines as the only
// source, and this machine's record and audits on a fresh data folder, a
// second audit chained to the first after a commit forces it.
#include <gtest/gtest.h>

#include <sys/stat.h>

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

}  // namespace
}  // namespace qv
