// A cycle sweeps the backup folder (and the dated folders in it) of the
// half-written copies a power cut left during a backup; before, they stayed
// for good.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/engine/engine_fixture.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class StaleTemporariesCycleTest : public test::EngineTest {};

TEST_F(StaleTemporariesCycleTest, ACycleRemovesTheBackupsLeftoversOfAPowerCut) {
  NameDatabase();
  const fs::path backup = Folder() + "bk";
  fs::create_directories(backup / "2026.12.17");
  PutOne(test::kServiceKey, "BackupDir", RegistryValue::String(backup.string() + "/"));
  // No process has the id 999999999: their writer is gone.
  const std::string stale = ".Ping.ys3.tmp-999999999-0-7";
  std::ofstream(backup / stale) << "half";
  std::ofstream(backup / "2026.12.17" / stale) << "half";
  std::ofstream(backup / "Ping.ys3") << "whole";
  ASSERT_EQ(RunCycle(EngineSetup()), 0);
  EXPECT_FALSE(fs::exists(backup / stale));
  EXPECT_FALSE(fs::exists(backup / "2026.12.17" / stale));
  EXPECT_TRUE(fs::exists(backup / "Ping.ys3"));
}

}  // namespace
}  // namespace qv
