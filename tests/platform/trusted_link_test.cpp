// Configured folders reached below the data folder: plain folders, folders
// made on the way, and links at a folder's place followed or refused by
// their owner.
#include "platform/trusted_link.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Whether the open folder is the folder at `path`.
bool SameFolder(const UniqueFd& fd, const fs::path& path) {
  struct stat open {};
  struct stat named {};
  return ::fstat(fd.Get(), &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

class TrustedLinkTest : public ::testing::Test {
 protected:
  std::string Data() const { return (data_.Path() / "data").string(); }
  void SetUp() override {
    fs::create_directories(Data() + "/mail");
    fs::create_directories(outside_.Path() / "disk");
  }
  // A link at `name` below the data folder to the outside folder, owned by
  // `owner` (changing the owner needs root).
  void PlantLink(const std::string& name, uid_t owner) {
    const std::string link = Data() + "/" + name;
    fs::create_directories(fs::path(link).parent_path());
    fs::create_symlink(outside_.Path() / "disk", link);
    if (owner != ::geteuid()) {
      ASSERT_EQ(::lchown(link.c_str(), owner, static_cast<gid_t>(-1)), 0);
    }
  }
  test::TempFolder data_;
  test::TempFolder outside_;
};

TEST_F(TrustedLinkTest, FoldersBelowTheDataFolderAreReachedAndMade) {
  auto mail = OpenConfiguredFolder(Data() + "/mail/", Data(), false);
  ASSERT_TRUE(mail) << mail.GetStatus().Text();
  EXPECT_TRUE(SameFolder(*mail, Data() + "/mail"));
  EXPECT_FALSE(OpenConfiguredFolder(Data() + "/backup/day", Data(), false));
  auto made = OpenConfiguredFolder(Data() + "/backup/day", Data(), true);
  ASSERT_TRUE(made) << made.GetStatus().Text();
  EXPECT_TRUE(SameFolder(*made, Data() + "/backup/day"));
  EXPECT_EQ(fs::status(Data() + "/backup").permissions() & fs::perms::all, fs::perms(0770));
  // ".." never climbs out of the data folder.
  const auto climbed = OpenConfiguredFolder(Data() + "/mail/../../x", Data(), true);
  EXPECT_EQ(climbed.GetStatus().Code(), StatusCode::kPermission);
  EXPECT_FALSE(fs::exists(data_.Path() / "x"));
}

TEST_F(TrustedLinkTest, ALinkOfThisAccountIsFollowed) {
  PlantLink("backup", ::geteuid());
  auto backup = OpenConfiguredFolder(Data() + "/backup/", Data(), false);
  ASSERT_TRUE(backup) << backup.GetStatus().Text();
  EXPECT_TRUE(SameFolder(*backup, outside_.Path() / "disk"));
  // Folders below a followed link are made in the folder it points to.
  ASSERT_TRUE(OpenConfiguredFolder(Data() + "/backup/2026.12.17", Data(), true));
  EXPECT_TRUE(fs::is_directory(outside_.Path() / "disk" / "2026.12.17"));
}

TEST_F(TrustedLinkTest, ALinkOfAnotherAccountIsRefusedAndNamed) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another account needs root";
  // At the configured folder's place, and at a folder on the way to it.
  for (const std::string& link : {std::string("backup"), std::string("spool")}) {
    PlantLink(link, 4321);
    const std::string configured = Data() + "/" + link + (link == "spool" ? "/mail/" : "/");
    for (const bool create : {false, true}) {
      const auto refused = OpenConfiguredFolder(configured, Data(), create);
      ASSERT_FALSE(refused) << link;
      EXPECT_EQ(refused.GetStatus().Code(), StatusCode::kPermission);
      EXPECT_NE(refused.GetStatus().Text().find(Data() + "/" + link), std::string::npos) << refused.GetStatus().Text();
      EXPECT_NE(refused.GetStatus().Text().find("owned by uid 4321"), std::string::npos) << refused.GetStatus().Text();
    }
    EXPECT_TRUE(fs::is_empty(outside_.Path() / "disk")) << link;
  }
  // Root's own link is followed.
  PlantLink("registry", 0);
  auto registry = OpenConfiguredFolder(Data() + "/registry", Data(), false);
  ASSERT_TRUE(registry) << registry.GetStatus().Text();
  EXPECT_TRUE(SameFolder(*registry, outside_.Path() / "disk"));
}

TEST_F(TrustedLinkTest, AFolderConfiguredElsewhereIsTakenAsItStands) {
  const fs::path link = outside_.Path() / "elsewhere";
  fs::create_symlink(outside_.Path() / "disk", link);
  if (::geteuid() == 0) {
    ASSERT_EQ(::lchown(link.c_str(), 4321, static_cast<gid_t>(-1)), 0);
  }
  auto opened = OpenConfiguredFolder(link.string(), Data(), false);
  ASSERT_TRUE(opened) << opened.GetStatus().Text();
  EXPECT_TRUE(SameFolder(*opened, outside_.Path() / "disk"));
  // Nor is a pipe or a file waited on or taken for a folder.
  std::ofstream(Data() + "/plain") << "x";
  EXPECT_FALSE(OpenConfiguredFolder(Data() + "/plain", Data(), true));
}

}  // namespace
}  // namespace qv
