#include <gtest/gtest.h>

#include "tests/support/run_command.h"
#include "tests/support/snmpd_server.h"

namespace qv {
namespace {

using test::Qvdiag;

TEST(QvdiagPing, Loopback) {
  auto r = Qvdiag({"ping", "127.0.0.1", "--attempts", "2", "--timeout", "1000"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.rfind("online=1 ms=", 0), 0u) << r.out;
  EXPECT_NE(r.out.find(" attempts=1 word=0x1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" ipv4=127.0.0.1 ipv6=none\n"), std::string::npos) << r.out;

  r = Qvdiag({"ping", "::1", "--prefer-ipv6"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find(" ipv4=none ipv6=0:0:0:0:0:0:0:1\n"), std::string::npos) << r.out;
}

TEST(QvdiagPing, UnresolvableAndUsage) {
  auto r = Qvdiag({"ping", "255.255.255.255"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "online=0 ms=0 attempts=1 word=0x9000 ipv4=unresolvable ipv6=none\n");
  EXPECT_EQ(Qvdiag({"ping"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"ping", "127.0.0.1", "--attempts", "many"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"ping", "127.0.0.1", "--attempts", "8"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"ping", "127.0.0.1", "extra"}).exitCode, 2);
}

TEST(QvdiagPing, ARefusedRequestIsExplained) {
  // The kernel refuses to send to a link-local address without its interface.
  const auto r = Qvdiag({"ping", "fe80::1", "--timeout", "200"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "online=0 ms=0 attempts=1 word=0x9000 ipv4=none ipv6=fe80:0:0:0:0:0:0:1\n");
  EXPECT_NE(r.err.find("ERROR - 22\n"), std::string::npos) << r.err;  // the log keeps its number
  EXPECT_NE(r.err.find("qvdiag ping: this system refused to send an echo request to fe80::1: Invalid argument: "
                       "a link-local address needs the interface it is reached through"),
            std::string::npos)
      << r.err;
}

class QvdiagSnmp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::SnmpdServer::Options options;
    options.tableRows = 20;
    server_ = new test::SnmpdServer(options);
    if (!server_->Start(&error_)) {
      delete server_;
      server_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(server_, nullptr) << error_; }
  static test::SnmpdServer* server_;
  static std::string error_;
};

test::SnmpdServer* QvdiagSnmp::server_ = nullptr;
std::string QvdiagSnmp::error_;

TEST_F(QvdiagSnmp, Get) {
  auto r = Qvdiag({"snmp-get", server_->Agent(), "public", "1.1.0"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "oid=.1.3.6.1.2.1.1.1.0 type=\"Octet\" value=\"Quorvantis test agent\"\n");

  r = Qvdiag({"snmp-get", server_->Agent(), "public", ".1.3.6.1.2.1.1.99.0"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Unknown variable"), std::string::npos) << r.err;

  r = Qvdiag({"snmp-get", server_->Agent(), "public", "1.x"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("not an object identifier"), std::string::npos) << r.err;

  r = Qvdiag({"snmp-get", server_->Agent(), "wrong", "1.1.0", "--timeout", "200", "--retries", "0"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Timeout"), std::string::npos) << r.err;

  EXPECT_EQ(Qvdiag({"snmp-get", server_->Agent(), "public"}).exitCode, 2);
  r = Qvdiag({"snmp-get", "tcp:127.0.0.1:161", "public", "1.1.0"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Invalid"), std::string::npos) << r.err;
}

TEST_F(QvdiagSnmp, WalkInIdentifierOrder) {
  const auto r = Qvdiag({"snmp-walk", server_->Agent(), "public", ".1.3.6.1.4.1.99999.1.1.2"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string expected;
  for (int n = 1; n <= 20; ++n) {
    expected += "oid=.1.3.6.1.4.1.99999.1.1.2." + std::to_string(n) + " type=\"Octet\" value=\"row-" +
                std::to_string(n) + "\"\n";
  }
  EXPECT_EQ(r.out, expected);
}

// An OID of an instance is read as the browser and the monitors read it:
// its own value, not the objects after it.
TEST_F(QvdiagSnmp, WalkOfAnInstanceGivesItsValue) {
  for (const char* oid : {".1.3.6.1.2.1.1.6.0", "1.3.6.1.2.1.1.6.0"}) {
    const auto r = Qvdiag({"snmp-walk", server_->Agent(), "public", oid});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "oid=.1.3.6.1.2.1.1.6.0 type=\"Octet\" value=\"Loopback rack 7\"\n") << oid;
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
}  // namespace qv
