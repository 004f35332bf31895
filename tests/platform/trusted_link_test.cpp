// Configured folders and files reached below the data folder: plain
// folders, folders made on the way, links at a folder's place followed or
// refused by their owner, a followed link's target walked under the same
// rule, and a member exchanging names while they are reached.
#include "platform/trusted_link.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/file_contents.h"
#include "tests/support/name_exchange.h"
#include "tests/support/named_pipe.h"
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
  void PlantLink(const std::string& name, uid_t owner) { PlantLinkTo(name, outside_.Path() / "disk", owner); }
  void PlantLinkTo(const std::string& name, const fs::path& target, uid_t owner) {
    const std::string link = Data() + "/" + name;
    fs::create_directories(fs::path(link).parent_path());
    fs::create_symlink(target, link);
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

// The account a group member's plant gets in these tests: nobody's.
constexpr uid_t kMember = 65534;

bool Root() { return ::geteuid() == 0; }

// Root's own link to a folder is followed by walking its target part by
// part: relative from the link's folder (".." going up), absolute from "/",
// links inside it followed by the same rule, and a loop of links ends.
TEST_F(TrustedLinkTest, ATrustedLinksTargetIsWalkedPartByPart) {
  fs::create_directories(Data() + "/disks/backup.d");
  fs::create_directories(Data() + "/spool");
  PlantLinkTo("disks/current", "backup.d", ::geteuid());
  PlantLinkTo("spool/backup", "../disks/current", ::geteuid());
  PlantLinkTo("absolute", Data() + "/disks/current", ::geteuid());
  for (const std::string& configured : {Data() + "/spool/backup", Data() + "/absolute/"}) {
    auto reached = OpenConfiguredFolder(configured, Data(), false);
    ASSERT_TRUE(reached) << configured << ": " << reached.GetStatus().Text();
    EXPECT_TRUE(SameFolder(*reached, Data() + "/disks/backup.d")) << configured;
  }
  ASSERT_TRUE(OpenConfiguredFolder(Data() + "/spool/backup/day", Data(), true));
  EXPECT_TRUE(fs::is_directory(Data() + "/disks/backup.d/day"));

  PlantLinkTo("loop1", "loop2", ::geteuid());
  PlantLinkTo("loop2", "loop1", ::geteuid());
  const auto looped = OpenConfiguredFolder(Data() + "/loop1", Data(), true);
  ASSERT_FALSE(looped);
  EXPECT_NE(looped.GetStatus().Text().find("more than 40 symbolic links"), std::string::npos)
      << looped.GetStatus().Text();
}

// A member's link inside the target of root's own link is refused, named
// with its owner, wherever it stands on the way: the target itself, a folder
// of the target, or the folder an absolute target starts with.
TEST_F(TrustedLinkTest, AMembersLinkBehindRootsLinkIsRefusedAndNamed) {
  if (!Root()) GTEST_SKIP() << "giving a link to another account needs root";
  fs::create_directories(Data() + "/disks");
  PlantLink("backup.d", kMember);
  PlantLinkTo("backup", "backup.d", 0);
  PlantLink("disks/store", kMember);
  PlantLinkTo("spool", "disks/store/spool", 0);
  PlantLinkTo("registry", Data() + "/disks/store", 0);
  struct Case {
    std::string configured;
    std::string named;
  };
  for (const Case& c : {Case{Data() + "/backup/", Data() + "/backup.d"},
                        Case{Data() + "/backup/2026.12.17", Data() + "/backup.d"},
                        Case{Data() + "/spool", Data() + "/disks/store"},
                        Case{Data() + "/registry/Software", Data() + "/disks/store"}}) {
    for (const bool create : {false, true}) {
      const auto refused = OpenConfiguredFolder(c.configured, Data(), create);
      ASSERT_FALSE(refused) << c.configured;
      EXPECT_EQ(refused.GetStatus().Code(), StatusCode::kPermission) << c.configured;
      const std::string text = refused.GetStatus().Text();
      EXPECT_NE(text.find(c.named + ": it is a symbolic link owned by uid 65534"), std::string::npos) << text;
    }
  }
  // A file named below root's link: the same walk.
  PlantLinkTo("net.ydb", "disks/store/net.ydb", 0);
  const auto file = OpenConfiguredFileFolder(Data() + "/net.ydb", Data());
  ASSERT_FALSE(file);
  EXPECT_EQ(file.GetStatus().Code(), StatusCode::kPermission);
  EXPECT_NE(file.GetStatus().Text().find(Data() + "/disks/store"), std::string::npos) << file.GetStatus().Text();
  EXPECT_TRUE(fs::is_empty(outside_.Path() / "disk"));
}

// A configured file is answered as its held folder and its name there: a
// plain file as it is named, root's link at its name resolved to the folder
// of its target and the target's name, another account's link refused.
TEST_F(TrustedLinkTest, AConfiguredFileIsItsHeldFolderAndItsName) {
  fs::create_directories(Data() + "/db/store");
  test::WriteFile(Data() + "/db/store/net.ydb", "inside");
  struct Case {
    std::string file;
    std::string folder;  // the folder answered
    std::string name;
  };
  PlantLinkTo("db/net.ydb", "store/net.ydb", ::geteuid());
  PlantLinkTo("hosts", "db/net.ydb", ::geteuid());
  for (const Case& c : {Case{Data() + "/db/store/net.ydb", Data() + "/db/store", "net.ydb"},
                        Case{Data() + "/db/net.ydb", Data() + "/db/store", "net.ydb"},
                        Case{Data() + "/hosts", Data() + "/db/store", "net.ydb"},
                        Case{Data() + "/db/missing.ydb", Data() + "/db", "missing.ydb"}}) {
    auto reached = OpenConfiguredFileFolder(c.file, Data());
    ASSERT_TRUE(reached) << c.file << ": " << reached.GetStatus().Text();
    EXPECT_TRUE(SameFolder(reached->folder, c.folder)) << c.file;
    EXPECT_EQ(reached->name, c.name) << c.file;
    EXPECT_EQ(fs::path(reached->path).filename(), c.name) << c.file;
  }
  // A file named outside the data folder is taken as it stands, its links
  // followed whoever owns them.
  test::WriteFile(outside_.Path() / "disk" / "plain", "x");
  fs::create_symlink(outside_.Path() / "disk" / "plain", outside_.Path() / "link");
  auto elsewhere = OpenConfiguredFileFolder((outside_.Path() / "link").string(), Data());
  ASSERT_TRUE(elsewhere) << elsewhere.GetStatus().Text();
  EXPECT_TRUE(SameFolder(elsewhere->folder, outside_.Path() / "disk"));
  EXPECT_EQ(elsewhere->name, "plain");
  // A name that is no file name.
  for (const std::string& bad : {Data() + "/db/", Data() + "/db/.."}) {
    const auto refused = OpenConfiguredFileFolder(bad, Data());
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.GetStatus().Code(), StatusCode::kNotRegularFile) << bad;
  }
  if (!Root()) return;
  PlantLinkTo("member.ydb", outside_.Path() / "disk" / "plain", kMember);
  const auto refused = OpenConfiguredFileFolder(Data() + "/member.ydb", Data());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.GetStatus().Code(), StatusCode::kPermission);
  EXPECT_NE(refused.GetStatus().Text().find(Data() + "/member.ydb: it is a symbolic link owned by uid 65534"),
            std::string::npos)
      << refused.GetStatus().Text();
}

