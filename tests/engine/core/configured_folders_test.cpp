// The log folder (DatabaseLog) and the statistics folder (DatabaseScript)
// reached once a cycle and held: a group member who puts a link of their
// own in place of either gets nothing written, read or removed where it
// points, and the refusal is said once with the folder's name; a folder
// swapped after the reach changes nothing either.
#include "engine/core/configured_folders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "common/model/engine_data.h"
#include "common/records/dynamic_data.h"
#include "engine/core/engine_log.h"
#include "engine/core/statistics_writer.h"
#include "engine/upkeep/node_folder_removal.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/foreign_link.h"
#include "tests/support/model_nodes.h"
#include "tests/support/syslog_receiver.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Every name below `folder` with its size (a folder as -1).
std::map<std::string, std::intmax_t> Listing(const fs::path& folder) {
  std::map<std::string, std::intmax_t> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    names[fs::relative(entry.path(), folder).string()] =
        entry.is_regular_file() ? static_cast<std::intmax_t>(entry.file_size()) : -1;
  }
  return names;
}

class ConfiguredFoldersTest : public EngineTest {
 protected:
  void SetUp() override {
    NameDatabase();
    RegistryValues values;
    values.Set("DatabaseLog", RegistryValue::String(Logs()));
    values.Set("DatabaseScript", RegistryValue::String(Script()));
    Put(kServiceKey, values);
  }
  std::string Logs() const { return Folder() + "logs/"; }
  std::string Script() const { return Folder() + "script/"; }

  // A cycle whose scan phase writes what a cycle writes below the two
  // folders: engine and event lines, devices' own event files, their
  // statistics rows, the network's row, and removes a deleted record's
  // folder. `walks`: how often a folder was reached from the data folder.
  int32_t WritingCycle(const SyslogWriter* syslog, int* walks = nullptr) {
    ScanningEngineSetup setup = EngineSetup();
    setup.syslog = syslog;
    setup.stages.scanDevices = [walks](ScanningEngine& engine, int64_t) {
      EngineData& model = engine.Model();
      model.store.engineOptions |= kEngineOptionServiceLog | kEngineOptionEventFile | kEngineOptionPerNodeFolders |
                                   kEngineOptionTrendInformation;
      model.store.logLevel = 3;
      for (uint32_t id = 1; id <= 3; ++id) {
        const std::string name = "pc" + std::to_string(id);
        DynamicData& device = *model.AppendNode(MakeNode(1, id, name.c_str(), -1));
        device.optionsB |= (1u << 15) | kDdOptionBGraphs;
        device.basic.pingResult = 0x1005;
        for (int line = 0; line < 3; ++line) {
          WriteEngineLog(engine, 3, 0, nullptr, false, name + " scanned");
          WriteEngineLog(engine, 3, 0, &device, true, name + ";online");
        }
        WriteNodeStatistics(engine, device);
      }
      const int64_t row[] = {1, 2};
      WriteStatisticsRow(engine, "net.ys3", {"Network report", "Time", "Devices"}, row, 0, 0);
      DynamicData& gone = *model.AppendNode(MakeNode(1, 9, "pc9", -1));
      gone.flags |= kDdDeleted;
      RemoveNodeFolder(engine, gone);
      SyncStatisticsFiles(engine);
      if (walks != nullptr) *walks = engine.Folders().Walks();
    };
    return RunCycle(std::move(setup));
  }
};

// The two folders are reached once for the whole cycle, however many lines
// and rows go below them.
TEST_F(ConfiguredFoldersTest, EachFolderIsReachedOnceACycle) {
  fs::create_directories(Logs());
  fs::create_directories(Script());
  int walks = 0;
  ASSERT_EQ(WritingCycle(nullptr, &walks), 0);
  EXPECT_EQ(walks, 2);
  EXPECT_THAT(ReadFile(Logs() + "net.log"), HasSubstr("pc3 scanned"));
  EXPECT_EQ(Count(ReadFile(Logs() + "net_events.csv"), "online"), 9);
  EXPECT_EQ(Count(ReadFile(Script() + "Devices/pc2/Events.csv"), "pc2;online"), 3);
  EXPECT_TRUE(fs::is_regular_file(Script() + "Devices/pc1/Ping.ys3"));
  EXPECT_TRUE(fs::is_regular_file(Script() + "net.ys3"));
}

