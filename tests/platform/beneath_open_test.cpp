// Opening and removing below a mount point with real symbolic links, by the
// kernel's resolution and part by part: links to a folder and to a file
// outside (absolute and relative), ".." parts, links that stay inside, a
// loop, a named pipe and a folder at the name.
#include "platform/beneath_open.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/named_pipe.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// A mount point with a share "c$" holding data/report.txt, and beside the
// mount point a folder "outside" with secret.txt; the share's links lead
// out and in.
class BeneathOpenTest : public ::testing::TestWithParam<BeneathResolution> {
 protected:
  BeneathOpenTest() {
    fs::create_directories(Mount() / "c$" / "data");
    fs::create_directories(Outside());
    std::ofstream(Mount() / "c$" / "data" / "report.txt") << "quarterly";
    std::ofstream(Outside() / "secret.txt") << "secret";
    const fs::path share = Mount() / "c$";
    fs::create_directory_symlink(Outside(), share / "out");                         // absolute, a folder outside
    fs::create_directory_symlink("../../outside", share / "out-relative");         // relative, a folder outside
    fs::create_symlink(Outside() / "secret.txt", share / "secret-link");           // absolute, a file outside
    fs::create_symlink("../../outside/secret.txt", share / "secret-relative");     // relative, a file outside
    fs::create_directory_symlink("data", share / "inside");                        // a folder inside
    fs::create_symlink("data/report.txt", share / "report-link");                  // a file inside
    fs::create_directory_symlink("../c$/data", share / "up-and-in");              // up to the mount point and in
    fs::create_symlink(Mount() / "c$" / "data" / "report.txt", share / "absolute-inside");
    fs::create_symlink("loop", share / "loop");
  }
  fs::path Mount() const { return folder.Path() / "mnt" / "dev"; }
  fs::path Outside() const { return folder.Path() / "mnt" / "outside"; }

  test::TempFolder folder;
};

struct OpenCase {
  std::vector<std::string> parts;
  StatusCode code;  // kOk: opens and reads "quarterly"
};

TEST_P(BeneathOpenTest, OpensOnlyWhatStaysBelowTheMountPoint) {
  const std::vector<OpenCase> cases = {
      {{"c$", "data", "report.txt"}, StatusCode::kOk},
      {{"c$", "inside", "report.txt"}, StatusCode::kOk},
      {{"c$", "report-link"}, StatusCode::kOk},
      {{"c$", "up-and-in", "report.txt"}, StatusCode::kOk},
      {{"c$", "data", "..", "data", ".", "report.txt"}, StatusCode::kOk},
      {{"c$", "out", "secret.txt"}, StatusCode::kPermission},
      {{"c$", "out-relative", "secret.txt"}, StatusCode::kPermission},
      {{"c$", "secret-link"}, StatusCode::kPermission},
      {{"c$", "secret-relative"}, StatusCode::kPermission},
      {{"c$", "..", "..", "outside", "secret.txt"}, StatusCode::kPermission},
      // An absolute target leaves, even one that would land inside.
      {{"c$", "absolute-inside"}, StatusCode::kPermission},
      {{"c$", "data"}, StatusCode::kNotRegularFile},
      {{"c$", "data", "gone.txt"}, StatusCode::kNotFound},
      {{"c$", "data/report.txt"}, StatusCode::kInvalid},
  };
  for (const OpenCase& c : cases) {
    std::string shown;
    for (const std::string& part : c.parts) shown += "/" + part;
    SCOPED_TRACE(shown);
    auto file = OpenFileBeneath(Mount(), c.parts, GetParam());
    if (c.code != StatusCode::kOk) {
      ASSERT_FALSE(file);
      EXPECT_EQ(file.GetStatus().Code(), c.code) << file.GetStatus().Text();
      if (c.code == StatusCode::kPermission) {
        EXPECT_EQ(file.GetStatus().Reason(), "it leads out of " + Mount().string());
      }
      continue;
    }
    ASSERT_TRUE(file) << file.GetStatus().Text();
    std::string text(32, '\0');
    auto read = (*file)->ReadAt(text.data(), text.size(), 0);
    ASSERT_TRUE(read);
    text.resize(*read);
    EXPECT_EQ(text, "quarterly");
  }
  // A link that loops ends as the kernel ends one.
  auto loop = OpenFileBeneath(Mount(), {"c$", "loop"}, GetParam());
  ASSERT_FALSE(loop);
  EXPECT_EQ(loop.GetStatus().SystemError(), ELOOP) << loop.GetStatus().Text();
}

