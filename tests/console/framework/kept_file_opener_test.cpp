// A kept file goes to the desktop's program only as it lies in its folder:
// a link at its name or on the way, a pipe or a missing file is said in a
// box and never handed over, so the program cannot read or write (an
// editor saving) the file a link names. What is handed over is the file as
// it was opened and checked: a folder swapped for a link afterwards changes
// nothing; and the configured folder itself is reached from the data folder,
// a link there of another account refused.
#include "console/framework/kept_file_opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/console_service_fakes.h"
#include "tests/support/handed_file.h"
#include "tests/support/named_pipe.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;


TEST(KeptFileOpenerTest, OnlyARegularFileReachedWithoutALinkIsHandedOver) {
  test::TempFolder data;
  test::TempFolder outside;
  const std::string root = data.Path().string();
  std::ofstream(outside.Path() / "secret") << "root's";
  fs::create_directories(data.Path() / "Devices" / "pc1");
  std::ofstream(data.Path() / "Devices" / "pc1" / "Events.csv") << "a line";
  fs::create_symlink(outside.Path() / "secret", data.Path() / "Devices" / "pc1" / "Notes.rtf");
  fs::create_symlink(outside.Path(), data.Path() / "Devices" / "pc2");
  std::ofstream(outside.Path() / "Events.csv") << "elsewhere";
  test::NamedPipe pipe(data.Path() / "Devices" / "pc1" / "Pipe.csv");
  struct Case {
    std::string path;
    StatusCode code;  // kOk: handed over
    const char* reason;
  };
  const Case cases[] = {
      {root + "/Devices/pc1/Events.csv", StatusCode::kOk, ""},
      {root + "/Devices/pc1/Notes.rtf", StatusCode::kNotRegularFile, "symbolic link"},
      {root + "/Devices/pc2/Events.csv", StatusCode::kNotRegularFile, "symbolic link"},
      {root + "/Devices/pc1/Pipe.csv", StatusCode::kNotRegularFile, "named pipe"},
      {root + "/Devices/pc1", StatusCode::kNotRegularFile, "folder"},
      {root + "/Devices/pc1/Missing.csv", StatusCode::kNotFound, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    test::RecordingShell shell;
    test::RecordingMessages messages;
    const bool opened = OpenKeptFile(&shell, &messages, root, c.path);
    const Status checked = CheckKeptFileOpenable(root, c.path);
    EXPECT_EQ(checked.Code(), c.code) << checked.Text();
    if (c.code == StatusCode::kOk) {
      EXPECT_TRUE(opened);
      ASSERT_EQ(shell.opened.size(), 1u);
      EXPECT_EQ(shell.opened[0].rfind("/proc/" + std::to_string(::getpid()) + "/fd/", 0), 0u) << shell.opened[0];
      EXPECT_TRUE(test::SameFileAs(shell.opened[0], c.path));
      EXPECT_TRUE(messages.shown.empty());
      continue;
    }
    EXPECT_FALSE(opened);
    EXPECT_TRUE(shell.opened.empty());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.rfind("The file was not opened:\n\n", 0), 0u) << messages.shown[0].text;
    EXPECT_NE(messages.shown[0].text.find(c.reason), std::string::npos) << messages.shown[0].text;
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::kWarning);
  }
  EXPECT_FALSE(pipe.Released()) << "the check waited for a writer of the pipe";
  // A file outside the folder is looked at in its own folder: its name
  // only, which here is a link.
  fs::create_symlink(outside.Path() / "secret", outside.Path() / "linked");
  EXPECT_TRUE(CheckKeptFileOpenable(root, (outside.Path() / "secret").string()).IsOk());
  EXPECT_EQ(CheckKeptFileOpenable(root, (outside.Path() / "linked").string()).Code(), StatusCode::kNotRegularFile);
  EXPECT_EQ(CheckKeptFileOpenable("", (outside.Path() / "linked").string()).Code(), StatusCode::kNotRegularFile);
}

// The desktop's program opens the file some time after it was handed: by
// then a group member may have put a link in place of the record's folder.
// The program still reaches the file that was checked.
TEST(KeptFileOpenerTest, TheProgramGetsTheFileThatWasCheckedNotWhatTheNameBecame) {
  test::TempHome home;
  test::TempFolder outside;
  const fs::path folder = home.Path() / "Devices" / "pc1";
  fs::create_directories(folder);
  std::ofstream(folder / "Events.csv") << "checked";
  std::ofstream(outside.Path() / "Events.csv") << "elsewhere";
  test::RecordingShell shell;
  test::RecordingMessages messages;
  ASSERT_TRUE(OpenKeptFile(&shell, &messages, home.Path().string(), (folder / "Events.csv").string()));
  ASSERT_EQ(shell.opened.size(), 1u);
  fs::rename(folder, home.Path() / "Devices" / "pc1-moved");
  fs::create_directory_symlink(outside.Path(), folder);
  std::string seen;
  std::ifstream(shell.opened[0]) >> seen;
  EXPECT_EQ(seen, "checked");
}

// The configured folder (the database's, the log folder) below the data
// folder is reached from the data folder: a link in its place is followed
// only when root or this account owns it, and another account's is said.
TEST(KeptFileOpenerTest, AConfiguredFolderLinkOfAnotherAccountIsRefusedAndSaid) {
  test::TempHome home;
  test::TempFolder outside;
  std::ofstream(outside.Path() / "net.log") << "root's log elsewhere";
  const fs::path logs = home.Path() / "logs";
  fs::create_directory_symlink(outside.Path(), logs);
  ASSERT_EQ(::lchown(logs.c_str(), 65534, static_cast<gid_t>(-1)), 0);
  test::RecordingShell shell;
  test::RecordingMessages messages;
  EXPECT_FALSE(OpenKeptFile(&shell, &messages, logs.string(), (logs / "net.log").string()));
  EXPECT_TRUE(shell.opened.empty());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find("owned by uid 65534"), std::string::npos) << messages.shown[0].text;
  EXPECT_NE(messages.shown[0].text.find(logs.string()), std::string::npos) << messages.shown[0].text;

  // Root's own link (an administrator's) is followed.
  ASSERT_EQ(::lchown(logs.c_str(), 0, static_cast<gid_t>(-1)), 0);
  EXPECT_TRUE(OpenKeptFile(&shell, &messages, logs.string(), (logs / "net.log").string()));
  ASSERT_EQ(shell.opened.size(), 1u);
  EXPECT_TRUE(test::SameFileAs(shell.opened[0], outside.Path() / "net.log"));
}

}  // namespace
}  // namespace qv
