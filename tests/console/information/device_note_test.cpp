// A device's note below the per-device root: folders a save makes are the
// group's; the record's folder is reached once from the root and the note
// read, written and renamed in it, so a link in place of the folder (or of
// the root, when another account made it) is refused and said, and a group
// member exchanging the folder's name with a link meanwhile never gets the
// note written outside.
#include "console/information/device_note.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/support/file_contents.h"
#include "tests/support/foreign_link.h"
#include "tests/support/name_exchange.h"
#include "tests/support/scoped_umask.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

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
  const LoadedNote loaded = LoadNote(root.Path().string(), folder.string());
  EXPECT_TRUE(loaded.exists);
  EXPECT_EQ(loaded.document.Lines(), std::vector<std::string>{"Rack 4"});
}

// A link in place of the record's folder, or of the root below the data
// folder when another account made it: the note behind it is neither
// shown nor written, and the page says why.
TEST(DeviceNoteFolders, ANoteBehindALinkIsNeitherReadNorWritten) {
  test::TempHome home;
  test::TempFolder outside;
  std::ofstream(outside.Path() / kNoteFileName) << WriteRtf(RtfDocument::FromLines({"root's secret"}));
  const fs::path root = home.Path() / "db";
  fs::create_directories(root / "Devices");
  const fs::path linked = root / "Devices" / "[pc-01]";
  fs::create_directory_symlink(outside.Path(), linked);

  LoadedNote loaded = LoadNote(root.string(), linked.string());
  EXPECT_TRUE(loaded.readOnly);
  EXPECT_TRUE(loaded.document.paragraphs.empty());
  EXPECT_NE(loaded.error.find("symbolic link"), std::string::npos) << loaded.error;
  EXPECT_FALSE(SaveNote(root.string(), linked.string(), RtfDocument::FromLines({"x"})));

  // The root itself a link of another account.
  fs::remove(linked);
  fs::create_directories(outside.Path() / "Devices" / "[pc-01]");
  std::ofstream(outside.Path() / "Devices" / "[pc-01]" / kNoteFileName)
      << WriteRtf(RtfDocument::FromLines({"root's secret"}));
  const fs::path shared = home.Path() / "shared";
  ASSERT_TRUE(test::PlantForeignLink(outside.Path(), shared));
  const fs::path behind = shared / "Devices" / "[pc-01]";
  loaded = LoadNote(shared.string(), behind.string());
  EXPECT_TRUE(loaded.document.paragraphs.empty());
  EXPECT_NE(loaded.error.find("owned by uid 65534"), std::string::npos) << loaded.error;
  const Status saved = SaveNote(shared.string(), behind.string(), RtfDocument::FromLines({"x"}));
  EXPECT_NE(saved.Text().find("owned by uid 65534"), std::string::npos) << saved.Text();
  EXPECT_NE(test::ReadFile(outside.Path() / "Devices" / "[pc-01]" / kNoteFileName).find("root's secret"),
            std::string::npos);
}

// A group member's process exchanges the record's folder with a link to a
// folder outside, again and again, while the console saves the note 300
// times: no save lands outside.
TEST(DeviceNoteFolders, ASaveRacingANameExchangeNeverLandsOutside) {
  test::TempFolder root;
  test::TempFolder outside(root.Path().parent_path());  // one file system: a rename could cross
  const fs::path devices = root.Path() / "Devices";
  const fs::path folder = devices / "[pc-01]";
  fs::create_directories(folder);
  const fs::path swap = devices / "swap";
  fs::create_directory_symlink(outside.Path(), swap);

  int won = 0;
  {
    test::NameExchange member(devices, "[pc-01]", "swap");
    for (int save = 0; save < 300; ++save) {
      member.WaitForExchange();
      (void)SaveNote(root.Path().string(), folder.string(), RtfDocument::FromLines({"save " + std::to_string(save)}));
      for (const auto& entry : fs::directory_iterator(outside.Path())) {
        ++won;
        fs::remove(entry.path());
      }
    }
    ASSERT_FALSE(member.Refused()) << std::strerror(member.Error());
    EXPECT_GT(member.Exchanges(), 0u);
  }
  EXPECT_EQ(won, 0);
}

}  // namespace
}  // namespace qv
