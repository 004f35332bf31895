#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::Field;
using test::Qvdiag;

const std::string kService = "\\Software\\KX Software\\Quorvantis Pro\\Service";

TEST(QvdiagEngineDatabase, LoadSaveAndTheConsoleMount) {
  test::TempHome home;
  const std::string dir = home.Path().string() + "/";
  const std::string path = dir + "net.ydb";
  auto r = Qvdiag({"engine-load", path});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Field(r.out, "result"), "-30");  // never created by the diagnosis

  ASSERT_EQ(Qvdiag({"ydb-create", path, "--devices", "30", "--users", "5", "--domains", "2", "--monitors", "3",
                    "--responses", "2"})
                .exitCode,
            0);
  r = Qvdiag({"engine-load", path, "--log"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "result"), "1");
  EXPECT_EQ(Field(r.out, "devices"), "30");
  EXPECT_EQ(Field(r.out, "users"), "5");
  EXPECT_EQ(Field(r.out, "monitors"), "3");
  EXPECT_EQ(Field(r.out, "responses"), "2");
  EXPECT_NE(Field(r.out, "pairTable"), "-1");
  EXPECT_NE(r.out.find(". Done. Read bytes"), std::string::npos);

  // While another writer (an engine) holds the file: -30.
  {
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    r = Qvdiag({"engine-load", path});
    EXPECT_EQ(Field(r.out, "result"), "-30");
    ::close(fd);
  }

  ASSERT_EQ(Qvdiag({"reg", "set", kService, "DatabaseName", "s:net", "DatabaseDir", "s:" + dir, "DatabaseLog",
                    "s:" + dir})
                .exitCode,
            0);
  r = Qvdiag({"engine-save", path});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(Field(r.out, "result"), "1");
  EXPECT_NE(Field(r.out, "rewritten"), "0");
  const std::string firstHistory = Field(r.out, "history");
  EXPECT_NE(firstHistory, "0");
  r = Qvdiag({"engine-save", path});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "appended"), "1");  // only the history record
  EXPECT_NE(Field(r.out, "history"), firstHistory);

  // The console mounts what the engine saved.
  r = Qvdiag({"mount", path});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "devices"), "30");
}

// A diagnosis never writes the engine's status: after each command the
// "\Service" key holds what the last cycle left there, and the next engine
// start is not refused as one after a crash at a non-recoverable time.
TEST(QvdiagEngineDatabase, DiagnosesLeaveTheEngineStatusAlone) {
  test::TempHome home;
  const std::string dir = home.Path().string() + "/";
  const std::string path = dir + "net.ydb";
  ASSERT_EQ(Qvdiag({"reg", "set", kService, "DatabaseName", "s:net", "DatabaseDir", "s:" + dir, "DatabaseLog",
                    "s:" + dir, "Backup_EnableCriticalRecovery", "i:0"})
                .exitCode,
            0);
  const auto mosswick = test::BuiltProgram("engine/mosswick");
  ASSERT_EQ(test::RunCommand(mosswick, {}).exitCode, 0);  // creates the database
  const std::vector<std::vector<std::string>> diagnoses = {
      {"engine-save", path},
      {"scan-queue", path, "--options", "0"},
      {"scan-device", "127.0.1.9", "--name", "unknown-device", "--database", path},
  };
  for (const auto& command : diagnoses) {
    const std::string before = Qvdiag({"reg", "get", kService}).out;
    ASSERT_NE(before.find("Engine_Step=i:0\n"), std::string::npos) << before;
    const auto r = Qvdiag(command);
    EXPECT_EQ(r.exitCode, 0) << command[0] << ": " << r.out << r.err;
    EXPECT_EQ(Qvdiag({"reg", "get", kService}).out, before) << command[0];
    EXPECT_EQ(test::RunCommand(mosswick, {}).exitCode, 0) << "the engine start after " << command[0];
  }
}

// A save holds the engine's lock: while an engine runs a cycle on this data
// folder, engine-save refuses and leaves the database alone.
TEST(QvdiagEngineDatabase, EngineSaveHoldsTheEngineLock) {
  test::TempHome home;
  const std::string path = home.Path().string() + "/net.ydb";
  ASSERT_EQ(Qvdiag({"ydb-create", path, "--devices", "3", "--users", "1"}).exitCode, 0);
  const std::string before = test::ReadFile(path);
  const int fd = ::open((home.Path() / "mosswick.lock").c_str(), O_RDWR | O_CREAT, 0660);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  auto r = Qvdiag({"engine-save", path});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("an engine is running a scan cycle"), std::string::npos) << r.err;
  EXPECT_EQ(test::ReadFile(path), before);
  ::close(fd);
  r = Qvdiag({"engine-save", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "result"), "1");
}

TEST(QvdiagEngineDatabase, ScanDue) {
  auto r = Qvdiag({"scan-due", "--interval", "1", "--spread", "0", "--last", "2000-01-01 10:00"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "due"), "1");
  r = Qvdiag({"scan-due", "--interval", "0", "--last", "2000-01-01 10:00"});
  EXPECT_EQ(Field(r.out, "due"), "0");
  r = Qvdiag({"scan-due", "--interval", "24", "--spread", "30", "--last", "2999-01-01 10:00", "--calls", "5000"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "due"), "0");
  EXPECT_EQ(Field(r.out, "calls"), "5000");
  EXPECT_EQ(Field(r.out, "earliest"), "-29");
  EXPECT_EQ(Field(r.out, "latest"), "30");
  EXPECT_EQ(Qvdiag({"scan-due", "--interval", "1", "--last", "yesterday"}).exitCode, 2);
}

}  // namespace
}  // namespace qv
