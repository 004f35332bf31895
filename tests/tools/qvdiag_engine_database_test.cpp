#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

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
