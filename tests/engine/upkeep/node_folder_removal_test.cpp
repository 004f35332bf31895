#include "engine/upkeep/node_folder_removal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/model_nodes.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

class NodeFolderRemovalTest : public EngineTest {
 protected:
  void SetUp() override {
    NameDatabase();
    engine_ = std::make_unique<ScanningEngine>(EngineSetup());
    Settings().databaseScript = Script();
    engine_->Model().store.logLevel = 9;
    engine_->Model().store.engineOptions = kEngineOptionServiceLog;
    fs::create_directories(Script() + "Devices/pc1/graphs");
    std::ofstream(Script() + "Devices/pc1/Ping.ys3") << "x";
    std::ofstream(Script() + "Devices/pc1/graphs/CPU.ys3") << "x";
    std::ofstream(Script() + "Devices/pc2.ys3") << "keep";
    std::ofstream(Script() + "net.ys3") << "keep";
    fs::create_directories(Folder() + "outside");
    std::ofstream(Folder() + "outside/precious") << "keep";
  }
  ServiceSettings& Settings() { return engine_->Settings().Settings(); }
  std::string Script() const { return Folder() + "script/"; }
  DynamicData& Deleted(uint8_t type, const char* name) {
    DynamicData& node = *engine_->Model().AppendNode(MakeNode(type, ++id_, name, -1));
    node.flags |= kDdDeleted;
    return node;
  }
  bool Kept() const {
    return fs::exists(Script() + "Devices/pc2.ys3") && fs::exists(Script() + "net.ys3") &&
           fs::exists(Folder() + "outside/precious");
  }

  std::unique_ptr<ScanningEngine> engine_;
  uint32_t id_ = 0;
};

TEST_F(NodeFolderRemovalTest, RemovesTheDeletedRecordsFolderAndMarksItsName) {
  DynamicData& node = Deleted(1, "pc1");
  RemoveNodeFolder(*engine_, node);
  EXPECT_FALSE(fs::exists(Script() + "Devices/pc1"));
  EXPECT_TRUE(Kept());
  EXPECT_EQ(node.Name(), "__1");
}

TEST_F(NodeFolderRemovalTest, TemplatesThatNameTheScriptFolderOrLeaveItRemoveNothing) {
  for (const char* folderTemplate : {"", "\\", "/", ".\\", "..\\outside\\", "Devices\\..\\..\\outside\\", "[%D]\\..\\"}) {
    SCOPED_TRACE(folderTemplate);
    Settings().prefixDeviceFolders = folderTemplate;
    DynamicData& node = Deleted(1, "pc2");
    RemoveNodeFolder(*engine_, node);
    EXPECT_TRUE(Kept());
    EXPECT_TRUE(fs::exists(Script() + "Devices/pc1/Ping.ys3"));
  }
}

TEST_F(NodeFolderRemovalTest, ALinkAsTheFolderGoesAsALink) {
  fs::create_directory_symlink(Folder() + "outside", Script() + "Devices/pc9");
  DynamicData& node = Deleted(1, "pc9");
  RemoveNodeFolder(*engine_, node);
  EXPECT_FALSE(fs::exists(fs::symlink_status(Script() + "Devices/pc9")));
  EXPECT_TRUE(Kept());
}

TEST(MarkRemovedNameTest, MarksTheFirstTwoCharactersNotBytes) {
  const struct {
    const char* name;
    const char* marked;
  } cases[] = {
      {"pc1", "__1"},
      {"\xC3\xA9\xC3\xA8te", "__te"},  // two two-byte letters
      {"\xE2\x82\xAC", "_"},             // one three-byte letter
      {"a", "_"},
      {"", ""},
  };
  for (const auto& c : cases) {
    DynamicData node(1);
    node.SetName(c.name);
    MarkRemovedName(node);
    EXPECT_EQ(node.Name(), c.marked) << c.name;
  }
}

}  // namespace
}  // namespace qv::test
