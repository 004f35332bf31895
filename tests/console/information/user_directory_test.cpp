// The Details page's directory lookup through the real libpernsoll.so
// against a test slapd (Alice in two groups; Bob disabled and locked;
// Carol, whose log-on name a second person shares), a silent server and a
// missing library.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/security_object.h"
#include "console/framework/row_tree.h"
#include "console/information/user_account.h"
#include "platform/registry.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/model_nodes.h"
#include "tests/support/slapd_server.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::SlapdServer;

constexpr const char* kInterfaceKey = "\\Software\\KX Software\\Quorvantis Pro\\Interface";

InterfaceLibraryLocation Library() {
  InterfaceLibraryLocation where;
  where.fileName = QV_PERNSOLL_PATH;
  return where;
}

std::string Value(const RowTree& tree, const std::string& key) {
  for (const TreeRowTree::RowId row : tree.AllRows()) {
    if (tree.Row(row)->caption == key) return tree.Row(row)->secondText;
  }
  return "<no row>";
}

uint16_t Flags(const RowTree& tree, const std::string& key) {
  for (const TreeRowTree::RowId row : tree.AllRows()) {
    if (tree.Row(row)->caption == key) return tree.Row(row)->flags;
  }
  return 0xFFFF;
}

class UserDirectoryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SlapdServer::Options options;
    options.generatedPersons = 0;
    options.extraEntries =
        "dn: cn=Carol Twin,ou=People,SUFFIX\nobjectClass: user\ncn: Carol Twin\nsn: Twin\nsAMAccountName: carol\nobjectCategory: person\n\n";
    server_ = SlapdServer::StartShared(options, &error_);
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(server_, nullptr) << error_;
    WriteInterface(server_->Uri());
    auto login = std::make_unique<SecurityObject>(7);
    login->SetUserName(u"cn=Alice Admin,ou=People,dc=example,dc=test");
    ASSERT_EQ(login->SetPasswordUtf8(SlapdServer::kPassword), 1);
    password = model.AddLogin(std::move(login));
    auto domain = std::make_unique<DomainWorkGroup>(SlapdServer::kDomain, 5, nullptr);
    domain->flags |= kDwgDirectoryEnabled;
    domain->loginId = 7;
    model.AppendDomain(std::move(domain));
    for (const auto& [id, name] : {std::pair<uint32_t, const char*>{50, "alice"},
                                   {51, "bob"},
                                   {52, "carol"},
                                   {53, "nobody"},
                                   {54, "a*"},
                                   {55, "x)(cn=*"}}) {
      DynamicData* user = model.AppendNode(test::MakeNode(0, id, name, 5));
      user->optionsA |= kDdOptionDirectoryLookup;
    }
  }
  void WriteInterface(const std::string& uri, int timeout = 0) {
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(kInterfaceKey, true));
    ASSERT_TRUE(registry.WriteString(std::string("LDAP_URI_") + SlapdServer::kDomain, uri).Ok());
    ASSERT_TRUE(registry.WriteString("LDAP_CAFile", server_->CaFile().string()).Ok());
    if (timeout > 0) {
      ASSERT_TRUE(registry.WriteInteger("LDAP_TimeoutSeconds", timeout).Ok());
    }
  }
  AccountPage Show(const std::string& name, RowTree& tree, const InterfaceLibraryLocation& where = Library()) {
    const DynamicData* user = model.FindNodeByName(nullptr, name, kAnyDomainId, true);
    EXPECT_NE(user, nullptr) << name;
    return FillAccountPage(tree, *user, model, LibraryDirectoryLookup(where));
  }

  static inline SlapdServer* server_ = nullptr;
  static inline std::string error_;
  test::TempHome home;
  EngineData model;
  SecurityObject* password = nullptr;
};

TEST_F(UserDirectoryTest, PersonsReadWithTheirGroupsAndFlags) {
  RowTree alice;
  AccountPage page = Show("alice", alice);
  ASSERT_EQ(page.result, 1) << page.text;
  EXPECT_EQ(page.text, "Account information from domain 'example'");
  EXPECT_EQ(Value(alice, "Login name"), "alice");
  EXPECT_EQ(Value(alice, "Admins"), "");
  EXPECT_EQ(Value(alice, "Staff"), "");
  EXPECT_EQ(Value(alice, "Disabled"), "No");
  EXPECT_EQ(Value(alice, "Expires"), "<Does not expire>");
  EXPECT_NE(Value(alice, "Last login"), "<Never>");

  RowTree bob;
  page = Show("bob", bob);
  ASSERT_EQ(page.result, 1) << page.text;
  EXPECT_EQ(Value(bob, "Disabled"), "Yes");
  EXPECT_EQ(Flags(bob, "Disabled"), 0x400);
  EXPECT_EQ(Value(bob, "The account is locked "), "Yes");
  EXPECT_EQ(Flags(bob, "The account is locked "), 0x400);
  EXPECT_EQ(Value(bob, "Last login"), "<Never>");
}

TEST_F(UserDirectoryTest, NamesThatFindNoOneOrTwo) {
  for (const char* name : {"nobody", "a*", "x)(cn=*"}) {
    RowTree tree;
    const AccountPage page = Show(name, tree);
    EXPECT_EQ(page.result, -4) << name;
    EXPECT_EQ(page.text, "Directory error: User not found");
    EXPECT_EQ(tree.Size(), 0u);
  }
  RowTree tree;
  EXPECT_EQ(Show("carol", tree).result, -3);
}

TEST_F(UserDirectoryTest, AWrongPasswordCannotConnect) {
  ASSERT_EQ(password->SetPasswordUtf8("not-the-password"), 1);
  RowTree tree;
  EXPECT_EQ(Show("alice", tree).result, -6);
}

TEST_F(UserDirectoryTest, AMissingLibraryCallsNothing) {
  InterfaceLibraryLocation missing;
  missing.fileName = "libpernsoll-missing.so";
  RowTree tree;
  const AccountPage page = Show("alice", tree, missing);
  EXPECT_EQ(page.result, -7);
  EXPECT_EQ(page.text, "Quorvantis Server Monitoring Error: Directory connector could not be loaded");
  // The real library binds again afterwards: nothing was left half bound.
  EXPECT_EQ(Show("alice", tree).result, 1);
}

TEST_F(UserDirectoryTest, ASilentServerEndsWithinTheTimeOut) {
  test::LoopbackListener silent;
  // Accepts and never answers; the connection ends when the client gives up.
  ASSERT_TRUE(silent.Start([](int fd) {
    char buffer[256];
    while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
  }));
  WriteInterface("ldap://127.0.0.1:" + std::to_string(silent.Port()), 2);
  const auto start = std::chrono::steady_clock::now();
  RowTree tree;
  const AccountPage page = Show("alice", tree);
  EXPECT_LT(page.result, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace qv
