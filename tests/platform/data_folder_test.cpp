#include "platform/data_folder.h"

#include <gtest/gtest.h>

#include "tests/support/temp_home.h"

namespace qv {
namespace {

TEST(DataFolder, FollowsTheEnvironmentSetting) {
  test::TempHome home;
  EXPECT_EQ(DataFolder(), home.Path());
  std::filesystem::remove_all(home.Path());
  std::string error;
  EXPECT_TRUE(EnsureDataFolder(&error)) << error;
  EXPECT_TRUE(std::filesystem::is_directory(home.Path()));
}

TEST(DataFolder, ProgramFolderHoldsTheRunningExecutable) {
  EXPECT_TRUE(std::filesystem::is_directory(ProgramFolder()));
}

}  // namespace
}  // namespace qv
