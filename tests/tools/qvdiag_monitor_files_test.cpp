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

// The monitor and response editors' overview, save and delete commands are
// one set: the same arguments, refusals and lines for either editor.
TEST_F(QvdiagMonitorFiles, TheEditorCommandsAnswerAlikeForMonitorsAndResponses) {
  struct Case {
    std::vector<std::string> args;  // after the command's name and the database
    int exitCode;
    std::string out;  // a line of the output ("" none)
    std::string err;  // a part of the error output ("" none)
  };
  const std::vector<std::pair<std::string, Case>> cases = {
      {"monitor-overview", {{}, 0, "monitors=5 paused=0 templates=0\n", ""}},
      {"response-overview", {{}, 0, "responses=3 paused=0 templates=0\n", ""}},
      {"monitor-overview", {{"--select", "99"}, 1, "", "qvdiag monitor-overview: no monitor 99"}},
      {"response-overview", {{"--select", "99"}, 1, "", "qvdiag response-overview: no response 99"}},
      {"monitor-save", {{"--new", "--allowed", "--set", "Name_Name="}, 1,
                        "refused page=Name text=Please enter a name for this monitor focus=Name_Name\n", ""}},
      {"response-save", {{"--new", "--allowed", "--set", "Name_Name="}, 1,
                         "refused page=Name text=Please enter a name for this event focus=Name_Name\n", ""}},
      {"monitor-save", {{"--edit", "99", "--allowed"}, 1, "", "the wizard did not start (no such monitor)"}},
      {"response-save", {{"--edit", "99"}, 1, "", "the wizard did not start (this console may not change the database"}},
      {"monitor-save", {{"--new", "--edit", "1"}, 2, "", "give one of --new, --edit, --copy and --template"}},
      {"monitor-delete", {{"99"}, 1, "result=denied\n", ""}},
      {"response-delete", {{"99", "--allowed"}, 1, "result=none\n", ""}},
      {"monitor-save", {{"--new", "--allowed", "--set", "Name_Name=Web", "--set", "MonitorType=2", "--set", "Ports=80"}, 0,
                        "saved id=6 revision=1 kind=2 options=0x0000004C name=Web\ncommit kind=Monitor n=1 result=1\n", ""}},
  };
  for (const auto& [command, c] : cases) {
    std::vector<std::string> args = {command, db_};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = Qvdiag(args);
    const std::string what = command + " " + (c.args.empty() ? std::string() : c.args.front());
    EXPECT_EQ(r.exitCode, c.exitCode) << what << "\n" << r.out << r.err;
    if (!c.out.empty()) EXPECT_TRUE(Has(r, c.out)) << what << "\n" << r.out;
    if (!c.err.empty()) EXPECT_NE(r.err.find(c.err), std::string::npos) << what << "\n" << r.err;
  }
}

}  // namespace
}  // namespace qv
