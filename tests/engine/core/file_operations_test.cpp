// The engine's file operations with real files: pattern copies and moves,
// a copy failing part-way, folder moves, tree copies that never follow
// links, and file sizes.
#include "engine/core/file_operations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <stdio.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/foreign_link.h"
#include "tests/support/scoped_umask.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class FileOperationsTest : public ::testing::Test {
 protected:
  std::string Dir(const std::string& name) const { return (folder_.Path() / name).string() + "/"; }
  static void Write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  test::TempFolder folder_;
};

TEST_F(FileOperationsTest, PatternCopiesAndMoves) {
  const std::string from = Dir("from"), to = Dir("to/deeper");
  for (const char* name : {"a.ys3", "b.ys3", "c.txt", ".hidden.ys3"}) Write(from + name, name);
  fs::create_directories(from + "folder.ys3");
  std::string error = "stale";
  EXPECT_EQ(CopyFilesByPattern("*.ys3", from, true, error, to), 2);
  EXPECT_TRUE(error.empty());
  EXPECT_TRUE(fs::exists(to + "a.ys3"));
  EXPECT_TRUE(fs::exists(from + "a.ys3"));
  EXPECT_FALSE(fs::exists(to + "folder.ys3"));
  // A move deletes each source; the target is overwritten.
  Write(to + "c.txt", "old");
  EXPECT_EQ(CopyFilesByPattern("?.txt", from, false, error, to), 1);
  EXPECT_FALSE(fs::exists(from + "c.txt"));
  std::ifstream in(to + "c.txt");
  std::string text;
  in >> text;
  EXPECT_EQ(text, "c.txt");
  // Nothing matching, or no folder: 0 with the reason.
  EXPECT_EQ(CopyFilesByPattern("*.none", from, true, error, to), 0);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(CopyFilesByPattern("*", Dir("missing"), true, error, to), 0);
  EXPECT_FALSE(error.empty());
  // A target that cannot be a folder.
  Write(folder_.Path().string() + "/plain", "x");
  EXPECT_EQ(CopyFilesByPattern("*.ys3", from, true, error, folder_.Path().string() + "/plain/sub/"), -1);
}

TEST_F(FileOperationsTest, FoldersTheCopiesMakeAreTheGroupsWhateverTheUmask) {
  Write(Dir("from") + "a.ys3", "a");
  Write(Dir("tree") + "pc1/deep/Events.csv", "e");
  std::string error;
  {
    test::ScopedUmask mask(022);
    EXPECT_EQ(CopyFilesByPattern("*.ys3", Dir("from"), true, error, Dir("made/deeper")), 1) << error;
    EXPECT_TRUE(CopyFolderTree(Dir("tree"), Dir("copy"), error)) << error;
  }
  for (const char* made : {"made", "made/deeper", "copy", "copy/pc1", "copy/pc1/deep"}) {
    EXPECT_EQ(test::PermissionBitsOf(folder_.Path() / made), 02770u) << made;
  }
}

TEST_F(FileOperationsTest, ACopyFailingAtTheThirdFileIsNegative) {
  const std::string from = Dir("from"), to = Dir("to");
  for (const char* name : {"1.ys3", "2.ys3", "3.ys3", "4.ys3", "5.ys3"}) Write(from + name, name);
  // The third target is a folder: its copy fails after two succeeded.
  fs::create_directories(to + "3.ys3/inside");
  std::string error;
  EXPECT_EQ(CopyFilesByPattern("*.ys3", from, false, error, to), -3);
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(from + "1.ys3"));
  EXPECT_TRUE(fs::exists(from + "3.ys3"));  // not moved: its copy failed
  fs::remove_all(to + "3.ys3");
  fs::remove(to + "1.ys3");
  fs::create_directories(to + "1.ys3/inside");
  Write(from + "1.ys3", "again");
  EXPECT_EQ(CopyFilesByPattern("*.ys3", from, true, error, to), -1);  // the first file fails
}

