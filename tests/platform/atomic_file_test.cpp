#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/atomic_file.h"
#include "tests/support/faulty_file_system.h"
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
  {
    test::TempFolder folder;
    const auto target = folder.Path() / "list.txt";
    AtomicFileOptions options;
    EXPECT_EQ(PublishFileNoReplace(target, "new", nullptr, options), AtomicFileStatus::kOk);
    EXPECT_EQ(ReadFile(target), "new");
    std::string error;
    EXPECT_EQ(PublishFileNoReplace(target, "other", &error, options), AtomicFileStatus::kExists);
    EXPECT_NE(error.find("exists"), std::string::npos);
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(FilesIn(folder.Path()), 1);  // no temporary file left
  }
}

TEST(AtomicFile, AHeldFolderIsWrittenWhateverIsPutAtItsPathMeanwhile) {
  test::TempFolder folder;
  fs::create_directories(folder.Path() / "backup");
  fs::create_directories(folder.Path() / "elsewhere");
  const int held = ::open((folder.Path() / "backup").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // The folder's path now leads elsewhere, through a link.
  fs::rename(folder.Path() / "backup", folder.Path() / "moved");
  fs::create_symlink(folder.Path() / "elsewhere", folder.Path() / "backup");
  AtomicFileOptions options;
  options.folder = held;
  const auto target = folder.Path() / "backup" / "net.reg";
  EXPECT_EQ(WriteFileAtomically(target, "keys", nullptr, options), AtomicFileStatus::kOk);
  EXPECT_EQ(PublishFileNoReplace(target, "other", nullptr, options), AtomicFileStatus::kExists);
  AtomicFile aborted(target, options);
  ASSERT_TRUE(aborted.Open());
  aborted.Abort();
  ::close(held);
  EXPECT_EQ(ReadFile(folder.Path() / "moved" / "net.reg"), "keys");
  EXPECT_EQ(FilesIn(folder.Path() / "moved"), 1);
  EXPECT_EQ(FilesIn(folder.Path() / "elsewhere"), 0);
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

TEST(AtomicFile, TemporaryNameOfAGivenPrefix) {
  test::TempFolder folder;
  AtomicFileOptions options;
  options.temporaryPrefix = ".part-";
  const fs::path target = folder.Path() / "a long final name of the file";
  AtomicFile file(target, options);
  ASSERT_TRUE(file.Open()) << file.Error();
  const std::string name = file.TemporaryPath().filename().string();
  EXPECT_EQ(file.TemporaryPath().parent_path(), folder.Path());
  ASSERT_EQ(name.size(), 14u) << name;
  EXPECT_TRUE(name.starts_with(".part-")) << name;
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 6), std::string::npos) << name;
  ASSERT_TRUE(file.Write("x"));
  EXPECT_EQ(file.Commit(AtomicCommitMode::kNoReplace), AtomicFileStatus::kOk);
  EXPECT_EQ(ReadFile(target), "x");
  EXPECT_EQ(FilesIn(folder.Path()), 1);
}

TEST(AtomicFile, ItsTemporaryNamesAreToldApartFromOtherFiles) {
  test::TempFolder folder;
  // The names it really creates, hidden targets among them.
  for (const char* name : {"data.txt", ".values", "a name with spaces"}) {
    for (const std::string prefix : {"", ".part-"}) {
      AtomicFileOptions options;
      options.temporaryPrefix = prefix;
      AtomicFile file(folder.Path() / name, options);
      ASSERT_TRUE(file.Open()) << file.Error();
      const std::string temporary = file.TemporaryPath().filename().string();
      EXPECT_TRUE(IsAtomicFileTemporary(temporary, folder.Path() / name, prefix)) << temporary;
      // A prefixed name is the folder's; a plain one names its target.
      EXPECT_EQ(IsAtomicFileTemporary(temporary, folder.Path() / "other", prefix), !prefix.empty()) << temporary;
    }
  }
  struct Case {
    const char* name;
    const char* prefix;
    bool temporary;
  } cases[] = {
      {"..values.tmp-12-0-345", "", true},
      {"..values.tmp-12-0", "", false},       // not all three parts
      {"..values.tmp-12-0-345-6", "", false},
      {"..values.tmp-12--345", "", false},
      {"..values.tmp-", "", false},
      {"..values.tmp-1a-0-3", "", false},
      {".values", "", false},                  // the target itself
      {".values.tmp-12-0-345", "", false},     // not a name it makes for ".values"
      {"..values.tmp-12-0-345", ".part-", false},
      {".part-0123abcd", ".part-", true},
      {".part-0123abc", ".part-", false},
      {".part-0123abcdE", ".part-", false},
      {".part-0123ABCD", ".part-", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsAtomicFileTemporary(c.name, folder.Path() / ".values", c.prefix), c.temporary) << c.name;
  }
}

