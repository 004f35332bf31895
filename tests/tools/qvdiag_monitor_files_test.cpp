// qvdiag's monitor and response files, templates, the response editor and
// the test verdict over a database that ydb-create made.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::Qvdiag;

class QvdiagMonitorFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = (home_.Path() / "net.ydb").string();
    ASSERT_EQ(Qvdiag({"ydb-create", db_, "--devices", "2", "--users", "1"}).exitCode, 0);
  }
  std::string Path(const std::string& name) const { return (home_.Path() / name).string(); }
  static bool Has(const test::CommandResult& r, const std::string& text) {
    return r.out.find(text) != std::string::npos;
  }

  test::TempHome home_;
  std::string db_;
};

// Each qvdiag run mounts the database afresh: what one run commits reaches
// the database only through the engine, so each case stands on its own.
TEST_F(QvdiagMonitorFiles, TheTemplatesInstallAndAShippedFileImports) {
  const std::string templates = std::string(QV_TEST_SOURCE_DIR) + "/console/Templates";
  auto r = Qvdiag({"monitor-templates", db_, templates, "--allowed"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Has(r, "template name=MSSQL Service Monitorr result=1\n")) << r.out;
  EXPECT_TRUE(Has(r, "installed=10\n")) << r.out;

  r = Qvdiag({"monitor-import", db_, templates + "/MySQL.ymf", "--template", "--allowed"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Has(r, "result=1 id=6 name=MySQL message=\n")) << r.out;
  EXPECT_TRUE(Has(r, "commit kind=Monitor n=1 result=")) << r.out;

  std::ofstream(Path("bad.ymf"), std::ios::binary) << "Quorvantis Monitor File\r\nYMF Revision Min=10\r\n";
  r = Qvdiag({"monitor-import", db_, Path("bad.ymf"), "--allowed"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Has(r, "result=-1 id=0 name= message=This version of Quorvantis cannot parse")) << r.out;
}

TEST_F(QvdiagMonitorFiles, AResponseIsSavedThroughThePagesAndAFileImports) {
  auto r = Qvdiag({"response-save", db_, "--new", "--allowed", "--set", "Name_Name=Page", "--set", "ResponseType=0",
                   "--set", "Trigger_Tres=1", "--set", "Addresses=ops@corp.example,@bad"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Has(r, "message text=Address not valid\n")) << r.out;
  EXPECT_TRUE(Has(r, " kind=1 ")) << r.out;
  EXPECT_TRUE(Has(r, "commit kind=Response n=1 result=")) << r.out;

  r = Qvdiag({"response-save", db_, "--new", "--allowed", "--set", "Name_Name=Run", "--set", "ResponseType=1",
              "--set", "Trigger_Occ=1", "--set", "ProcessName=restart.sh"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Has(r, "refused page=Process text=Please enter the full path of the process to run")) << r.out;

  std::ofstream(Path("r.yrf"), std::ios::binary)
      << "Quorvantis Response File\r\nYRF Revision Min=1\r\nType=3\r\nVersion=2\r\nName=Restart\r\n"
         "Targets=/usr/bin/true,/tmp,\r\n";
  r = Qvdiag({"response-import", db_, Path("r.yrf"), "--allowed"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Has(r, " name=Restart message=\ncommit kind=Response n=1 result=")) << r.out;
}

}  // namespace
}  // namespace qv