// A pipe on the way is refused at once, named, never waited on.
TEST_F(TrustedLinkTest, APipeOnTheWayIsRefusedAtOnce) {
  test::NamedPipe pipe(Data() + "/spool");
  for (const bool create : {false, true}) {
    const auto refused = OpenConfiguredFolder(Data() + "/spool/mail", Data(), create);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.GetStatus().Code(), StatusCode::kNotRegularFile);
    EXPECT_NE(refused.GetStatus().Text().find(Data() + "/spool: it is a named pipe, not a folder"), std::string::npos)
        << refused.GetStatus().Text();
  }
  EXPECT_FALSE(OpenConfiguredFileFolder(Data() + "/spool/hosts", Data()));
  EXPECT_FALSE(pipe.Released());
}

// The races: a member exchanges, over and over, a folder on the way of
// root's link with its own link to a folder outside, while the folder and a
// file behind root's link are reached and written 100 times. Each time the
// walk meets the system's folder or refuses the member's link: nothing is
// ever made, written or read outside.
TEST_F(TrustedLinkTest, ExchangingAFolderBehindRootsLinkNeverLeadsOutside) {
  if (!Root()) GTEST_SKIP() << "giving a link to another account needs root";
  fs::create_directories(Data() + "/backup.d");
  PlantLinkTo("backup", "backup.d", 0);
  PlantLink("swap", kMember);
  const fs::path outsideFile = outside_.Path() / "disk" / "net.ydb";
  test::WriteFile(outsideFile, "outside");
  ASSERT_EQ(::chmod(outsideFile.c_str(), 0600), 0);
  test::WriteFile(Data() + "/backup.d/net.ydb", "inside");
  PlantLinkTo("net.ydb", "backup.d/net.ydb", 0);
  const auto before = fs::last_write_time(outsideFile);
  int reached = 0;
  {
    test::NameExchange member(Data(), "backup.d", "swap");
    for (int run = 0; run < 100; ++run) {
      member.WaitForExchange();
      ASSERT_FALSE(member.Refused()) << "the file system cannot exchange names: " << member.Error();
      if (auto folder = OpenConfiguredFolder(Data() + "/backup/day", Data(), true)) {
        UniqueFd file(::openat(folder->Get(), "copy", O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600));
        ASSERT_TRUE(file.IsOpen());
        ASSERT_EQ(::write(file.Get(), "x", 1), 1);
        ++reached;
      }
      if (auto file = OpenConfiguredFileFolder(Data() + "/net.ydb", Data())) {
        UniqueFd opened(::openat(file->folder.Get(), file->name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
        if (opened.IsOpen()) {
          ASSERT_EQ(::write(opened.Get(), "x", 1), 1);
        }
      }
    }
  }
  EXPECT_EQ(test::ReadFile(outsideFile), "outside");
  EXPECT_EQ(fs::last_write_time(outsideFile), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(outside_.Path() / "disk"), fs::directory_iterator()), 1)
      << "only the outside file is there";
  // What reached a folder wrote into the system's own.
  EXPECT_EQ(test::ReadFile(Data() + "/backup.d/day/copy").size(), static_cast<std::size_t>(reached));
}

}  // namespace
}  // namespace qv