TEST(AtomicFile, ModeOfTheNewFileIgnoresTheUmask) {
  test::TempFolder folder;
  const mode_t old = ::umask(077);
  AtomicFileOptions options;
  options.mode = 0640;
  const auto sharedStatus = WriteFileAtomically(folder.Path() / "shared", "x");
  const auto privateStatus = WriteFileAtomically(folder.Path() / "private", "x", nullptr, options);
  ::umask(old);
  ASSERT_EQ(sharedStatus, AtomicFileStatus::kOk);
  ASSERT_EQ(privateStatus, AtomicFileStatus::kOk);
  struct stat info {};
  ASSERT_EQ(stat((folder.Path() / "shared").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0660u) << "group-shared by default";
  ASSERT_EQ(stat((folder.Path() / "private").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// Each write, flush and rename of a replacement or a publication fails in
// turn: the answer is a failure, the old file is whole and no temporary file
// is left (but when only the last folder flush failed, the new file is in
// place and Published() says so).
TEST(AtomicFile, AFailureAtAnyStepKeepsTheOldFile) {
  for (const AtomicCommitMode mode : {AtomicCommitMode::kReplace, AtomicCommitMode::kNoReplace}) {
    test::TempFolder folder;
    auto faulty = std::make_shared<test::FaultyFileSystem>();
    AtomicFileOptions options;
    options.fileSystem = faulty;
    const auto target = folder.Path() / "values";
    const auto write = [&](const std::string& bytes) {
      AtomicFile file(target, options);
      const bool written = file.Open() && file.Write(bytes.substr(0, 3)) && file.Write(bytes.substr(3));
      const AtomicFileStatus status = written ? file.Commit(mode) : AtomicFileStatus::kFailed;
      return std::make_pair(status, file.Published());
    };
    if (mode == AtomicCommitMode::kReplace) WriteFile(target, "old contents");
    const std::string old = mode == AtomicCommitMode::kReplace ? "old contents" : "";
    ASSERT_EQ(write("new contents").first, AtomicFileStatus::kOk);
    const int n = faulty->Operations();
    EXPECT_EQ(n, 5) << "two writes, a flush, a rename and the folder's flush";
    for (int k = 0; k < n; ++k) {
      SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(mode) << " operation " << k);
      std::filesystem::remove(target);
      if (!old.empty()) WriteFile(target, old);
      faulty->Reset();
      faulty->FailAt(k);
      const auto [status, published] = write("new contents");
      EXPECT_EQ(status, AtomicFileStatus::kFailed);
      if (k == n - 1) {
        EXPECT_TRUE(published);
        EXPECT_EQ(ReadFile(target), "new contents");
      } else {
        EXPECT_FALSE(published);
        EXPECT_EQ(std::filesystem::exists(target) ? ReadFile(target) : std::string(), old);
      }
      EXPECT_EQ(FilesIn(folder.Path()), std::filesystem::exists(target) ? 1 : 0) << "no temporary file is left";
    }
    faulty->FailAt(-1);
  }
}

}  // namespace
}  // namespace qv
