// qvdiag's monitor and response files, templates, the response editor and
// the test verdict over a database that ydb-create made.
#include <sys/stat.h>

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

// The imports say what they refuse and what they clamp: a named pipe and a
// file over the size limit are not read (the pipe is never waited on), an
// unknown type takes no id, a number outside its field is named.
TEST_F(QvdiagMonitorFiles, ImportsRefuseWhatCannotBeKeptAndNameWhatTheyClamp) {
  const auto import = [&](const std::string& command, const std::string& file) {
    // A run that waits on the pipe ends after 20 seconds with exit code 124.
    return test::RunCommand("/usr/bin/timeout",
                            {"20", test::BuiltProgram("tools/qvdiag/qvdiag").string(), command, db_, file, "--allowed"});
  };
  ASSERT_EQ(::mkfifo(Path("pipe.ymf").c_str(), 0600), 0);
  std::string large = "Quorvantis Monitor File\r\nYMF Revision Min=1\r\nType=2\r\nName=Big\r\nPadding=";
  large.resize(70000, 'x');
  std::ofstream(Path("large.ymf"), std::ios::binary) << large;
  for (const char* file : {"pipe.ymf", "large.ymf"}) {
    SCOPED_TRACE(file);
    const auto r = import("monitor-import", Path(file));
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(Has(r, "result=-5 id=0 name= message=The file cannot be imported: ")) << r.out;
  }
  EXPECT_TRUE(Has(import("monitor-import", Path("large.ymf")), "it holds 70000 bytes, more than the 65536 allowed"));

  std::ofstream(Path("odd.ymf"), std::ios::binary)
      << "Quorvantis Monitor File\r\nYMF Revision Min=1\r\nType=258\r\nName=Odd\r\n";
  auto r = import("monitor-import", Path("odd.ymf"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Has(r, "result=-6 id=0 name= message=The monitor type 258 is unknown to this version of Quorvantis. "
                     "The monitor was not imported.\n"))
      << r.out;
  EXPECT_FALSE(Has(r, "commit kind=")) << r.out;

  std::ofstream(Path("loud.ymf"), std::ios::binary)
      << "Quorvantis Monitor File\r\nYMF Revision Min=1\r\nType=2\r\nName=Loud\r\nSeverity=251\r\n"
         "IP Setup=[70000]\r\n";
  r = import("monitor-import", Path("loud.ymf"));
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(test::HasLine(r.out, "clamped key=Severity given=251 used=99 low=0 high=99")) << r.out;
  EXPECT_TRUE(test::HasLine(r.out, "clamped key=IP Setup given=70000 used=65535 low=0 high=65535")) << r.out;

  std::ofstream(Path("loud.yrf"), std::ios::binary)
      << "Quorvantis Response File\r\nYRF Revision Min=1\r\nType=1\r\nName=Loud\r\nThreshold=65535\r\n"
         "Value=70000\r\n";
  r = import("response-import", Path("loud.yrf"));
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(test::HasLine(r.out, "clamped key=Threshold given=65535 used=99 low=0 high=99")) << r.out;
  EXPECT_TRUE(test::HasLine(r.out, "clamped key=Value given=70000 used=65535 low=0 high=65535")) << r.out;
  // The editor's message, kept on its line.
  EXPECT_TRUE(Has(r, "message text=Values of the file that a response cannot hold were changed:%0AThreshold: 65535"))
      << r.out;
  std::ofstream(Path("odd.yrf"), std::ios::binary)
      << "Quorvantis Response File\r\nYRF Revision Min=1\r\nType=9\r\nName=Odd\r\n";
  r = import("response-import", Path("odd.yrf"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Has(r, "result=-6 id=0 name= message=The response type 9 is unknown")) << r.out;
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
    if (!c.out.empty()) { EXPECT_TRUE(Has(r, c.out)) << what << "\n" << r.out; }
    if (!c.err.empty()) { EXPECT_NE(r.err.find(c.err), std::string::npos) << what << "\n" << r.err; }
  }
}

}  // namespace
}  // namespace qv