TEST_F(FileOperationsTest, FolderMovesAndTreeCopies) {
  const std::string from = Dir("tree");
  Write(from + "pc1/Events.csv", "e");
  Write(from + "pc2/deep/stats.ys3", "s");
  fs::create_directories(from + "empty");
  Write(folder_.Path().string() + "/outside/secret", "s");
  fs::create_symlink(folder_.Path() / "outside", from + "link");
  std::string error;
  EXPECT_TRUE(CopyFolderTree(from, Dir("copy"), error)) << error;
  EXPECT_TRUE(fs::exists(Dir("copy") + "pc2/deep/stats.ys3"));
  EXPECT_FALSE(fs::exists(Dir("copy") + "empty"));
  EXPECT_TRUE(fs::is_symlink(Dir("copy") + "link"));  // copied as a link, not followed
  EXPECT_FALSE(fs::exists(Dir("copy") + "link/secret") && !fs::is_symlink(Dir("copy") + "link"));

  // A move onto an existing folder merges; a file move replaces.
  Write(Dir("target") + "pc1/Other.csv", "o");
  EXPECT_EQ(MoveFileOrFolder(folder_.Path().string() + "/tree", folder_.Path().string() + "/target"), 1);
  EXPECT_TRUE(fs::exists(Dir("target") + "pc1/Events.csv"));
  EXPECT_TRUE(fs::exists(Dir("target") + "pc1/Other.csv"));
  EXPECT_FALSE(fs::exists(folder_.Path() / "tree"));
  Write(Dir("f") + "a", "new");
  Write(Dir("f") + "b", "old");
  EXPECT_EQ(MoveFileOrFolder(Dir("f") + "a", Dir("f") + "b"), 1);
  EXPECT_EQ(MoveFileOrFolder(Dir("f") + "missing", Dir("f") + "c"), -1);
}

// A size is looked at by the name in the folder held, never through a link
// or a pipe at the name.
TEST_F(FileOperationsTest, FileSizesAreOfRegularFilesInTheHeldFolderOnly) {
  Write(Dir("f") + "b", "old");
  Write(Dir("outside") + "big", std::string(5000, 'x'));
  fs::create_symlink(Dir("outside") + "big", Dir("f") + "link");
  ASSERT_EQ(::mkfifo((Dir("f") + "pipe").c_str(), 0660), 0);
  const int folder = ::open(Dir("f").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  EXPECT_EQ(FileSizeIn(folder, "b"), 3);
  EXPECT_EQ(FileSizeIn(folder, "link"), -2);
  EXPECT_EQ(FileSizeIn(folder, "pipe"), -2);
  EXPECT_EQ(FileSizeIn(folder, "missing"), -2);
  ::close(folder);
}

// A tree moved onto one that is there is copied and its source then removed:
// removed in the folder that was opened for the move, never by its path. A
// group member exchanging that folder with a link of their own
// (renameat2(RENAME_EXCHANGE), in a loop) while the move runs 100 times
// never gets a tree removed where the link points.
TEST_F(FileOperationsTest, AnExchangeRaceNeverHasTheMovesSourceRemovedThroughALink) {
  QV_SKIP_UNLESS_FOREIGN_LINKS();
  test::TempHome home;  // the data folder: the move's folders lie below it
  const fs::path data = home.Path();
  test::TempFolder outsideFolder;
  const fs::path outside = outsideFolder.Path();
  fs::create_directories(outside / "Devices" / "precious");
  Write((outside / "Devices" / "precious" / "Notes.rtf").string(), "keep");
  ASSERT_TRUE(test::PlantForeignLink(outside, data / "decoy"));
  int moved = 0;
  for (int run = 0; run < 100; ++run) {
    // The names are put back and the trees made while nobody exchanges.
    if (fs::is_symlink(data / "old")) {
      ASSERT_EQ(::renameat2(AT_FDCWD, (data / "old").c_str(), AT_FDCWD, (data / "decoy").c_str(), RENAME_EXCHANGE), 0);
    }
    Write((data / "old" / "Devices" / "pc1" / "Events.csv").string(), "events");
    Write((data / "new" / "Devices" / "pc2" / "Events.csv").string(), "other");
    std::atomic<bool> stop{false};
    std::thread member([&] {
      while (!stop.load()) {
        (void)::renameat2(AT_FDCWD, (data / "old").c_str(), AT_FDCWD, (data / "decoy").c_str(), RENAME_EXCHANGE);
      }
    });
    if (MoveFileOrFolder((data / "old" / "Devices").string(), (data / "new" / "Devices").string()) == 1) ++moved;
    stop = true;
    member.join();
    ASSERT_EQ(ReadFile((outside / "Devices" / "precious" / "Notes.rtf").string()), "keep") << "run " << run;
  }
  EXPECT_GT(moved, 0);
}

TEST_F(FileOperationsTest, ALinkOrPipeAtACopysNameIsRefusedAndLeftAsItIs) {
  const std::string from = Dir("from"), to = Dir("to");
  Write(folder_.Path().string() + "/outside/victim", "keep");
  for (const bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "pipe" : "link");
    fs::remove_all(to);
    fs::remove_all(from);
    Write(from + "a.ys3", "a");
    Write(from + "b.ys3", "b");
    fs::create_directories(to);
    if (pipe) {
      ASSERT_EQ(::mkfifo((to + "b.ys3").c_str(), 0660), 0);
    } else {
      fs::create_symlink(folder_.Path() / "outside/victim", to + "b.ys3");
    }
    std::string error;
    // A move: the refused file stays where it was.
    EXPECT_EQ(CopyFilesByPattern("*.ys3", from, false, error, to), -2);
    EXPECT_NE(error.find(to + "b.ys3"), std::string::npos) << error;
    EXPECT_TRUE(fs::exists(from + "b.ys3"));
    EXPECT_TRUE(pipe ? fs::is_fifo(to + "b.ys3") : fs::is_symlink(to + "b.ys3"));
    std::ifstream victim(folder_.Path() / "outside/victim");
    std::string text;
    victim >> text;
    EXPECT_EQ(text, "keep");
  }
}

