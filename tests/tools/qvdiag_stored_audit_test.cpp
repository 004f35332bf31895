// qvdiag audit-record on databases without audits and with unknown names
// (the stored audits themselves come from a real cycle in the engine tests).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::Field;
using test::Qvdiag;

TEST(QvdiagStoredAudit, DevicesWithoutAuditsAndUnknownNames) {
  test::TempHome home;
  const std::string path = home.Path().string() + "/net.ydb";
  ASSERT_EQ(Qvdiag({"ydb-create", path, "--devices", "3"}).exitCode, 0);
  auto r = Qvdiag({"audit-record", path, "device2", "--all"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "audits"), "0");
  auto audits = Qvdiag({"audit-record", path, "nosuchdevice"});
  EXPECT_EQ(audits.exitCode, 1);
  EXPECT_NE(audits.err.find("no device nosuchdevice"), std::string::npos);
  EXPECT_EQ(Qvdiag({"audit-record", path}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"audit-record", home.Path().string() + "/missing.ydb", "pc1"}).exitCode, 1);
}

}  // namespace
}  // namespace qv
