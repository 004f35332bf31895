// qvdiag's directory commands against a real slapd, through the real library.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/support/run_command.h"
#include "tests/support/slapd_server.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::SlapdServer;

class QvdiagDirectory : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SlapdServer::Options options;
    options.generatedPersons = 600;  // past the size limit of 500
    server_ = SlapdServer::StartShared(options, &startError_);
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(server_, nullptr) << startError_;
    std::ofstream(home_.Path() / "password") << SlapdServer::kPassword << "\n";
  }
  std::vector<std::string> Common() const {
    return {"--domain", SlapdServer::kDomain, "--uri", server_->Uri(), "--ca-file", server_->CaFile().string(),
            "--user", SlapdServer::kBindUserDn, "--password-file", (home_.Path() / "password").string()};
  }
  static std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  static inline SlapdServer* server_ = nullptr;
  static inline std::string startError_;
  test::TempHome home_;
};

TEST_F(QvdiagDirectory, LdapSearchPrintsTheCountAndOneLinePerRow) {
  auto r = test::Qvdiag(Join({"ldap-search"}, Join(Common(), {"--kind", "0", "--filter", "sAMAccountName=alice",
                                                              "--attrs", "cn,telephoneNumber,pwdLastSet"})));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(test::Field(r.out, "open"), "1");
  EXPECT_EQ(test::Field(r.out, "result"), "1");
  EXPECT_NE(r.out.find("\nrow=[Alice Admin|+1 555 0100|"), std::string::npos) << r.out;

  r = test::Qvdiag(Join({"ldap-search"}, Join(Common(), {"--kind", "0", "--attrs", "sAMAccountName"})));
  EXPECT_EQ(test::Field(r.out, "result"), std::to_string(server_->Persons()));
  size_t rows = 0;
  for (size_t at = r.out.find("row=["); at != std::string::npos; at = r.out.find("row=[", at + 1)) ++rows;
  EXPECT_EQ(rows, static_cast<size_t>(server_->Persons()));

  r = test::Qvdiag({"ldap-search", "--domain", SlapdServer::kDomain, "--uri", server_->Uri(), "--kind", "0",
                    "--user", "x"});
  EXPECT_EQ(r.exitCode, 2) << "--user without --password-file";
}

TEST_F(QvdiagDirectory, LdapPersonPrintsEveryField) {
  auto r = test::Qvdiag(Join({"ldap-person"}, Join(Common(), {"--path", std::string("LDAP://") + SlapdServer::kBindUserDn})));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(test::Field(r.out, "result"), "1");
  EXPECT_NE(r.out.find("\nGroups=CN=Admins|CN=Staff\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nTelephoneNumber=+1 555 0100;+1 555 0101\n"), std::string::npos) << r.out;
  EXPECT_EQ(test::Field(r.out, "AccountDisabled"), "0");
  EXPECT_EQ(test::Field(r.out, "LogonCount"), "41");

  r = test::Qvdiag(Join({"ldap-person"}, Join(Common(), {"--path", "LDAP://cn=Nobody,dc=example,dc=test"})));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(test::Field(r.out, "open"), "-4");
}

TEST(QvdiagAclGrant, AKnownAccountIsGrantedAndOthersAreRefused) {
  const passwd* me = getpwuid(getuid());
  ASSERT_NE(me, nullptr);
  auto r = test::Qvdiag({"acl-grant", me->pw_name});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "result=0\n");
  r = test::Qvdiag({"acl-grant", "--server", "another-server", me->pw_name});
  EXPECT_EQ(r.out, "result=13\n");
  r = test::Qvdiag({"acl-grant", "no-such-account-qv"});
  EXPECT_EQ(r.out, "result=13\n");
  EXPECT_NE(r.err.find("no-such-account-qv"), std::string::npos);
}

}  // namespace
}  // namespace qv