TEST_F(FileOperationsTest, ALinkOrPipeInPlaceOfAFileToCopyIsRefusedWithoutWaiting) {
  const std::string from = Dir("from"), to = Dir("to");
  Write(folder_.Path().string() + "/outside/secret.ys3", "secret");
  Write(from + "a.ys3", "a");
  fs::create_symlink(folder_.Path() / "outside/secret.ys3", from + "b.ys3");
  ASSERT_EQ(::mkfifo((from + "c.ys3").c_str(), 0660), 0);
  std::string error;
  EXPECT_EQ(CopyFilesByPattern("*.ys3", from, true, error, to), -2);
  EXPECT_NE(error.find(from + "b.ys3"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(fs::symlink_status(to + "b.ys3")));
  fs::remove(from + "b.ys3");
  EXPECT_EQ(CopyFilesByPattern("*.ys3", from, true, error, to), -2);
  EXPECT_NE(error.find("named pipe"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(fs::symlink_status(to + "c.ys3")));
}

TEST_F(FileOperationsTest, ATreeMovedOntoAnotherNeverWritesThroughALinkInIt) {
  Write(folder_.Path().string() + "/outside/victim", "keep");
  Write(Dir("old/Devices") + "pc1/Events.csv", "events");
  Write(Dir("old/Devices") + "pc2/notes.txt", "notes");
  fs::create_directories(Dir("new/Devices") + "pc1");
  fs::create_symlink(folder_.Path() / "outside/victim", Dir("new/Devices") + "pc1/Events.csv");
  EXPECT_EQ(MoveFileOrFolder(Dir("old") + "Devices", Dir("new") + "Devices"), -1);
  std::ifstream victim(folder_.Path() / "outside/victim");
  std::string text;
  victim >> text;
  EXPECT_EQ(text, "keep");
  EXPECT_TRUE(fs::exists(Dir("old/Devices") + "pc1/Events.csv"));  // the source stays when anything failed
  EXPECT_TRUE(fs::exists(Dir("new/Devices") + "pc2/notes.txt"));
}

}  // namespace
}  // namespace qv
