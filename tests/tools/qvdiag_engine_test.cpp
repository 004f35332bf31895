#include <gtest/gtest.h>

#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::Field;
using test::Qvdiag;

const std::string kService = "\\Software\\KX Software\\Quorvantis Pro\\Service";
const std::string kCommit = "\\Software\\KX Software\\Quorvantis Pro\\Commit";

TEST(QvdiagEngine, EngineSettingsReadsAsTheEngineDoes) {
  test::TempFolder root;
  const std::string dir = root.Path().string();
  auto r = Qvdiag({"engine-settings", "--root", dir});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Field(r.out, "result"), "-1");  // no key
  ASSERT_EQ(Qvdiag({"reg", "--root", dir, "set", kService, "DatabaseName", "s:net"}).exitCode, 0);
  r = Qvdiag({"engine-settings", "--root", dir});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Field(r.out, "result"), "-3");  // no DatabaseDir

  ASSERT_EQ(Qvdiag({"reg", "--root", dir, "set", kService, "DatabaseName", "s:net", "DatabaseDir", "s:/srv/db",
                    "YDB_ID", "s:77", "NonSyncConn", "i:0", "Engine_MaxScanTimeMinutes", "i:9"})
                .exitCode,
            0);
  ASSERT_EQ(Qvdiag({"reg", "--root", dir, "set", kCommit, "DatabaseName", "s:net", "DatabaseDir", "s:/srv/db",
                    "SMTP_Port", "i:2525"})
                .exitCode,
            0);
  r = Qvdiag({"engine-settings", "--root", dir, "--identity", "77", "--commit"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "result"), "2");
  EXPECT_EQ(Field(r.out, "DatabaseDir"), "/srv/db/");
  EXPECT_EQ(Field(r.out, "NonSyncConn"), "4");
  EXPECT_EQ(Field(r.out, "Engine_MaxScanTimeMinutes"), "9");
  EXPECT_EQ(Field(r.out, "SMTP_Port"), "2525");

  r = Qvdiag({"engine-settings", "--root", dir, "--identity", "78", "--commit"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Field(r.out, "result"), "-4");
  EXPECT_EQ(Field(r.out, "DatabaseDir"), "");

  EXPECT_EQ(Qvdiag({"engine-settings", "--identity", "x"}).exitCode, 2);
}

}  // namespace
}  // namespace qv
