// The atomic writer's temporary files that a power cut or a dead writer
// left: removed through the folder's handle when their writer is gone or
// they predate this boot; a running writer's file, links, folders and
// every other name stay.
#include "platform/stale_temporaries.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/unique_fd.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::WriteFile;

// No process has this id: it is above every kernel's largest.
constexpr const char* kGoneWriter = "999999999";

std::string Own() { return std::to_string(::getpid()); }

// Sets the file's times to the first days of 1970, before any boot.
void Age(const fs::path& path) {
  const struct timespec times[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(StaleTemporaries, OnlyTheFilesOfWritersGoneOrOfAnEarlierBootAreRemoved) {
  test::TempFolder folder;
  test::TempFolder outside;
  const fs::path here = folder.Path();
  const std::string gone = std::string(".Ping.ys3.tmp-") + kGoneWriter + "-0-12345";
  const std::string running = ".Ping.ys3.tmp-" + Own() + "-1-77";
  const std::string runningBeforeBoot = ".FieldChooser.xml.tmp-" + Own() + "-2-5";
  WriteFile(here / gone, "half a copy");
  WriteFile(here / running, "being written");
  WriteFile(here / runningBeforeBoot, "from before the power cut");
  Age(here / runningBeforeBoot);
  // Names like those of other files, a link and a folder named as a stale
  // temporary: all stay, and so does what the link points at.
  for (const char* name : {"Ping.ys3", ".Ping.ys3.tmp-x-1-2", ".Ping.ys3.tmp-1-2", "notes.txt", ".values.tmp-1a2b3c4d"}) {
    WriteFile(here / name, "kept");
  }
  WriteFile(outside.Path() / "target", "not mine");
  const std::string link = std::string(".net.ydb.tmp-") + kGoneWriter + "-3-4";
  fs::create_symlink(outside.Path() / "target", here / link);
  const std::string folderName = std::string(".Devices.tmp-") + kGoneWriter + "-5-6";
  fs::create_directory(here / folderName);

  const UniqueFd handle(::open(here.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(handle.IsOpen());
  EXPECT_EQ(RemoveStaleTemporaries(handle.Get()), 2);
  EXPECT_FALSE(fs::exists(here / gone));
  EXPECT_FALSE(fs::exists(here / runningBeforeBoot));
  EXPECT_TRUE(fs::exists(here / running)) << "its writer still runs";
  for (const char* name : {"Ping.ys3", ".Ping.ys3.tmp-x-1-2", ".Ping.ys3.tmp-1-2", "notes.txt", ".values.tmp-1a2b3c4d"}) {
    EXPECT_TRUE(fs::exists(here / name)) << name;
  }
  EXPECT_TRUE(fs::is_symlink(here / link));
  EXPECT_EQ(test::ReadFile(outside.Path() / "target"), "not mine");
  EXPECT_TRUE(fs::is_directory(here / folderName));
  EXPECT_EQ(RemoveStaleTemporaries(handle.Get()), 0) << "the handle is read again from its start";
  EXPECT_EQ(RemoveStaleTemporaries(-1), -1);
}

// A configured folder (the backup's) with the dated folders a backup makes
// in it: one level down is swept, nothing deeper, and a linked folder is
// not gone into.
TEST(StaleTemporaries, AConfiguredFolderAndTheFoldersInIt) {
  test::TempFolder data;
  test::TempFolder outside;
  const fs::path backup = data.Path() / "backup";
  const std::string stale = std::string(".net.ydb.tmp-") + kGoneWriter + "-1-2";
  fs::create_directories(backup / "2026.12.18" / "Devices");
  WriteFile(backup / stale, "x");
  WriteFile(backup / "2026.12.18" / stale, "x");
  WriteFile(backup / "2026.12.18" / "Devices" / stale, "deeper");
  WriteFile(outside.Path() / stale, "elsewhere");
  fs::create_directory_symlink(outside.Path(), backup / "linked");

  EXPECT_EQ(RemoveStaleTemporaries((backup / "").string(), data.Path().string(), false), 1);
  EXPECT_TRUE(fs::exists(backup / "2026.12.18" / stale));
  EXPECT_EQ(RemoveStaleTemporaries((backup / "").string(), data.Path().string(), true), 1);
  EXPECT_FALSE(fs::exists(backup / "2026.12.18" / stale));
  EXPECT_TRUE(fs::exists(backup / "2026.12.18" / "Devices" / stale)) << "not deeper";
  EXPECT_TRUE(fs::exists(outside.Path() / stale)) << "a linked folder is not gone into";
  EXPECT_EQ(RemoveStaleTemporaries((data.Path() / "missing").string(), data.Path().string(), true), -1);
  EXPECT_EQ(RemoveStaleTemporaries(std::string(), data.Path().string(), true), -1);
}

}  // namespace
}  // namespace qv
