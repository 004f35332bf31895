#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_command.h"

namespace qv {
namespace {

using test::Qvdiag;

TEST(QvdiagAddresses, ReadsIPv4Patterns) {
  struct Case {
    std::string text, expected;
  };
  const std::vector<Case> cases = {
      {"192.168.1.*", "result=-1062731520 address=192.168.1.0 mask=255.255.255.0\n"},
      {"10.0.0.1", "result=167772161 address=10.0.0.1 mask=255.255.255.255\n"},
      {"10.1.2", "result=-1 address=0.10.1.0 mask=0.0.255.255\n"},
      {"server.domain", "result=-1 address=0.0.0.0 mask=0.0.0.0\n"},
  };
  for (const auto& c : cases) {
    const auto r = Qvdiag({"ipv4-pattern", c.text});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, c.expected) << c.text;
  }
}

TEST(QvdiagAddresses, ReadsIPv6TextsAndPatterns) {
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{"ipv6", "FE80:0:0:0::1%12"}, "result=1 text=fe80::1 mask=00000000,00000000,00000000,00000000\n"},
      {{"ipv6", "2001:db8::1*", "--wildcards"}, "result=1 text=2001:db8::10 mask=00000000,00000000,00000000,0000000f\n"},
      {{"ipv6", "--wildcards", "fe80::*"}, "result=1 text=fe80:: mask=00000000,00000000,00000000,0000ffff\n"},
      {{"ipv6", "fe80:1"}, "result=-4 text= mask=00000000,00000000,00000000,00000000\n"},
      {{"ipv6", "1::2::3"}, "result=-2 text= mask=00000000,00000000,00000000,00000000\n"},
      {{"ipv6", "10.0.0.1"}, "result=-1 text= mask=00000000,00000000,00000000,00000000\n"},
  };
  for (const auto& c : cases) {
    const auto r = Qvdiag(c.args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, c.expected) << c.args[1];
  }
}

TEST(QvdiagAddresses, MissingTextIsAUsageError) {
  EXPECT_EQ(Qvdiag({"ipv6"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"ipv4-pattern"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"ipv4-pattern", "1.2.3.4", "extra"}).exitCode, 2);
}

}  // namespace
}  // namespace qv
