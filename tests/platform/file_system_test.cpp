#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class FileSystemTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return (folder_.Path() / name).string(); }
  void WriteText(const std::string& name, const std::string& text) { std::ofstream(PathOf(name)) << text; }
  static mode_t ModeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
  }

  test::TempFolder folder_;
  FileSystem& files_ = *PosixFileSystem();
};

TEST_F(FileSystemTest, ReadsWritesAppendsAndCutsBack) {
  auto file = files_.Open(PathOf("a"), {FileOpenMode::kCreateNew});
  ASSERT_TRUE(file) << file.GetStatus().Text();
  File& f = **file;
  ASSERT_TRUE(f.WriteAt("hello world", 11, 0));
  ASSERT_TRUE(f.Append("!", 1));
  EXPECT_EQ(*f.Size(), 12u);
  char buffer[32] = {};
  auto read = f.ReadAt(buffer, sizeof buffer, 6);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, 6u) << "a read past the end answers what there is";
  EXPECT_EQ(std::string(buffer, 6), "world!");
  ASSERT_TRUE(f.Truncate(5));
  ASSERT_TRUE(f.Sync());
  EXPECT_EQ(*f.Size(), 5u);
  EXPECT_EQ(f.Path(), PathOf("a"));

  auto again = files_.Open(PathOf("a"), {FileOpenMode::kCreateNew});
  EXPECT_EQ(again.GetStatus().Code(), StatusCode::kExists);
  EXPECT_EQ(files_.Open(PathOf("missing"), {}).GetStatus().Code(), StatusCode::kNotFound);
  EXPECT_EQ(files_.Open("", {}).GetStatus().Code(), StatusCode::kInvalid);
}

TEST_F(FileSystemTest, OnlyRegularFilesOpenAndNothingBlocks) {
  ASSERT_EQ(::mkfifo(PathOf("pipe").c_str(), 0600), 0);
  fs::create_directory(PathOf("folder"));
  const struct {
    std::string path;
    FileOpenMode mode;
    const char* reason;
  } cases[] = {
      {PathOf("pipe"), FileOpenMode::kRead, "named pipe"},
      {PathOf("pipe"), FileOpenMode::kAppend, "named pipe"},  // no reader: would block or fail with ENXIO
      {PathOf("pipe"), FileOpenMode::kCreateOrOpen, "named pipe"},
      {PathOf("folder"), FileOpenMode::kRead, "folder"},
      {"/dev/zero", FileOpenMode::kRead, "device"},
      {"/dev/null", FileOpenMode::kAppend, "device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto begin = std::chrono::steady_clock::now();
    auto file = files_.Open(c.path, {c.mode});
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    ASSERT_FALSE(file);
    const Status& s = file.GetStatus();
    if (s.Code() == StatusCode::kNotRegularFile) {
      EXPECT_NE(s.Text().find(c.reason), std::string::npos) << s.Text();
    } else {
      // Opening a pipe for writing without a reader fails at once (ENXIO);
      // a folder opened for writing answers EISDIR.
      EXPECT_TRUE(s.Code() == StatusCode::kNotFound || s.Code() == StatusCode::kNotRegularFile) << s.Text();
    }
  }
  EXPECT_EQ(ReadWholeFile(files_, "/dev/zero", 1 << 20).GetStatus().Code(), StatusCode::kNotRegularFile);
}

TEST_F(FileSystemTest, LinksAreFollowedOnlyWhenAllowed) {
  WriteText("target", "secret");
  fs::create_symlink(PathOf("target"), PathOf("link"));
  auto followed = files_.Open(PathOf("link"), {FileOpenMode::kRead, true});
  EXPECT_TRUE(followed);
  for (const FileOpenMode mode : {FileOpenMode::kRead, FileOpenMode::kAppend, FileOpenMode::kCreateOrOpen}) {
    auto refused = files_.Open(PathOf("link"), {mode, false});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.GetStatus().Code(), StatusCode::kNotRegularFile);
    EXPECT_NE(refused.GetStatus().Text().find("symbolic link"), std::string::npos);
  }
  std::ifstream in(PathOf("target"));
  std::string text;
  in >> text;
  EXPECT_EQ(text, "secret");
  EXPECT_EQ(files_.Stat(PathOf("link"))->kind, FileInfo::Kind::kLink);
}

