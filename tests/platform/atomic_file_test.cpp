#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/atomic_file.h"
#include "tests/support/file_contents.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::FileSizeLimit;
using test::ReadFile;
using test::WriteFile;

int FilesIn(const fs::path& folder) {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

TEST(AtomicFile, ReplacesWholeFiles) {
  test::TempFolder folder;
  const auto target = folder.Path() / "data.txt";
  std::string error;
  EXPECT_EQ(WriteFileAtomically(target, "first", &error), AtomicFileStatus::kOk) << error;
  EXPECT_EQ(ReadFile(target), "first");
  EXPECT_EQ(WriteFileAtomically(target, "second, longer", &error), AtomicFileStatus::kOk);
  EXPECT_EQ(ReadFile(target), "second, longer");
  EXPECT_EQ(WriteFileAtomically(target, ""), AtomicFileStatus::kOk);
  EXPECT_EQ(ReadFile(target), "");
  EXPECT_EQ(FilesIn(folder.Path()), 1);
}

TEST(AtomicFile, NoReplaceRefusesAnExistingName) {
  for (const auto method : {AtomicFileOptions::NoReplaceMethod::kAuto, AtomicFileOptions::NoReplaceMethod::kLinkOnly}) {
    test::TempFolder folder;
    const auto target = folder.Path() / "list.txt";
    AtomicFileOptions options;
    options.noReplaceMethod = method;
    EXPECT_EQ(PublishFileNoReplace(target, "new", nullptr, options), AtomicFileStatus::kOk);
    EXPECT_EQ(ReadFile(target), "new");
    std::string error;
    EXPECT_EQ(PublishFileNoReplace(target, "other", &error, options), AtomicFileStatus::kExists);
    EXPECT_NE(error.find("exists"), std::string::npos);
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(FilesIn(folder.Path()), 1);  // no temporary file left
  }
}

TEST(AtomicFile, AFailedWriteLeavesTheTargetAlone) {
  test::TempFolder folder;
  const auto target = folder.Path() / "keep.txt";
  WriteFile(target, "precious");
  std::string error;
  {
    FileSizeLimit limit(16);
    EXPECT_EQ(WriteFileAtomically(target, std::string(4096, 'x'), &error), AtomicFileStatus::kFailed);
  }
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(target), "precious");
  EXPECT_EQ(FilesIn(folder.Path()), 1);
}

TEST(AtomicFile, MissingFolderFails) {
  test::TempFolder folder;
  std::string error;
  EXPECT_EQ(WriteFileAtomically(folder.Path() / "no" / "file", "x", &error), AtomicFileStatus::kFailed);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(PublishFileNoReplace(folder.Path() / "no" / "file", "x"), AtomicFileStatus::kFailed);
}

TEST(AtomicFile, StreamedWritesAndAbort) {
  test::TempFolder folder;
  const auto target = folder.Path() / "streamed.bin";
  {
    AtomicFile file(target);
    ASSERT_TRUE(file.Open());
    EXPECT_TRUE(fs::exists(file.TemporaryPath()));
    EXPECT_EQ(file.TemporaryPath().parent_path(), folder.Path());
    EXPECT_TRUE(file.Write("part one, "));
    EXPECT_TRUE(file.Write(std::string("part\0two", 8)));
    EXPECT_FALSE(fs::exists(target));  // nothing visible before the commit
    EXPECT_EQ(file.Commit(AtomicCommitMode::kReplace), AtomicFileStatus::kOk);
    EXPECT_TRUE(file.Published());
  }
  EXPECT_EQ(ReadFile(target), std::string("part one, part\0two", 18));
  {
    AtomicFile abandoned(target);
    ASSERT_TRUE(abandoned.Open());
    abandoned.Write("never");
  }  // not committed: the temporary file goes, the target stays
  EXPECT_EQ(ReadFile(target), std::string("part one, part\0two", 18));
  EXPECT_EQ(FilesIn(folder.Path()), 1);
}

TEST(AtomicFile, ModeOfTheNewFile) {
  test::TempFolder folder;
  const auto target = folder.Path() / "private";
  AtomicFileOptions options;
  options.mode = 0640;
  options.exactMode = true;
  ASSERT_EQ(WriteFileAtomically(target, "x", nullptr, options), AtomicFileStatus::kOk);
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace qv
