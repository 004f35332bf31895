// The directory debug log is written only as a regular file in the logs
// folder reached from the data folder: a named pipe at its name is refused
// at once (nothing written into it, nothing waited on), a link in place of
// the logs folder that another account made is refused, and each refusal is
// said with the name.
#include "interface_library/directory/directory_debug_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/unique_fd.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(DirectoryDebugLogTest, APipeAtTheNameIsRefusedAtOnceAndSaid) {
  test::TempHome home;
  const fs::path log = DirectoryDebugLog::File();
  fs::create_directories(log.parent_path());
  ASSERT_EQ(::mkfifo(log.c_str(), 0660), 0);
  // A reader holds the pipe open, so that a writer that opened it would not
  // wait: what it wrote would arrive here.
  UniqueFd reader(::open(log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(reader.IsOpen());
  DirectoryDebugLog debug;
  debug.SetEnabled(true);
  debug.Note("Domain", "example.test");
  char byte = 0;
  EXPECT_LE(::read(reader.Get(), &byte, 1), 0) << "a line went into the pipe";
  EXPECT_NE(debug.Refusal().find("named pipe"), std::string::npos) << debug.Refusal();
  EXPECT_NE(debug.Refusal().find(log.string()), std::string::npos) << debug.Refusal();

  // A regular file is written again, and the refusal is gone.
  reader.Reset();
  fs::remove(log);
  debug.Note("Domain", "example.test");
  EXPECT_EQ(test::ReadFile(log), "Domain = example.test\n");
  EXPECT_EQ(debug.Refusal(), "");
}

TEST(DirectoryDebugLogTest, ALogsFolderLinkOfAnotherAccountIsRefused) {
  test::TempHome home;
  test::TempFolder outside;
  const fs::path logs = home.Path() / "logs";
  fs::create_directory_symlink(outside.Path(), logs);
  ASSERT_EQ(::lchown(logs.c_str(), 65534, static_cast<gid_t>(-1)), 0);
  DirectoryDebugLog debug;
  debug.SetEnabled(true);
  debug.Note("Domain", "example.test");
  EXPECT_TRUE(fs::is_empty(outside.Path())) << "written where the link points";
  EXPECT_NE(debug.Refusal().find("owned by uid 65534"), std::string::npos) << debug.Refusal();
  EXPECT_NE(debug.Refusal().find(logs.string()), std::string::npos) << debug.Refusal();
}

}  // namespace
}  // namespace qv
