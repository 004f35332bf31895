// qvdiag settings-page on the field chooser and the database information
// page: the columns chosen by locator and the file Apply writes, and the
// information rows and hour items over a database that ydb-create fills.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/file_contents.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::Qvdiag;

TEST(QvdiagSettingsPages, FieldChooserChoosesColumnsByLocatorAndWritesTheChoice) {
  test::TempHome home;
  auto r = Qvdiag({"settings-page", "6", "Devices=4,0,999", "--apply"});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("page=6 caption=Field chooser enabled=1 readOnly=0 apply=1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("control=Devices value=4,0 "), std::string::npos) << "999 is no device column\n" << r.out;
  EXPECT_NE(r.out.find("control=FieldsSelected value=Selected (2) "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("items=Operating system (Operating system)|Name (Information)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("orders=0:18\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("status=Data saved\n"), std::string::npos) << r.out;
  const std::string saved = test::ReadFile(home.Path() / "FieldChooser.xml");
  EXPECT_NE(saved.find("ID=\"4\" Sort=\"1\""), std::string::npos) << saved;

  // Read back by the next run: the device set shows the saved choice.
  r = Qvdiag({"settings-page", "6"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("control=Devices value=4,0 "), std::string::npos) << r.out;
}

TEST(QvdiagSettingsPages, InformationRowsAndHours) {
  test::TempHome home;
  const std::string db = (home.Path() / "net.ydb").string();
  auto r = Qvdiag({"ydb-create", db, "--devices", "6", "--users", "3", "--domains", "2", "--fill"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = Qvdiag({"settings-page", "200", "--db", db});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("page=200 caption=Information enabled=1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" apply=0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("row=Database|Name|net\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("row=Numbers|Devices|6\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("row=Numbers|Users|3\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("row=Registry|64 bit server|No\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("row=Information|Database ID|"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("row=Cache|Cache hit ratio|"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("hour=0 item=(0 -> 1): "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("hour=23 item=(23 -> 24): "), std::string::npos) << r.out;
  // A page that only informs writes nothing.
  r = Qvdiag({"settings-page", "200", "--db", db, "--apply"});
  EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("status=Data saved\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace qv
