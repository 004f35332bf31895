#include "platform/data_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/scoped_umask.h"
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

TEST(DataFolder, AMissingDataFolderAndItsParentsAreMadeGroupSharedWhateverTheUmask) {
  test::TempHome home;
  const std::filesystem::path nested = home.Path() / "srv" / "quorvantis";
  ASSERT_EQ(::setenv("QUORVANTIS_HOME", nested.c_str(), 1), 0);
  std::string error;
  bool made = false;
  {
    test::ScopedUmask mask(022);
    made = EnsureDataFolder(&error);
  }
  ASSERT_EQ(::setenv("QUORVANTIS_HOME", home.Path().c_str(), 1), 0);
  ASSERT_TRUE(made) << error;
  EXPECT_EQ(test::PermissionBitsOf(home.Path() / "srv"), 02770u);
  EXPECT_EQ(test::PermissionBitsOf(nested), 02770u);
}

TEST(DataFolder, ProgramFolderHoldsTheRunningExecutable) {
  EXPECT_TRUE(std::filesystem::is_directory(ProgramFolder()));
}

}  // namespace
}  // namespace qv
