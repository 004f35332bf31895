#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/named_pipe.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

using test::Qvdiag;

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(QvdiagConsole, SettingsLoadSaveAndCreate) {
  test::TempHome home;
  auto r = Qvdiag({"console-settings"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.rfind("load=255\nCacheFolder=\nHTMLFileName=copy.html\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\nProxy_Password=\n"), std::string::npos);
  EXPECT_NE(r.out.find("\nKXO_Conn=Quorvantis,Pelmorik\nRecent=\n"), std::string::npos);
  EXPECT_EQ(r.out.find("save="), std::string::npos);

  r = Qvdiag({"console-settings", "--save"});
  EXPECT_NE(r.out.find("save=255"), std::string::npos);  // the key is not created by a plain save
  r = Qvdiag({"console-settings", "--create"});
  EXPECT_NE(r.out.find("save=1"), std::string::npos);
  r = Qvdiag({"console-settings"});
  EXPECT_EQ(r.out.rfind("load=1\nCacheFolder=/\n", 0), 0u) << r.out;  // a stored empty folder ends in "/"
  EXPECT_EQ(r.out.find("SetupTime=0\n"), std::string::npos);  // stamped by the first save
}

TEST(QvdiagConsole, FieldChooserListsBothLists) {
  test::TempHome home;
  auto r = Qvdiag({"field-chooser"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.rfind("list=Devices count=57\nid=0 sort=1 width=180 group=1 report=0 name=Name\n", 0), 0u)
      << r.out;
  EXPECT_NE(r.out.find("list=Users count="), std::string::npos);

  test::TempFolder folder;
  std::ofstream(folder.Path() / "FieldMaster.xml")
      << "<M><Locator ID=\"Users\"><F ID=\"3\" Group=\"2\" Sort=\"1\" Width=\"9\"><Name>x</Name></F></Locator></M>";
  r = Qvdiag({"field-chooser", "--folder", folder.Path().string()});
  EXPECT_EQ(r.out, "list=Devices count=0\nlist=Users count=1\nid=3 sort=1 width=9 group=2 report=0 name=x\n");
}

// A named pipe in place of the user's column file in the data folder holds
// neither the column listing nor a console mount.
TEST(QvdiagConsole, APipeInPlaceOfTheColumnFileIsNotWaitedOn) {
  test::TempHome home;
  test::NamedPipe pipe(home.Path() / "FieldChooser.xml");
  auto r = Qvdiag({"field-chooser"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.rfind("list=Devices count=57\n", 0), 0u) << r.out;
  r = Qvdiag({"console-mount", (home.Path() / "none.ydb").string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_FALSE(pipe.Released()) << "qvdiag waited on the pipe";
}

TEST(QvdiagConsole, MountOfAMissingDatabaseShowsTheErrorPage) {
  test::TempHome home;
  const auto r = Qvdiag({"console-mount", (home.Path() / "none.ydb").string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out.rfind("initial=0 changeDenied=1 remote=0 state=Error\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("line colour=000000 size=12 bold=1 italic=0 bullet=0 text=Error\n"), std::string::npos);
  EXPECT_EQ(Count(r.out, "line colour="), 4u);
}

}  // namespace
}  // namespace qv