TEST_P(BeneathOpenTest, ANamedPipeIsRefusedAtOnce) {
  test::NamedPipe pipe(Mount() / "c$" / "data" / "pipe");
  auto file = OpenFileBeneath(Mount(), {"c$", "data", "pipe"}, GetParam());
  ASSERT_FALSE(file);
  EXPECT_EQ(file.GetStatus().Code(), StatusCode::kNotRegularFile);
  EXPECT_EQ(file.GetStatus().Reason(), "it is a named pipe, not a file");
  EXPECT_FALSE(pipe.Released());
}

// An entry to hand on: a file or a folder that stays below the mount point,
// the very one resolved (its device and inode); a link that leaves, a pipe,
// refused as a file's open refuses them.
TEST_P(BeneathOpenTest, AnEntryIsAFileOrAFolderThatStaysBelow) {
  struct EntryCase {
    std::vector<std::string> parts;
    StatusCode code;
    fs::path same;  // what a kOk entry is
  };
  test::NamedPipe pipe(Mount() / "c$" / "data" / "pipe");
  const std::vector<EntryCase> cases = {
      {{"c$", "data", "report.txt"}, StatusCode::kOk, Mount() / "c$" / "data" / "report.txt"},
      {{"c$", "data"}, StatusCode::kOk, Mount() / "c$" / "data"},
      {{"c$", "inside"}, StatusCode::kOk, Mount() / "c$" / "data"},
      {{"c$", "report-link"}, StatusCode::kOk, Mount() / "c$" / "data" / "report.txt"},
      {{"c$", "out"}, StatusCode::kPermission, {}},
      {{"c$", "out-relative"}, StatusCode::kPermission, {}},
      {{"c$", "secret-link"}, StatusCode::kPermission, {}},
      {{"c$", "data", "pipe"}, StatusCode::kNotRegularFile, {}},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.parts.back());
    auto entry = OpenEntryBeneath(Mount(), c.parts, GetParam());
    if (c.code != StatusCode::kOk) {
      ASSERT_FALSE(entry);
      EXPECT_EQ(entry.GetStatus().Code(), c.code) << entry.GetStatus().Text();
      continue;
    }
    ASSERT_TRUE(entry) << entry.GetStatus().Text();
    struct stat held {};
    struct stat named {};
    ASSERT_EQ(::fstat(entry->Get(), &held), 0);
    ASSERT_EQ(::stat(c.same.c_str(), &named), 0);
    EXPECT_EQ(held.st_ino, named.st_ino);
  }
  EXPECT_FALSE(pipe.Released());
}

TEST_P(BeneathOpenTest, RemovesTheNameBelowTheMountPointAndNothingOutside) {
  struct RemoveCase {
    std::vector<std::string> parts;
    StatusCode code;
  };
  const std::vector<RemoveCase> cases = {
      // Through a folder link that leaves: refused, the file outside stays.
      {{"c$", "out", "secret.txt"}, StatusCode::kPermission},
      {{"c$", "out-relative", "secret.txt"}, StatusCode::kPermission},
      {{"c$", "..", "..", "outside", "secret.txt"}, StatusCode::kPermission},
      // A link at the name goes itself; its target stays.
      {{"c$", "secret-link"}, StatusCode::kOk},
      {{"c$", "secret-relative"}, StatusCode::kOk},
      {{"c$", "data"}, StatusCode::kNotRegularFile},
      {{"c$", "inside", ".."}, StatusCode::kNotRegularFile},
      // Through a folder link that stays inside: the file goes.
      {{"c$", "inside", "report.txt"}, StatusCode::kOk},
  };
  for (const RemoveCase& c : cases) {
    std::string shown;
    for (const std::string& part : c.parts) shown += "/" + part;
    SCOPED_TRACE(shown);
    const Status removed = RemoveFileBeneath(Mount(), c.parts, GetParam());
    EXPECT_EQ(removed.Code(), c.code) << removed.Text();
    EXPECT_TRUE(fs::exists(Outside() / "secret.txt"));
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(Mount() / "c$" / "secret-link")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(Mount() / "c$" / "secret-relative")));
  EXPECT_FALSE(fs::exists(Mount() / "c$" / "data" / "report.txt"));
  EXPECT_TRUE(fs::is_directory(Mount() / "c$" / "data"));
}

INSTANTIATE_TEST_SUITE_P(Resolutions, BeneathOpenTest,
                         ::testing::Values(BeneathResolution::kKernelFirst, BeneathResolution::kPartByPart),
                         [](const ::testing::TestParamInfo<BeneathResolution>& info) {
                           return info.param == BeneathResolution::kKernelFirst ? std::string("KernelFirst")
                                                                                : std::string("PartByPart");
                         });

}  // namespace
}  // namespace qv