// Below a folder no link is followed: not at the name, not at any folder on
// the way, not even one that leads back inside; a pipe on the way or at the
// name is refused at once. Nothing outside changes.
TEST_F(FileSystemTest, BeneathAFolderNoLinkIsFollowedAndNothingOutsideChanges) {
  fs::create_directories(PathOf("data/Devices/pc"));
  fs::create_directories(PathOf("outside"));
  WriteText("outside/victim", "kept");
  fs::create_symlink(PathOf("outside/victim"), PathOf("data/net.log"));
  fs::create_symlink(PathOf("outside"), PathOf("data/Devices/away"));
  fs::create_symlink("pc", PathOf("data/Devices/inside"));
  fs::create_symlink(PathOf("outside"), PathOf("data/linked"));
  ASSERT_EQ(::mkfifo(PathOf("data/Devices/pipe").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(PathOf("data/pipe.log").c_str(), 0600), 0);
  const std::string data = PathOf("data");
  const struct {
    std::string path;
    StatusCode code;
    const char* words;
  } cases[] = {
      {data + "/net.log", StatusCode::kNotRegularFile, "symbolic link"},
      {data + "/Devices/away/victim", StatusCode::kNotRegularFile, "symbolic link"},
      {data + "/Devices/inside/Events.csv", StatusCode::kNotRegularFile, "symbolic link"},
      {data + "/linked/Devices/x", StatusCode::kNotRegularFile, "symbolic link"},
      {data + "/Devices/pipe/Events.csv", StatusCode::kNotRegularFile, "named pipe, not a folder"},
      {data + "/pipe.log", StatusCode::kNotRegularFile, "named pipe"},
      {data + "/Devices/../../outside/victim", StatusCode::kPermission, "leads out of"},
      {PathOf("outside/victim"), StatusCode::kInvalid, "not below"},
  };
  for (const FileOpenMode mode : {FileOpenMode::kAppend, FileOpenMode::kCreateOrOpen, FileOpenMode::kRead}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.path);
      FileOpenOptions options{mode};
      options.beneath = data;
      auto file = files_.Open(c.path, options);
      ASSERT_FALSE(file);
      EXPECT_EQ(file.GetStatus().Code(), c.code) << file.GetStatus().Text();
      EXPECT_NE(file.GetStatus().Text().find(c.words), std::string::npos) << file.GetStatus().Text();
    }
  }
  FileOpenOptions append{FileOpenMode::kAppend};
  append.beneath = data + "/";
  auto plain = files_.Open(data + "/Devices/pc/Events.csv", append);
  ASSERT_TRUE(plain) << plain.GetStatus().Text();
  ASSERT_TRUE((*plain)->Append("line", 4));
  EXPECT_EQ(ModeOf(data + "/Devices/pc/Events.csv"), 0660);
  std::ifstream in(PathOf("outside/victim"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
  EXPECT_EQ(std::distance(fs::directory_iterator(PathOf("outside")), fs::directory_iterator()), 1);
}

TEST_F(FileSystemTest, FoldersAreCreatedBeneathWithoutFollowingALink) {
  const std::string data = PathOf("data");
  fs::create_directories(data);
  fs::create_directories(PathOf("outside"));
  const mode_t old = ::umask(077);
  const Status made = files_.CreateFoldersBeneath(data, "Devices/pc/");
  ::umask(old);
  ASSERT_TRUE(made) << made.Text();
  for (const char* f : {"data/Devices", "data/Devices/pc"}) EXPECT_EQ(ModeOf(PathOf(f)), 02770) << f;
  EXPECT_TRUE(files_.CreateFoldersBeneath(data, "Devices/pc")) << "an existing folder is fine";
  EXPECT_TRUE(files_.CreateFoldersBeneath(data, "")) << "nothing to make below the folder";

  fs::create_symlink(PathOf("outside"), PathOf("data/Devices/away"));
  fs::create_symlink(PathOf("outside"), PathOf("data/mail"));
  ASSERT_EQ(::mkfifo(PathOf("data/Devices/pipe").c_str(), 0600), 0);
  WriteText("data/Devices/plain", "");
  const struct {
    const char* relative;
    StatusCode code;
    const char* words;
  } cases[] = {
      {"Devices/away", StatusCode::kNotRegularFile, "data/Devices/away: it is a symbolic link"},
      {"Devices/away/x", StatusCode::kNotRegularFile, "symbolic link"},
      {"mail/Success", StatusCode::kNotRegularFile, "symbolic link"},
      {"Devices/pipe", StatusCode::kNotRegularFile, "named pipe, not a folder"},
      {"Devices/plain/x", StatusCode::kNotRegularFile, "a file, not a folder"},
      {"Devices/../../outside/x", StatusCode::kPermission, "leads out of"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.relative);
    const Status refused = files_.CreateFoldersBeneath(data, c.relative);
    EXPECT_EQ(refused.Code(), c.code) << refused.Text();
    EXPECT_NE(refused.Text().find(c.words), std::string::npos) << refused.Text();
  }
  EXPECT_TRUE(fs::is_empty(PathOf("outside"))) << "nothing was made outside";
  EXPECT_TRUE(files_.CreateFoldersBeneath(PathOf("missing/base"), "a")) << "the folder itself is made as it stands";
  EXPECT_TRUE(fs::is_directory(PathOf("missing/base/a")));
}

// A folder below the root is made without following a link; one elsewhere
// (or with no root) is made as the administrator set it, a link included.
TEST_F(FileSystemTest, FoldersWithinARootFollowNoLinkAndOthersAreMadeAsTheyStand) {
  const std::string data = PathOf("data");
  fs::create_directories(data);
  fs::create_directories(PathOf("outside"));
  fs::create_symlink(PathOf("outside"), PathOf("data/away"));
  fs::create_symlink(PathOf("outside"), PathOf("elsewhere"));
  EXPECT_EQ(CreateFoldersWithin(files_, data, PathOf("data/away/x")).Code(), StatusCode::kNotRegularFile);
  EXPECT_TRUE(fs::is_empty(PathOf("outside")));
  EXPECT_TRUE(CreateFoldersWithin(files_, data, PathOf("data/Devices/pc/")));
  EXPECT_TRUE(fs::is_directory(PathOf("data/Devices/pc")));
  EXPECT_TRUE(CreateFoldersWithin(files_, data, PathOf("elsewhere/y")));
  EXPECT_TRUE(CreateFoldersWithin(files_, "", PathOf("elsewhere/z")));
  EXPECT_TRUE(fs::is_directory(PathOf("outside/y")) && fs::is_directory(PathOf("outside/z")));
}

TEST(FolderPartTest, WhatComesBeforeTheLastSlash) {
  const struct {
    const char* path;
    const char* folder;
  } cases[] = {{"/x/a", "/x"}, {"/a", "/"}, {"a", ""}, {"x/a/", "x/a"}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(FolderPart(c.path), c.folder) << c.path;
}

TEST_F(FileSystemTest, CreatedFilesAndFoldersAreGroupSharedWhateverTheUmask) {
  const mode_t old = ::umask(077);
  auto file = files_.Open(PathOf("shared"), {FileOpenMode::kAppend});
  auto own = files_.Open(PathOf("own"), {FileOpenMode::kCreateNew, true, false, 0600});
  const Status folders = files_.CreateFolders(PathOf("x/y/z"));
  ::umask(old);
  ASSERT_TRUE(file);
  ASSERT_TRUE(own);
  ASSERT_TRUE(folders) << folders.Text();
  EXPECT_EQ(ModeOf(PathOf("shared")), 0660);
  EXPECT_EQ(ModeOf(PathOf("own")), 0600);
  for (const char* f : {"x", "x/y", "x/y/z"}) EXPECT_EQ(ModeOf(PathOf(f)), 02770) << f;
  EXPECT_TRUE(files_.CreateFolders(PathOf("x/y/z"))) << "an existing folder is fine";
  WriteText("plain", "");
  EXPECT_EQ(files_.CreateFolders(PathOf("plain")).Code(), StatusCode::kNotRegularFile);
  // An existing file keeps its mode.
  ::chmod(PathOf("shared").c_str(), 0644);
  ASSERT_TRUE(files_.Open(PathOf("shared"), {FileOpenMode::kAppend}));
  EXPECT_EQ(ModeOf(PathOf("shared")), 0644);
}

TEST_F(FileSystemTest, WriterLockAndOpenFileLocks) {
  WriteText("db", "x");
  auto writer = files_.Open(PathOf("db"), {FileOpenMode::kReadWrite, true, true});
  ASSERT_TRUE(writer);
  auto second = files_.Open(PathOf("db"), {FileOpenMode::kReadWrite, true, true});
  EXPECT_EQ(second.GetStatus().Code(), StatusCode::kBusy);
  EXPECT_TRUE(files_.Open(PathOf("db"), {FileOpenMode::kRead})) << "readers take no lock";

  auto a = files_.Open(PathOf("db"), {FileOpenMode::kAppend});
  auto b = files_.Open(PathOf("db"), {FileOpenMode::kAppend});
  EXPECT_EQ(*(*a)->LockWrite(false), FileLockResult::kLocked);
  EXPECT_EQ(*(*b)->LockWrite(false), FileLockResult::kBusy) << "a second open file of one process is refused too";
  a->reset();
  EXPECT_EQ(*(*b)->LockWrite(false), FileLockResult::kLocked) << "closing releases the lock";
}

TEST_F(FileSystemTest, RenamesAndStillAt) {
  WriteText("one", "1");
  WriteText("two", "2");
  auto file = files_.Open(PathOf("one"), {});
  EXPECT_TRUE(*(*file)->StillAt(PathOf("one")));
  const Status refused = files_.RenameNoReplace(PathOf("one"), PathOf("two"));
  EXPECT_EQ(refused.Code(), StatusCode::kExists);
  EXPECT_TRUE(fs::exists(PathOf("one")));
  ASSERT_TRUE(files_.RenameNoReplace(PathOf("one"), PathOf("three")));
  EXPECT_FALSE(*(*file)->StillAt(PathOf("one")));
  EXPECT_TRUE(*(*file)->StillAt(PathOf("three")));
  ASSERT_TRUE(files_.Rename(PathOf("three"), PathOf("two")));
  EXPECT_TRUE(*(*file)->StillAt(PathOf("two")));
  EXPECT_TRUE(files_.SyncFolder(folder_.Path().string()));
  ASSERT_TRUE(files_.Remove(PathOf("two")));
  EXPECT_EQ(files_.Remove(PathOf("two")).Code(), StatusCode::kNotFound);
}

TEST_F(FileSystemTest, ReadWholeFileKeepsToItsLimit) {
  WriteText("small", "0123456789");
  auto bytes = ReadWholeFile(files_, PathOf("small"), 10);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "0123456789");
  auto over = ReadWholeFile(files_, PathOf("small"), 9);
  EXPECT_EQ(over.GetStatus().Code(), StatusCode::kTooLarge);
  EXPECT_NE(over.GetStatus().Text().find("10 bytes"), std::string::npos);
  // A sparse file far larger than memory is refused without reading it.
  {
    auto huge = files_.Open(PathOf("huge"), {FileOpenMode::kCreateNew});
    ASSERT_TRUE((*huge)->Truncate(100ull << 30));
  }
  EXPECT_EQ(ReadWholeFile(files_, PathOf("huge"), 1 << 20).GetStatus().Code(), StatusCode::kTooLarge);
  // Pseudo-files state a size of 0 and are read to their end, within the limit.
  auto meminfo = ReadWholeFile(files_, "/proc/meminfo", 1 << 20);
  ASSERT_TRUE(meminfo) << meminfo.GetStatus().Text();
  EXPECT_NE(std::string(meminfo->begin(), meminfo->end()).find("MemTotal:"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(files_, "/proc/meminfo", 16).GetStatus().Code(), StatusCode::kTooLarge);
  // A file larger than the first buffer is read whole.
  const std::string big(10000, 'b');
  WriteText("big", big);
  auto whole = ReadWholeFile(files_, PathOf("big"), big.size());
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->size(), big.size());
  // Without following links a link is refused, not read through.
  fs::create_symlink(PathOf("small"), PathOf("small-link"));
  EXPECT_TRUE(ReadWholeFile(files_, PathOf("small-link"), 10));
  EXPECT_EQ(ReadWholeFile(files_, PathOf("small-link"), 10, false).GetStatus().Code(), StatusCode::kNotRegularFile);
  EXPECT_TRUE(ReadWholeFile(files_, PathOf("small"), 10, false));
}

TEST_F(FileSystemTest, TheFaultyDoubleFailsExactlyTheChosenOperation) {
  test::FaultyFileSystem faulty;
  const auto run = [&] {
    auto file = faulty.Open(PathOf("f"), {FileOpenMode::kCreateOrOpen});
    if (!file) return file.GetStatus();
    if (Status s = (*file)->WriteAt("abcdefgh", 8, 0); !s) return s;
    if (Status s = (*file)->Sync(); !s) return s;
    if (Status s = faulty.Rename(PathOf("f"), PathOf("g")); !s) return s;
    return faulty.SyncFolder(folder_.Path().string());
  };
  ASSERT_TRUE(run());
  EXPECT_EQ(faulty.Operations(), 4);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    fs::remove(PathOf("f"));
    fs::remove(PathOf("g"));
    faulty.Reset();
    faulty.FailAt(k);
    const Status s = run();
    EXPECT_FALSE(s);
    EXPECT_EQ(faulty.Log().at(static_cast<std::size_t>(k)).find("(failed)") != std::string::npos, true);
  }
  faulty.Reset();
  faulty.FailAt(0);
  fs::remove(PathOf("f"));
  fs::remove(PathOf("g"));
  EXPECT_EQ(run().Code(), StatusCode::kNoSpace);
  EXPECT_EQ(fs::file_size(PathOf("f")), 4u) << "a failing write stores half of its bytes";
}

