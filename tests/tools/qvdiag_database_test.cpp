#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::Field;
using test::Qvdiag;

TEST(QvdiagDatabase, CreateInfoAndRead) {
  test::TempFolder folder;
  const auto path = (folder.Path() / "net.ydb").string();
  auto r = Qvdiag({"ydb-create", path, "--devices", "1500", "--users", "40", "--domains", "4", "--monitors", "6",
                   "--responses", "2", "--events", "12", "--history", "5"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string eventsLocator = Field(r.out, "events_locator");
  const std::string historyLocator = Field(r.out, "history_locator");
  ASSERT_FALSE(eventsLocator.empty()) << r.out;

  r = Qvdiag({"ydb-info", path});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("status=0 written=0x30008 read=0x30006 write=0x30007 tables=12 segments=13 "), std::string::npos)
      << r.out;
  EXPECT_EQ(Field(r.out, "mountflags"), "0");
  EXPECT_NE(r.out.find("name=\"Quorvantis 2: Dynamic Data\" segments=2 records=1540 bytes="), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("name=\"Quorvantis 2: Domain Data\" segments=1 records=4 "), std::string::npos);
  EXPECT_NE(r.out.find("name=\"Quorvantis 2: Monitors\" segments=1 records=6 "), std::string::npos);
  EXPECT_NE(r.out.find("name=\"Quorvantis 2: Information\" segments=1 records=5 "), std::string::npos);
  EXPECT_NE(r.out.find("name=\"Quorvantis 2: Pair\" segments=1 records=0 bytes=256"), std::string::npos);

  r = Qvdiag({"ydb-read", path, eventsLocator});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "result"), "1");
  EXPECT_EQ(Field(r.out, "kind"), "events");
  r = Qvdiag({"ydb-read", path, historyLocator});
  EXPECT_EQ(Field(r.out, "kind"), "scan-history");
  // Table 2, segment 1, position 4: the first record of the second segment.
  const unsigned long long device = (2ull << 57) | (1ull << 39) | 4;
  r = Qvdiag({"ydb-read", path, std::to_string(device)});
  EXPECT_EQ(r.out, "result=1 size=1024 kind=device\n");
  const unsigned long long user = (2ull << 57) | (1ull << 39) | (4 + 16 * (1539 - 1023));
  r = Qvdiag({"ydb-read", path, std::to_string(user)});
  EXPECT_EQ(r.out, "result=1 size=1024 kind=user\n");
}

TEST(QvdiagDatabase, ErrorsAreReported) {
  test::TempFolder folder;
  const auto path = (folder.Path() / "net.ydb").string();
  ASSERT_EQ(Qvdiag({"ydb-create", path, "--devices", "3"}).exitCode, 0);
  auto r = Qvdiag({"ydb-create", path});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("exists"), std::string::npos) << r.err;
  EXPECT_EQ(Qvdiag({"ydb-create", path, "--devices", "-4"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"ydb-read", path}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"ydb-info"}).exitCode, 2);

  r = Qvdiag({"ydb-read", path, std::to_string((2ull << 57) | (7ull << 39) | 4)});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "result=-45 size=0\n");
  r = Qvdiag({"ydb-read", path, "0"});
  EXPECT_EQ(r.out, "result=-42 size=0\n");
  r = Qvdiag({"ydb-read", (folder.Path() / "missing.ydb").string(), "5"});
  EXPECT_EQ(r.out, "result=-30 size=0\n");
  EXPECT_NE(r.err.find("No such file"), std::string::npos);

  // A damaged signature: the status is shown, the tables are not.
  {
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(56);
    f.put('k');
  }
  r = Qvdiag({"ydb-info", path});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Field(r.out, "status"), "1");
  EXPECT_EQ(r.out.find("table="), std::string::npos);
}

TEST(QvdiagDatabase, WhatIsNotAFileIsRefusedAtOnceWithWhatItIs) {
  test::TempFolder folder;
  const auto fifo = (folder.Path() / "pipe.ydb").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto shortFile = (folder.Path() / "short.ydb").string();
  { std::ofstream(shortFile) << "not a database"; }
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {"/dev/zero", "it is a device, not a file"},
      {fifo, "it is a named pipe, not a file"},
      {folder.Path().string(), "it is a folder, not a file"},
      {shortFile, "is shorter than a database header (14 of 4096 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto r = Qvdiag({"ydb-info", c.path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    if (c.path == shortFile) continue;
    r = Qvdiag({"ydb-read", c.path, "5"});
    EXPECT_EQ(r.out, "result=-30 size=0\n");
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace qv
