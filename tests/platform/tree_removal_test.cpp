#include "platform/tree_removal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class TreeRemovalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    script_ = folder_.Path() / "script";
    outside_ = folder_.Path() / "outside";
    fs::create_directories(script_ / "Devices/pc1/deep");
    fs::create_directories(outside_);
    std::ofstream(script_ / "Devices/pc1/Ping.ys3") << "x";
    std::ofstream(script_ / "Devices/pc1/deep/notes.rtf") << "x";
    std::ofstream(script_ / "Devices/keep.ys3") << "x";
    std::ofstream(outside_ / "precious") << "x";
  }
  test::TempFolder folder_;
  fs::path script_;
  fs::path outside_;
};

TEST_F(TreeRemovalTest, RemovesTheFolderWithEverythingBelowIt) {
  EXPECT_TRUE(RemoveTreeBelow(script_.string(), "Devices/pc1/").IsOk());
  EXPECT_FALSE(fs::exists(script_ / "Devices/pc1"));
  EXPECT_TRUE(fs::exists(script_ / "Devices/keep.ys3"));
  // Gone already: nothing to do.
  EXPECT_TRUE(RemoveTreeBelow(script_.string(), "Devices/pc1").IsOk());
  EXPECT_TRUE(RemoveTreeBelow(script_.string(), "Missing/pc9").IsOk());
}

TEST_F(TreeRemovalTest, NeverRemovesTheRootOrAnythingOutsideIt) {
  for (const char* path : {"", "/", ".", "./", "//", "..", "Devices/../..", "../outside"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(RemoveTreeBelow(script_.string(), path).IsOk());
    EXPECT_TRUE(fs::exists(script_ / "Devices/keep.ys3"));
    EXPECT_TRUE(fs::exists(outside_ / "precious"));
  }
}

TEST_F(TreeRemovalTest, LinksAreRemovedAsLinksAndNeverFollowed) {
  // A link inside the tree goes; its target stays.
  fs::create_directory_symlink(outside_, script_ / "Devices/pc1/link");
  EXPECT_TRUE(RemoveTreeBelow(script_.string(), "Devices/pc1").IsOk());
  EXPECT_TRUE(fs::exists(outside_ / "precious"));
  // A link as the folder itself goes as a link.
  fs::create_directory_symlink(outside_, script_ / "Devices/pc2");
  EXPECT_TRUE(RemoveTreeBelow(script_.string(), "Devices/pc2").IsOk());
  EXPECT_FALSE(fs::exists(fs::symlink_status(script_ / "Devices/pc2")));
  EXPECT_TRUE(fs::exists(outside_ / "precious"));
  // A link on the way is not walked through.
  fs::create_directory_symlink(outside_, script_ / "Users");
  EXPECT_FALSE(RemoveTreeBelow(script_.string(), "Users/precious").IsOk());
  EXPECT_TRUE(fs::exists(outside_ / "precious"));
}

}  // namespace
}  // namespace qv
