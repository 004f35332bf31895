#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_command.h"

namespace qv {
namespace {

using test::Qvdiag;

TEST(QvdiagScramble, RoundTripsWithoutShowingThePassword) {
  const std::string password = "S3cret-\xC3\xA9\xF0\x9F\x98\x80";
  const auto r = Qvdiag({"scramble", password});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "roundtrip=ok length=10\n");
  EXPECT_EQ(r.out.find("S3cret"), std::string::npos);
  EXPECT_EQ(r.err.find("S3cret"), std::string::npos);
}

TEST(QvdiagScramble, RefusesAPasswordTooLong) {
  const auto r = Qvdiag({"scramble", std::string(200, 'p')});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_NE(r.err.find("at most"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("pppp"), std::string::npos);
}

}  // namespace
}  // namespace qv
