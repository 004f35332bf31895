// A kept file goes to the desktop's program only as it lies in its folder:
// a link at its name or on the way, a pipe or a missing file is said in a
// box and never handed over, so the program cannot read or write (an
// editor saving) the file a link names.
#include "console/framework/kept_file_opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/console_service_fakes.h"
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
      EXPECT_EQ(shell.opened, std::vector<std::string>{c.path});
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

}  // namespace
}  // namespace qv
