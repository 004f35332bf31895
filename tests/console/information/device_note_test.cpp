// A device's note saved into folders that do not exist yet: each folder made
// on the way down from the per-device root is the group's, whatever the
// umask.
#include "console/information/device_note.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/scoped_umask.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

TEST(DeviceNoteFolders, TheFoldersASaveMakesAreTheGroupsWhateverTheUmask) {
  test::TempFolder root;
  const std::filesystem::path folder = root.Path() / "Devices" / "[pc-01]";
  Status saved;
  {
    test::ScopedUmask mask(022);
    saved = SaveNote(root.Path().string(), folder.string(), RtfDocument::FromLines({"Rack 4"}));
  }
  ASSERT_TRUE(saved) << saved.Text();
  EXPECT_TRUE(std::filesystem::exists(folder / kNoteFileName));
  EXPECT_EQ(test::PermissionBitsOf(root.Path() / "Devices"), 02770u);
  EXPECT_EQ(test::PermissionBitsOf(folder), 02770u);
}

}  // namespace
}  // namespace qv
