#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/http_test_server.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/run_command.h"
#include "tests/support/slapd_server.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::Qvdiag;

TEST(QvdiagDiscovery, NetEnumListsATreeFilesDomainsAndMachines) {
  test::TempHome home;
  test::TempFolder folder;
  const std::string tree = (folder.Path() / "tree.txt").string();
  std::ofstream(tree) << "display=1\tremote=CORP\tusage=2\n"
                         "  display=2\tremote=\\\\PC1\tusage=1\n"
                         "  display=2\tremote=\\\\PC2\tusage=1\n"
                         "display=1\tremote=LAB\tusage=2\n"
                         "  !fail-open 53\n";
  const auto r = Qvdiag({"net-enum", "--tree", tree});
  EXPECT_EQ(r.exitCode, 1);  // LAB could not be opened
  EXPECT_EQ(r.out, "result=2\nnode=CORP kind=domain\nnode=LAB kind=domain\nnode=PC1 kind=device\nnode=PC2 kind=device\n");
  EXPECT_EQ(Qvdiag({"net-enum"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"net-enum", "--tree", tree, "--domain", "x"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"net-enum", "--domain", "x", "--user", "u"}).exitCode, 2);
}

TEST(QvdiagDiscovery, OnlineReportShowsTheEncodedAddressAndSendsItOnRequest) {
  test::TempHome home;
  const auto shown = Qvdiag({"online-report", "error", "--url", "http://127.0.0.1:9/bug.asp?"});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  // The address as printed: its own "%" escaped as every printed value's.
  EXPECT_EQ(shown.out,
            "url=http://127.0.0.1:9/bug.asp?kxsoftwareonline=1&bughost=Quorvantis&build=257&code=qvdiag&lapse=0"
            "&dbid=0&message=a%2520test%2520report%2520from%2520qvdiag&hostserver=0\n");
  test::HttpTestServer server;
  server.Route("/sync.asp", {200, "thanks"});
  ASSERT_TRUE(server.Start());
  const auto sent = Qvdiag({"online-report", "usage", "--url", server.Url("/sync.asp?"), "--send"});
  ASSERT_EQ(sent.exitCode, 0) << sent.err;
  EXPECT_NE(sent.out.find("\nresult=1\n"), std::string::npos) << sent.out;
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].rfind("/sync.asp?app=Quorvantis&build=257&", 0), 0u);
  EXPECT_EQ(Qvdiag({"online-report", "other"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"online-report", "usage", "--send"}).exitCode, 2);
}

TEST(QvdiagDiscovery, DirsyncAndNetEnumOverARealDirectory) {
  test::TempHome home;
  test::SlapdServer::Options options;
  options.generatedPersons = 2;
  test::SlapdServer server(options);
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  test::TempFolder folder;
  const std::string password = (folder.Path() / "password").string();
  std::ofstream(password) << test::SlapdServer::kPassword << "\n";
  ::setenv("QUORVANTIS_LDAP_CAFILE", server.CaFile().c_str(), 1);
  const auto sync = Qvdiag({"dirsync", "--domain", "example.test", "--uri", server.Uri(), "--user",
                            test::SlapdServer::kBindUserDn, "--password-file", password});
  ASSERT_EQ(sync.exitCode, 0) << sync.err;
  EXPECT_EQ(sync.out, "result=1 computers=1 users=5\n");
  const auto listed = Qvdiag({"net-enum", "--domain", "example.test", "--uri", server.Uri(), "--user",
                              test::SlapdServer::kBindUserDn, "--password-file", password});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_EQ(listed.out, "result=1\nnode=PC1 kind=device\n");
  const auto refused = Qvdiag({"dirsync", "--domain", "example.test", "--uri",
                               "ldap://127.0.0.1:" + std::to_string(test::UnusedLoopbackTcpPort())});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.out, "result=-5 computers=0 users=0\n");
  ::unsetenv("QUORVANTIS_LDAP_CAFILE");
}

}  // namespace
}  // namespace qv
