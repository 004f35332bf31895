#include "interface_library/directory/ldap_connection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <string>

#include "tests/interface_library/directory/slapd_fixture.h"
#include "tests/support/loopback_listener.h"

namespace qv {
namespace {

using test::SlapdServer;

class LdapConnectionTest : public test::SlapdTest {
 protected:
  LdapConnectOptions Options() const {
    LdapConnectOptions options;
    options.uri = Server().Uri();
    options.caFile = Server().CaFile().string();
    return options;
  }
  std::unique_ptr<LdapConnection> BindAsAlice() {
    Result<std::unique_ptr<LdapConnection>> connection =
        LdapConnection::Open(Options(), SlapdServer::kBindUserDn, SlapdServer::kPassword);
    EXPECT_TRUE(connection) << connection.GetStatus().Text();
    return connection ? std::move(*connection) : nullptr;
  }
};

TEST_F(LdapConnectionTest, AUserBindsOverStartTlsWithTheCertificateChecked) {
  std::unique_ptr<LdapConnection> connection = BindAsAlice();
  ASSERT_NE(connection, nullptr);
  EXPECT_TRUE(connection->Encrypted());
  EXPECT_EQ(connection->BoundName(), SlapdServer::kBindUserDn);
  Result<std::vector<std::string>> contexts = connection->ReadRootAttribute("namingContexts");
  ASSERT_TRUE(contexts) << contexts.GetStatus().Text();
  EXPECT_EQ(contexts->front(), SlapdServer::kSuffix);
  EXPECT_EQ(connection->ReadRootAttribute("defaultNamingContext").GetStatus().Code(), StatusCode::kNotFound);
}

TEST_F(LdapConnectionTest, AServerCertificateOfAnotherCaRefusesTheBindUnlessCleartextIsAllowed) {
  LdapConnectOptions options = Options();
  options.caFile = Server().WrongCaFile().string();
  Result<std::unique_ptr<LdapConnection>> refused =
      LdapConnection::Open(options, SlapdServer::kBindUserDn, SlapdServer::kPassword);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.GetStatus().Text().find("StartTLS"), std::string::npos) << refused.GetStatus().Text();

  // No secret goes out: an anonymous bind still works, unencrypted.
  Result<std::unique_ptr<LdapConnection>> anonymous = LdapConnection::Open(options, "", "");
  ASSERT_TRUE(anonymous) << anonymous.GetStatus().Text();
  EXPECT_FALSE((*anonymous)->Encrypted());

  options.allowPlainBind = true;
  Result<std::unique_ptr<LdapConnection>> plain =
      LdapConnection::Open(options, SlapdServer::kBindUserDn, SlapdServer::kPassword);
  ASSERT_TRUE(plain) << plain.GetStatus().Text();
  EXPECT_FALSE((*plain)->Encrypted());
}

TEST_F(LdapConnectionTest, BindFailuresSayWhy) {
  Result<std::unique_ptr<LdapConnection>> wrong =
      LdapConnection::Open(Options(), SlapdServer::kBindUserDn, "not the password");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.GetStatus().Code(), StatusCode::kPermission);
  EXPECT_EQ(wrong.GetStatus().Text().find("not the password"), std::string::npos);

  LdapConnectOptions nobody = Options();
  nobody.uri = "ldap://127.0.0.1:" + std::to_string(test::UnusedLoopbackTcpPort());
  Result<std::unique_ptr<LdapConnection>> unreachable = LdapConnection::Open(nobody, "", "");
  ASSERT_FALSE(unreachable);
  EXPECT_EQ(unreachable.GetStatus().Code(), StatusCode::kUnreachable) << unreachable.GetStatus().Text();
}