// The double's power cut keeps what was flushed and nothing else: a file's
// bytes as of its last flush, a name as of its folder's last flush.
TEST_F(FileSystemTest, ThePowerCutOfTheDoubleKeepsOnlyWhatWasFlushed) {
  using Unsynced = test::FaultyFileSystem::Unsynced;
  struct Case {
    const char* name;
    std::function<void(test::FaultyFileSystem&)> steps;
    Unsynced unsynced;
    std::map<std::string, std::string> after;  // name -> bytes; names not listed are gone
  };
  const auto append = [this](test::FaultyFileSystem& faulty, const std::string& name, const std::string& bytes,
                             bool flush) {
    auto file = faulty.Open(PathOf(name), {FileOpenMode::kAppend});
    ASSERT_TRUE(file) << file.GetStatus().Text();
    ASSERT_TRUE((*file)->Append(bytes.data(), bytes.size()));
    if (flush) { ASSERT_TRUE((*file)->Sync()); }
  };
  const std::string folder = folder_.Path().string();
  const std::vector<Case> cases = {
      {"appended, not flushed", [&](auto& f) { append(f, "old", "++", false); }, Unsynced::kLost, {{"old", "old"}}},
      {"appended, flushed", [&](auto& f) { append(f, "old", "++", true); }, Unsynced::kLost, {{"old", "old++"}}},
      {"appended, not flushed, the size kept",
       [&](auto& f) {
         append(f, "old", "++", true);
         append(f, "old", "ab", false);
       },
       Unsynced::kZeros,
       {{"old", std::string("old++\0\0", 7)}}},
      {"created and flushed, the folder not", [&](auto& f) { append(f, "new", "x", true); }, Unsynced::kLost,
       {{"old", "old"}}},
      {"created, the folder flushed, the file not",
       [&](auto& f) {
         append(f, "new", "x", false);
         ASSERT_TRUE(f.SyncFolder(folder));
       },
       Unsynced::kLost,
       {{"old", "old"}, {"new", ""}}},
      {"created, both flushed",
       [&](auto& f) {
         append(f, "new", "x", true);
         ASSERT_TRUE(f.SyncFolder(folder));
       },
       Unsynced::kLost,
       {{"old", "old"}, {"new", "x"}}},
      {"renamed, the folder not flushed", [&](auto& f) { ASSERT_TRUE(f.Rename(PathOf("old"), PathOf("moved"))); },
       Unsynced::kLost, {{"old", "old"}}},
      {"renamed, the folder flushed",
       [&](auto& f) {
         ASSERT_TRUE(f.Rename(PathOf("old"), PathOf("moved")));
         ASSERT_TRUE(f.SyncFolder(folder));
       },
       Unsynced::kLost,
       {{"moved", "old"}}},
      {"removed, the folder not flushed", [&](auto& f) { ASSERT_TRUE(f.Remove(PathOf("old"))); }, Unsynced::kLost,
       {{"old", "old"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(folder_.Path())) fs::remove_all(entry.path());
    WriteText("old", "old");
    test::FaultyFileSystem faulty;
    faulty.TrackPowerCuts(folder);
    c.steps(faulty);
    faulty.CutPower(c.unsynced);
    std::map<std::string, std::string> after;
    for (const auto& entry : fs::directory_iterator(folder_.Path())) {
      std::ifstream in(entry.path(), std::ios::binary);
      after[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(after, c.after);
  }
}

}  // namespace
}  // namespace qv
