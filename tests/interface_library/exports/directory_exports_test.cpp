// The directory exports of the real libpernsoll.so against a real slapd,
// bound through the binder and called in the order the programs call them.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <string>

#include "common/base/fixed_text.h"
#include "common/connectors/interface_binder.h"
#include "common/connectors/interface_boundary.h"
#include "platform/registry.h"
#include "tests/interface_library/directory/directory_record.h"
#include "tests/interface_library/directory/slapd_fixture.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::DirectoryRecord;

InterfaceLibraryLocation Library() {
  InterfaceLibraryLocation where;
  where.fileName = QV_PERNSOLL_PATH;
  return where;
}

class DirectoryExports : public test::SlapdTest {
 protected:
  void SetUp() override {
    test::SlapdTest::SetUp();
    Registry registry;
    ASSERT_TRUE(registry.OpenKey("\\Software\\KX Software\\Quorvantis Pro\\Interface", true));
    ASSERT_TRUE(registry.WriteString("LDAP_URI_example.test", Server().Uri()).Ok());
    ASSERT_TRUE(registry.WriteString("LDAP_CAFile", Server().CaFile().string()).Ok());
    ASSERT_EQ(BindDirectoryInterface(Library()), 1);
    GetDirectoryEntryPoints(&open_, &search_, &getPerson_, &setPerson_, &dialog_);
  }
  void TearDown() override { UnbindDirectoryInterface(); }

  test::TempHome home_;
  OpenLDAPObjectFn open_ = nullptr;
  SearchLDAPFn search_ = nullptr;
  GetPersonFn getPerson_ = nullptr;
  SetPersonFn setPerson_ = nullptr;
  DialogTypeFn dialog_ = nullptr;
};

// The engine's directory synchronisation: kind 3 with the domain's login,
// then computers ("cn", "memberOf") and persons ("cn", "userPrincipalName").
TEST_F(DirectoryExports, TheEngineSynchronisationSequence) {
  char16_t path[1024] = {};
  ASSERT_EQ(open_(0, path, 3, 0, u"example.test", u"cn=Alice Admin,ou=People,dc=example,dc=test", u"Wonder-land7"), 1);
  EXPECT_EQ(Utf16ToUtf8(WideTextView(path)), "LDAP://dc=example,dc=test");
  char16_t out[1024] = {};
  EXPECT_EQ(dialog_(1, out), -1) << "no dialog while a connection is open";
  DirectoryRecord record({u"cn", u"memberOf"});
  EXPECT_EQ(search_(1, nullptr, &record.record), 1);
  record.SetNames({u"cn", u"userPrincipalName"});
  EXPECT_EQ(search_(0, nullptr, &record.record), Server().Persons());
  EXPECT_EQ(CloseDirectoryConnection(), 1);
  EXPECT_EQ(dialog_(1, out), 2) << "closed: no chooser, so cancelled";
}

// The user window: kind 3 with the login, a search for "sAMAccountName=" +
// name, then kind 4 on the found DN without credentials, then GetPerson.
TEST_F(DirectoryExports, TheUserWindowSequence) {
  char16_t path[1024] = {};
  ASSERT_EQ(open_(0, path, 3, 0, u"example.test", u"cn=Alice Admin,ou=People,dc=example,dc=test", u"Wonder-land7"), 1);
  DirectoryRecord record({u"distinguishedName"});
  ASSERT_EQ(search_(0, u"sAMAccountName=alice", &record.record), 1);
  const std::string rows = record.Rows();
  ASSERT_GT(rows.size(), 2u);
  const std::u16string objectPath = u"LDAP://" + Utf8ToUtf16(rows.substr(1, rows.size() - 2));
  EXPECT_EQ(CloseDirectoryConnection(), 1);
  char16_t objectBuffer[1024] = {};
  objectPath.copy(objectBuffer, objectPath.size());
  ASSERT_EQ(open_(0, objectBuffer, 4, 0, u"example.test", nullptr, nullptr), 1);
  ASSERT_EQ(getPerson_(&record.record), 1);
  EXPECT_EQ(DirectoryRecord::Text(record.person.groups), "CN=Admins|CN=Staff");
  EXPECT_EQ(DirectoryRecord::Text(record.person.telephoneNumber), "+1 555 0100;+1 555 0101");
  EXPECT_EQ(getPerson_(nullptr), -1);
}

TEST_F(DirectoryExports, ModifyAclGrantsAKnownAccountAndRefusesAnUnknownOne) {
  ModifyACLFn modifyAcl = nullptr;
  LibraryHandle handle = BindAclInterface(&modifyAcl, Library());
  ASSERT_NE(handle, nullptr);
  const passwd* me = getpwuid(getuid());
  ASSERT_NE(me, nullptr);
  EXPECT_EQ(modifyAcl(nullptr, me->pw_name), 0);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(modifyAcl(nullptr, "no-such-account-qv"), 13);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("no-such-account-qv"), std::string::npos);
  EXPECT_EQ(UnbindAclInterface(handle), 1);
}

}  // namespace
}  // namespace qv
