// An engine with a freshly created database in a temporary data folder, for
// the tests of the scan's record work: the model is the engine's, records
// land in real tables, and the log is the engine log at level 9.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/database/database_sections.h"
#include "platform/file_system.h"
#include "tests/engine/engine_fixture.h"

namespace qv::test {

class ScanEngineTest : public EngineTest {
 protected:
  void SetUp() override {
    NameDatabase();
    ScanningEngineSetup setup = EngineSetup();
    setup.databaseFileSystem = databaseFiles_;
    engine_ = std::make_unique<ScanningEngine>(std::move(setup));
    engine_->SetFatalSuppression(false);
    std::string log;
    ASSERT_EQ(LoadDatabaseSections(Model(), engine_->Database(), engine_->Tables(), log, DatabasePath()),
              kMountCreated);
    Model().cycleTimeTag = 0x0B000000;
    Model().store.logLevel = 9;
  }
  void TearDown() override {
    if (engine_) engine_->Database().Close(true);
  }


  EngineData& Model() { return engine_->Model(); }
  std::string Log() const { return ReadFile(LogPath()); }
  bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }

  DynamicData* AddDevice(uint32_t id, const std::string& name, uint8_t type, int16_t domain = -1) {
    auto node = std::make_unique<DynamicData>(type);
    node->recordId = node->basic.recordId = id;
    node->basic.domainId = static_cast<uint16_t>(domain);
    node->SetName(name);
    return Model().AppendNode(std::move(node));
  }

  std::unique_ptr<ScanningEngine> engine_;
  // The database's file system (a fault-injecting double, say); null for
  // the real one. Set before SetUp.
  std::shared_ptr<FileSystem> databaseFiles_;
};

}  // namespace qv::test
