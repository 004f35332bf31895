// Copy pages go to a folder of this console's own: new, this account's and
// closed to others, never the data folder the group shares; each page is a
// fresh file only this account may read.
#include "console/framework/private_copy_page.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/file_system.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(PrivateCopyPageTest, APageIsAFreshFileOfThisAccountInAFolderNobodyElseEnters) {
  test::TempHome home;
  auto page = FreshCopyPage("copy.html");
  ASSERT_TRUE(page) << page.GetStatus().Text();
  const fs::path path(*page);
  EXPECT_EQ(path.filename(), "copy.html");
  EXPECT_FALSE(PathBelowFolder(home.Path().string(), *page).has_value()) << *page;
  struct stat folder {};
  ASSERT_EQ(::lstat(path.parent_path().c_str(), &folder), 0);
  EXPECT_TRUE(S_ISDIR(folder.st_mode));
  EXPECT_EQ(folder.st_uid, ::geteuid());
  EXPECT_EQ(folder.st_mode & 07777, 0700u);
  struct stat file {};
  ASSERT_EQ(::lstat(page->c_str(), &file), 0);
  EXPECT_TRUE(S_ISREG(file.st_mode));
  EXPECT_EQ(file.st_mode & 07777, 0600u);
  EXPECT_EQ(file.st_size, 0);

  // The next page of the name starts empty again, in the same folder.
  std::ofstream(*page) << "the last page";
  auto again = FreshCopyPage("copy.html");
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *page);
  EXPECT_EQ(test::ReadFile(*again), "");

  for (const char* name : {"", ".", "..", "../copy.html", "sub/copy.html"}) {
    EXPECT_EQ(FreshCopyPage(name).GetStatus().Code(), StatusCode::kInvalid) << name;
  }
  test::RecordingMessages messages;
  EXPECT_FALSE(FreshCopyPageOrSay(&messages, "sub/copy.html"));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text.rfind("The page was not written:\n\n", 0), 0u) << messages.shown[0].text;
}

}  // namespace
}  // namespace qv