// A link of another account in place of the log folder or the statistics
// folder: one whole cycle writes nothing where it points (no log, event
// file, device folder or statistics file) and removes nothing there (a
// deleted record's folder); the refusal is said once, naming the folder and
// the link's owner: in the engine log, or in syslog when the log folder is
// the one refused.
TEST_F(ConfiguredFoldersTest, AnotherAccountsLinkAtTheLogOrStatisticsFolderIsRefusedAndSaidOnce) {
  QV_SKIP_UNLESS_FOREIGN_LINKS();
  for (const bool logFolder : {true, false}) {
    SCOPED_TRACE(logFolder ? "the log folder" : "the statistics folder");
    TempFolder outside;
    fs::create_directories(outside.Path() / "Devices" / "pc9");
    std::ofstream(outside.Path() / "Devices" / "pc9" / "Notes.rtf") << "someone else's";
    std::ofstream(outside.Path() / "net.log") << "someone else's log\r\n";
    const auto before = Listing(outside.Path());
    // By their names, not through a link left by the case before.
    fs::remove_all(Folder() + "logs");
    fs::remove_all(Folder() + "script");
    fs::create_directories(logFolder ? Script() : Logs());
    const std::string planted = logFolder ? Logs() : Script();
    ASSERT_TRUE(PlantForeignLink(outside.Path(), planted.substr(0, planted.size() - 1)));
    SyslogReceiver receiver(home_.Path());
    SyslogWriter syslog("mosswick", receiver.Path());

    ASSERT_EQ(WritingCycle(&syslog), 0);

    EXPECT_EQ(Listing(outside.Path()), before);
    EXPECT_EQ(ReadFile((outside.Path() / "net.log").string()), "someone else's log\r\n");
    const std::string said =
        (logFolder ? "Cannot use the log folder " : "Cannot use the statistics folder ") + planted + ": ";
    std::string where;
    if (logFolder) {
      for (const std::string& line : receiver.Lines()) where += line + "\n";
    } else {
      where = ReadFile(Logs() + "net.log");
      // The rest of the cycle's lines are there.
      EXPECT_THAT(where, HasSubstr("pc3 scanned"));
    }
    EXPECT_EQ(Count(where, said), 1) << where;
    EXPECT_THAT(where, HasSubstr("owned by uid 65534")) << where;
  }
}

// The folder is held from the reach on: swapped for a link of another
// account afterwards (a rename away and a link in its place), the lines go
// on into the folder that was reached, and nothing reaches the link's
// target.
TEST_F(ConfiguredFoldersTest, AFolderSwappedAfterTheReachChangesNothing) {
  QV_SKIP_UNLESS_FOREIGN_LINKS();
  TempFolder outside;
  fs::create_directories(Logs());
  fs::create_directories(Script());
  ScanningEngineSetup setup = EngineSetup();
  setup.stages.scanDevices = [&](ScanningEngine& engine, int64_t) {
    engine.Model().store.engineOptions |=
        kEngineOptionServiceLog | kEngineOptionEventFile | kEngineOptionPerNodeFolders | kEngineOptionTrendInformation;
    engine.Model().store.logLevel = 3;
    DynamicData device(1);
    std::strcpy(device.name, "pc1");
    device.optionsB |= 1u << 15;
    WriteEngineLog(engine, 3, 0, &device, true, "pc1;before");
    const int64_t row[] = {1, 2};
    WriteStatisticsRow(engine, "net.ys3", {"Network report", "Time", "Devices"}, row, 0, 0);
    for (const std::string& folder : {Logs(), Script()}) {
      const std::string name = folder.substr(0, folder.size() - 1);
      fs::rename(name, name + ".moved");
      ASSERT_TRUE(PlantForeignLink(outside.Path(), name));
    }
    WriteEngineLog(engine, 3, 0, nullptr, false, "after the swap");
    WriteEngineLog(engine, 3, 0, &device, true, "pc1;after");
    WriteStatisticsRow(engine, "net.ys3", {"Network report", "Time", "Devices"}, row, 0, 0);
    engine.Status(2, 1);
  };
  ASSERT_EQ(RunCycle(std::move(setup)), 0);
  EXPECT_TRUE(fs::is_empty(outside.Path()));
  const std::string movedLogs = Folder() + "logs.moved/";
  const std::string movedScript = Folder() + "script.moved/";
  EXPECT_THAT(ReadFile(movedLogs + "net.log"), HasSubstr("after the swap"));
  EXPECT_EQ(ReadFile(movedLogs + "net_events.csv"), "pc1;before\r\npc1;after\r\n");
  EXPECT_EQ(ReadFile(movedScript + "Devices/pc1/Events.csv"), "pc1;before\r\npc1;after\r\n");
  EXPECT_EQ(fs::file_size(movedScript + "net.ys3"), 48u + 2 * 32 + 2 * 8);  // header, two names, two rows
}

// The reach itself: a folder missing is looked for again (and made on
// request), a refusal stands for the cycle, an empty text names none.
TEST(ConfiguredFoldersReachTest, AMissingFolderIsLookedForAgainARefusalIsNot) {
  TempHome home;
  const std::string data = home.Path().string() + "/";
  ConfiguredFolders folders;
  EXPECT_EQ(folders.Reach("", false).GetStatus().Code(), StatusCode::kInvalid);
  EXPECT_EQ(folders.Reach(data + "logs", false).GetStatus().Code(), StatusCode::kNotFound);
  auto made = folders.Reach(data + "logs", true);
  ASSERT_TRUE(made) << made.GetStatus().Text();
  EXPECT_EQ(made->path, data + "logs/");
  EXPECT_EQ(folders.Reach(data + "logs", false)->fd, made->fd);
  EXPECT_EQ(folders.Walks(), 2);
  if (!CanPlantForeignLinks()) GTEST_SKIP() << "a link of another account needs root";
  TempFolder outside;
  ASSERT_TRUE(PlantForeignLink(outside.Path(), data + "script"));
  const auto refused = folders.Reach(data + "script", true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.GetStatus().Code(), StatusCode::kPermission);
  EXPECT_THAT(refused.GetStatus().Text(), HasSubstr("uid 65534"));
  fs::remove(data + "script");
  fs::create_directories(data + "script");
  EXPECT_FALSE(folders.Reach(data + "script", true));  // the cycle's answer stands
  EXPECT_EQ(folders.Walks(), 3);
  EXPECT_TRUE(fs::is_empty(outside.Path()));
}

}  // namespace
}  // namespace qv::test