TEST_F(LdapConnectionTest, PagedSearchesPassTheSizeLimit) {
  std::unique_ptr<LdapConnection> connection = BindAsAlice();
  ASSERT_NE(connection, nullptr);
  std::set<std::string> names;
  const Status status = connection->Search(SlapdServer::kSuffix, "(objectCategory=person)", {"sAMAccountName"},
                                           [&](const LdapEntry& entry) {
                                             if (const auto* values = entry.Find("samaccountname")) {
                                               names.insert(values->front());
                                             }
                                             return true;
                                           });
  ASSERT_TRUE(status) << status.Text();
  EXPECT_GT(Server().Persons(), SlapdServer::kSizeLimit);
  EXPECT_EQ(static_cast<int>(names.size()), Server().Persons());
  EXPECT_TRUE(names.count("p10000") == 1 && names.count("alice") == 1);

  // A stop after the first entry ends the search.
  int seen = 0;
  EXPECT_TRUE(connection->Search(SlapdServer::kSuffix, "(objectCategory=person)", {"cn"}, [&](const LdapEntry&) {
    ++seen;
    return false;
  }));
  EXPECT_EQ(seen, 1);

  const Status bad = connection->Search(SlapdServer::kSuffix, "(cn=a", {"cn"}, [](const LdapEntry&) { return true; });
  EXPECT_FALSE(bad);
}

TEST_F(LdapConnectionTest, ThreadsOpenAndSearchOverConnectionsOfTheirOwn) {
  std::atomic<int> complete{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      LdapConnectOptions options = Options();
      if (t % 2 == 1) options.caFile = Server().WrongCaFile().string();  // contexts stay per connection
      Result<std::unique_ptr<LdapConnection>> connection =
          LdapConnection::Open(options, SlapdServer::kBindUserDn, SlapdServer::kPassword);
      if (t % 2 == 1) {
        if (!connection) ++complete;
        return;
      }
      if (!connection) return;
      int rows = 0;
      const Status status = (*connection)->Search(SlapdServer::kSuffix, "(objectCategory=person)", {"cn"},
                                                  [&](const LdapEntry&) { return ++rows > 0; });
      if (status && rows == Server().Persons()) ++complete;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(complete.load(), 4);
}

TEST_F(LdapConnectionTest, EntriesAreReadAndAdded) {
  std::unique_ptr<LdapConnection> connection = BindAsAlice();
  ASSERT_NE(connection, nullptr);
  Result<LdapEntry> alice = connection->ReadEntry(SlapdServer::kBindUserDn, {"telephoneNumber", "objectSid"});
  ASSERT_TRUE(alice) << alice.GetStatus().Text();
  ASSERT_NE(alice->Find("TELEPHONENUMBER"), nullptr);
  EXPECT_EQ(alice->Find("telephoneNumber")->size(), 2u);
  EXPECT_EQ(alice->Find("objectSid")->front().size(), 12u) << "binary values keep their bytes";
  EXPECT_EQ(connection->ReadEntry("cn=Nobody,dc=example,dc=test", {}).GetStatus().Code(), StatusCode::kNotFound);

  const std::string dn = "cn=Added Once,ou=People,dc=example,dc=test";
  const std::vector<LdapNewAttribute> attributes = {{"objectClass", {"user"}}, {"cn", {"Added Once"}}};
  EXPECT_EQ(connection->Add(dn, attributes), 0);
  EXPECT_EQ(connection->Add(dn, attributes), 68) << "already exists";
  EXPECT_TRUE(connection->ReadEntry(dn, {"cn"}));
}

TEST_F(LdapConnectionTest, TheSchemaGivesEachAttributeItsSyntax) {
  std::unique_ptr<LdapConnection> connection = BindAsAlice();
  ASSERT_NE(connection, nullptr);
  auto syntaxes = connection->AttributeSyntaxes();
  ASSERT_TRUE(syntaxes) << syntaxes.GetStatus().Text();
  const auto& map = **syntaxes;
  EXPECT_EQ(map.at("pwdlastset"), "1.3.6.1.4.1.1466.115.121.1.27");
  EXPECT_EQ(map.at("memberof"), "1.3.6.1.4.1.1466.115.121.1.12");
  EXPECT_EQ(map.at("iscriticalsystemobject"), "1.3.6.1.4.1.1466.115.121.1.7");
  // "sn" names no syntax of its own: it inherits that of "name".
  EXPECT_EQ(map.at("sn"), map.at("name"));
  EXPECT_EQ(map.at("surname"), map.at("name"));
}

}  // namespace
}  // namespace qv
