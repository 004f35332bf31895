#include "platform/folder_entries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

UniqueFd OpenFolder(const fs::path& path) {
  return UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Only a regular file counts: a link to one, a folder, a named pipe and a
// missing name do not, whatever else the folder holds.
TEST(FolderEntriesTest, OnlyRegularFilesAreFound) {
  test::TempFolder folder;
  const fs::path at = folder.Path();
  std::ofstream(at / "Notes.rtf") << "notes";
  std::ofstream(at / "target") << "x";
  fs::create_symlink(at / "target", at / "Events.csv");
  fs::create_directory(at / "Ping.ys3");
  ASSERT_EQ(::mkfifo((at / "CPU.ys3").c_str(), 0600), 0);
  const std::array<std::string_view, 6> names{"Notes.rtf", "Events.csv", "Ping.ys3", "CPU.ys3", "RAM.ys3", "target"};
  const UniqueFd handle = OpenFolder(at);
  ASSERT_TRUE(handle.IsOpen());
  EXPECT_EQ(RegularFilesIn(handle.Get(), names), std::optional<std::uint32_t>((1u << 0) | (1u << 5)));
}

// A folder whose entries take several reads is read to its end: a name
// made last is found among hundreds of long ones.
TEST(FolderEntriesTest, AFolderOfManyEntriesIsReadToItsEnd) {
  test::TempFolder folder;
  for (int i = 0; i < 400; ++i) std::ofstream(folder.Path() / (std::string(60, 'a') + std::to_string(i))) << "";
  std::ofstream(folder.Path() / "Events.csv") << "";
  const std::array<std::string_view, 2> names{"Notes.rtf", "Events.csv"};
  const UniqueFd handle = OpenFolder(folder.Path());
  EXPECT_EQ(RegularFilesIn(handle.Get(), names), std::optional<std::uint32_t>(1u << 1));
}

TEST(FolderEntriesTest, WhatCannotBeReadIsNoAnswer) {
  test::TempFolder folder;
  std::ofstream(folder.Path() / "file") << "";
  const UniqueFd file(::open((folder.Path() / "file").c_str(), O_RDONLY | O_CLOEXEC));
  const std::array<std::string_view, 1> one{"file"};
  EXPECT_EQ(RegularFilesIn(file.Get(), one), std::nullopt);
  EXPECT_EQ(RegularFilesIn(-1, one), std::nullopt);
  const std::array<std::string_view, 33> tooMany{};
  const UniqueFd handle = OpenFolder(folder.Path());
  EXPECT_EQ(RegularFilesIn(handle.Get(), tooMany), std::nullopt);
}

}  // namespace
}  // namespace qv
