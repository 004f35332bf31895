#include "platform/name_watch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Every change that leaves a name to another file, or to none, is reported
// by the next Changed(), and only once; writes to the file and changes to
// other names in its folder are not. A watch that was forgotten reports
// nothing.
TEST(NameWatchTest, ReportsEachChangeOfTheWatchedNameOnce) {
  test::TempFolder folder;
  const fs::path logs = folder.Path() / "logs";
  const std::string log = (logs / "net.log").string();
  const struct {
    const char* what;
    std::function<void()> change;
    bool reported;
  } cases[] = {
      {"nothing", [] {}, false},
      {"a line appended", [&] { std::ofstream(log, std::ios::app) << "line\r\n"; }, false},
      {"another file made beside it", [&] { std::ofstream(logs / "other.log") << "x"; }, false},
      {"moved away", [&] { fs::rename(log, logs / "moved.log"); }, true},
      {"removed", [&] { fs::remove(log); }, true},
      {"replaced by a rename onto its name",
       [&] {
         std::ofstream(logs / "new.log") << "x";
         fs::rename(logs / "new.log", log);
       },
       true},
      {"its folder moved", [&] { fs::rename(logs, folder.Path() / "old"); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(logs);
    fs::remove_all(folder.Path() / "old");
    fs::create_directories(logs);
    std::ofstream(log) << "first\r\n";
    NameWatch watch;
    const int token = watch.Watch(log);
    ASSERT_GE(token, 0);
    EXPECT_FALSE(watch.Changed());
    c.change();
    EXPECT_EQ(watch.Changed(), c.reported);
    EXPECT_FALSE(watch.Changed());
    watch.Forget(token);
  }
}

TEST(NameWatchTest, AForgottenWatchAndALinkAreHandled) {
  test::TempFolder folder;
  const std::string a = (folder.Path() / "a.log").string();
  const std::string b = (folder.Path() / "b.log").string();
  std::ofstream(a) << "a";
  std::ofstream(b) << "b";
  NameWatch watch;
  const int first = watch.Watch(a);
  const int second = watch.Watch(b);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  // The shared folder stays watched for the file still held.
  watch.Forget(first);
  EXPECT_FALSE(watch.Changed());
  fs::remove(a);
  EXPECT_FALSE(watch.Changed());
  fs::remove(b);
  EXPECT_TRUE(watch.Changed());
  // A link at the name is watched as the link, not followed.
  std::ofstream(a) << "a";
  fs::create_symlink(a, b);
  const int link = watch.Watch(b);
  ASSERT_GE(link, 0);
  std::ofstream(a, std::ios::app) << "more";
  fs::remove(a);
  EXPECT_FALSE(watch.Changed());
  fs::remove(b);
  EXPECT_TRUE(watch.Changed());
}

}  // namespace
}  // namespace qv
