// The directory session against a real slapd: opens, searches, cells,
// person reads and writes, binds and the debug log.
#include "interface_library/directory/directory_session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/base/fixed_text.h"
#include "interface_library/directory/directory_cells.h"
#include "interface_library/directory/directory_debug_log.h"
#include "interface_library/directory/directory_pickers.h"
#include "interface_library/directory/directory_settings.h"
#include "platform/registry.h"
#include "tests/interface_library/directory/directory_record.h"
#include "tests/interface_library/directory/slapd_fixture.h"
#include "tests/support/file_contents.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/scoped_umask.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::DirectoryRecord;
using test::SlapdServer;

constexpr const char* kInterfaceKey = "\\Software\\KX Software\\Quorvantis Pro\\Interface";
const std::u16string kDomain = u"example.test";
const std::u16string kUser = u"cn=Alice Admin,ou=People,dc=example,dc=test";
const std::u16string kPassword = u"Wonder-land7";
const std::string kAlicePath = "LDAP://cn=Alice Admin,ou=People,dc=example,dc=test";

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
  return count;
}

class DirectorySessionTest : public test::SlapdTest {
 protected:
  void SetUp() override {
    test::SlapdTest::SetUp();
    if (const char* tz = std::getenv("TZ")) oldTz_ = tz;
    setenv("TZ", "UTC", 1);
    tzset();
    WriteString("LDAP_URI_example.test", Server().Uri());
    WriteString(std::string(kLdapCaFileValue), Server().CaFile().string());
  }
  void TearDown() override {
    session_.Close();
    if (oldTz_.empty()) {
      unsetenv("TZ");
    } else {
      setenv("TZ", oldTz_.c_str(), 1);
    }
    tzset();
  }

  void WriteString(const std::string& name, const std::string& value) {
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(kInterfaceKey, true)) << registry.LastStatus().message;
    ASSERT_TRUE(registry.WriteString(name, value).Ok());
  }
  void WriteInteger(const std::string& name, int32_t value) {
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(kInterfaceKey, true)) << registry.LastStatus().message;
    ASSERT_TRUE(registry.WriteInteger(name, value).Ok());
  }

  // Opens `kind` on the domain with Alice's credentials and an empty path
  // buffer (or `path`).
  int32_t OpenAsAlice(int32_t kind, const std::string& path = "", bool debug = false) {
    SetPath(path);
    return session_.Open(debug, path_, kind, kDomain.c_str(), kUser.c_str(), kPassword.c_str());
  }
  int32_t OpenWithoutCredentials(int32_t kind, const std::string& path = "") {
    SetPath(path);
    return session_.Open(false, path_, kind, kDomain.c_str(), nullptr, nullptr);
  }
  void SetPath(const std::string& path) {
    std::fill(std::begin(path_), std::end(path_), u'\0');
    const std::u16string wide = Utf8ToUtf16(path);
    std::copy(wide.begin(), wide.end(), path_);
  }
  std::string Path() const { return Utf16ToUtf8(WideTextView(path_)); }

  test::TempHome home_;
  DirectorySession session_;
  char16_t path_[1024] = {};
  std::string oldTz_;
};

TEST_F(DirectorySessionTest, OpenKindsAndCodes) {
  EXPECT_EQ(OpenAsAlice(7), -3);
  EXPECT_FALSE(session_.IsOpen());
  EXPECT_EQ(OpenAsAlice(4), -1) << "kind 4 without a path";
  EXPECT_EQ(session_.Open(false, nullptr, 5, kDomain.c_str(), kUser.c_str(), kPassword.c_str()), -1);
  EXPECT_FALSE(session_.IsOpen());

  // A fresh process has no directory path: a buffer with a text of its own
  // binds nothing.
  EXPECT_EQ(OpenAsAlice(3, "caller's text"), -4);
  EXPECT_FALSE(session_.IsOpen());

  EXPECT_EQ(OpenAsAlice(3), 1);
  EXPECT_TRUE(session_.IsOpen());
  EXPECT_EQ(Path(), "LDAP://dc=example,dc=test") << "OpenLDAP's first naming context stands in";
  EXPECT_EQ(session_.BoundDn(), "dc=example,dc=test");
  // Opening again closes first; the derived path is kept and the caller's
  // text stays.
  EXPECT_EQ(OpenAsAlice(6, "caller's text"), 1);
  EXPECT_EQ(Path(), "caller's text");
  EXPECT_EQ(session_.DirectoryPath(), "LDAP://dc=example,dc=test");
  session_.Close();
  EXPECT_EQ(session_.DirectoryPath(), "LDAP://dc=example,dc=test") << "the path outlives the connection";

  EXPECT_EQ(OpenAsAlice(1), -4) << "the domain's entry is no user";
  EXPECT_FALSE(session_.IsOpen());
  EXPECT_EQ(OpenAsAlice(4, "LDAP://cn=Nobody,dc=example,dc=test"), -4);
  EXPECT_EQ(OpenAsAlice(4, "cn=Alice Admin,ou=People,dc=example,dc=test"), -4) << "not a directory path";
  EXPECT_EQ(OpenAsAlice(4, kAlicePath), 1);
  EXPECT_EQ(OpenAsAlice(2), 1);
  EXPECT_EQ(OpenAsAlice(0), 1);
  EXPECT_EQ(OpenAsAlice(5, "LDAP://127.0.0.1/ou=People,dc=example,dc=test"), 1) << "a server in the path";

  // A wrong password or an unreachable directory: -1 and nothing open.
  EXPECT_EQ(session_.Open(false, path_, 3, kDomain.c_str(), kUser.c_str(), u"wrong"), -1);
  EXPECT_FALSE(session_.IsOpen());
  WriteString("LDAP_URI_nowhere.test", "ldap://127.0.0.1:" + std::to_string(test::UnusedLoopbackTcpPort()));
  EXPECT_EQ(session_.Open(false, path_, 3, u"nowhere.test", nullptr, nullptr), -1);
  EXPECT_FALSE(session_.IsOpen());
}

TEST_F(DirectorySessionTest, TheEngineSynchronisationListsComputersThenEveryPerson) {
  ASSERT_EQ(OpenAsAlice(3), 1);
  DirectoryRecord computers({u"cn", u"memberOf"});
  EXPECT_EQ(session_.Search(1, nullptr, &computers.record), 1);
  EXPECT_EQ(computers.Rows(), "[PC1|cn=Staff,ou=Groups,dc=example,dc=test]");

  DirectoryRecord users({u"cn", u"userPrincipalName"});
  const int32_t rows = session_.Search(0, nullptr, &users.record);
  EXPECT_EQ(rows, Server().Persons()) << "every row, past the server's size limit of " << SlapdServer::kSizeLimit;
  const std::string text = users.Rows();
  EXPECT_EQ(Count(text, "["), static_cast<size_t>(rows));
  EXPECT_EQ(Count(text, "]["), static_cast<size_t>(rows - 1)) << "rows follow each other without a separator";
  EXPECT_NE(text.find("[Alice Admin|alice@example.test]"), std::string::npos);
  EXPECT_NE(text.find("[Carol Plain|]"), std::string::npos);
  EXPECT_NE(text.find("[Person 10000|p10000@example.test]"), std::string::npos);
  EXPECT_EQ(text.find("PC1"), std::string::npos) << "a computer is no person";
  // The capacity at offset 8 grew geometrically from 1,024 and holds the text.
  const uint32_t capacity = users.record.resultCapacity;
  EXPECT_GE(capacity, WideTextView(users.record.resultText).size() + 5);
  EXPECT_EQ(capacity % 1024, 0u);
  EXPECT_EQ(capacity & (capacity - 1), 0u);

  // A second search releases the first text.
  EXPECT_EQ(session_.Search(1, nullptr, &users.record), 1);
  EXPECT_EQ(users.Rows(), "[PC1|]");
  EXPECT_EQ(users.record.resultCapacity, 1024u);
}

TEST_F(DirectorySessionTest, TheUserWindowFindsThePersonThenReadsItWithTheDomainsCredentials) {
  ASSERT_EQ(OpenAsAlice(3), 1);
  DirectoryRecord record({u"distinguishedName"});
  ASSERT_EQ(session_.Search(0, u"sAMAccountName=bob", &record.record), 1);
  const std::string rows = record.Rows();
  EXPECT_EQ(rows, "[cn=Bob Blocked,ou=People,dc=example,dc=test]") << "the DN stands in for distinguishedName";
  const std::string path = "LDAP://" + rows.substr(1, rows.size() - 2);
  session_.Close();

  ASSERT_EQ(OpenWithoutCredentials(4, path), 1);
  ASSERT_NE(session_.Connection(), nullptr);
  EXPECT_EQ(session_.Connection()->BoundName(), Utf16ToUtf8(kUser)) << "the domain's credentials were used again";
  EXPECT_TRUE(session_.Connection()->Encrypted());
  ASSERT_EQ(session_.GetPerson(&record.record), 1);
  EXPECT_EQ(DirectoryRecord::Text(record.person.samAccountName), "bob");
  EXPECT_EQ(record.person.accountDisabled, 1);
  EXPECT_EQ(record.person.isAccountLocked, 1);
}

TEST_F(DirectorySessionTest, WithoutCredentialsTheBindIsAnonymous) {
  ASSERT_EQ(OpenWithoutCredentials(3), 1);
  EXPECT_EQ(session_.Connection()->BoundName(), "");
  DirectoryRecord record({u"cn"});
  EXPECT_EQ(session_.Search(0, u"(sAMAccountName=carol)", &record.record), 1);
  EXPECT_EQ(record.Rows(), "[Carol Plain]");
}

TEST_F(DirectorySessionTest, FiltersAreEscapedCheckedAndLimited) {
  ASSERT_EQ(OpenAsAlice(3), 1);
  DirectoryRecord record({u"cn"});
  // Over 519 characters: refused, the connection stays open.
  EXPECT_EQ(session_.Search(0, Utf8ToUtf16("(cn=" + std::string(500, 'x') + ")").c_str(), &record.record), 0);
  EXPECT_TRUE(session_.IsOpen());
  EXPECT_EQ(session_.Search(0, u"(cn=a))(|(cn=*)", &record.record), 0) << "a part must be whole items";
  EXPECT_TRUE(session_.IsOpen());
  EXPECT_EQ(session_.Search(0, u"(sAMAccountName=alice)", &record.record), 1);
  // A bare part is one escaped item: it finds nobody instead of everybody.
  EXPECT_EQ(session_.Search(0, u"sAMAccountName=*", &record.record), -1);
  EXPECT_FALSE(session_.IsOpen()) << "a search without rows closes the connection";
  EXPECT_EQ(session_.Search(0, nullptr, &record.record), -1) << "nothing is bound any more";
  EXPECT_EQ(record.record.resultText, nullptr);
}

TEST_F(DirectorySessionTest, RowsAndCells) {
  ASSERT_EQ(OpenAsAlice(3), 1);
  DirectoryRecord record({u"mail", u"telephoneNumber"});
  record.record.customFilter = u"&(objectClass=user)";
  ASSERT_EQ(session_.Search(-1, u"(|(sAMAccountName=alice)(sAMAccountName=bob)(sAMAccountName=carol))",
                            &record.record),
            3);
  const std::string rows = record.Rows();
  EXPECT_NE(rows.find("[alice@example.test|+1 555 0100]"), std::string::npos) << rows;
  EXPECT_NE(rows.find("[<error>|]"), std::string::npos) << "Bob's telephone moved up under mail: " << rows;
  EXPECT_NE(rows.find("[|]"), std::string::npos) << "Carol has neither: " << rows;

  record.SetNames({u"isCriticalSystemObject", u"pwdLastSet", u"accountExpires", u"userAccountControl",
                   u"objectSid", u"memberOf", u"lastLogon"});
  ASSERT_EQ(session_.Search(0, u"sAMAccountName=alice", &record.record), 1);
  const std::string pwdLastSet = LocaleDateTimeText(*FileTimeToLocalDateTime(133497936000000000));
  const std::string lastLogon = LocaleDateTimeText(*FileTimeToLocalDateTime(133537554000000000));
  EXPECT_EQ(record.Rows(), "[1|" + pwdLastSet + "|<Never Expires>|512|<Unknown type>|"
                               "cn=Admins,ou=Groups,dc=example,dc=test;cn=Staff,ou=Groups,dc=example,dc=test|" +
                               lastLogon + "]");
  record.SetNames({u"isCriticalSystemObject", u"pwdLastSet", u"accountExpires", u"userAccountControl"});
  ASSERT_EQ(session_.Search(0, u"sAMAccountName=bob", &record.record), 1);
  EXPECT_EQ(record.Rows(), "[0|<No Value>|<No Value>|546]");

  // A time of the schema's own syntax; attributes that no entry has.
  record.SetNames({u"modifyTimestamp", u"noSuchAttribute", u"cn"});
  ASSERT_EQ(session_.Search(0, u"sAMAccountName=carol", &record.record), 1);
  const std::string carol = record.Rows();
  EXPECT_EQ(carol.find("<Unknown type>"), std::string::npos) << carol;
  EXPECT_NE(carol.find("/"), std::string::npos) << "a date in the locale's format: " << carol;
  ASSERT_GT(carol.size(), 10u);
  EXPECT_EQ(carol.substr(carol.size() - 10), "|<error>|]") << "cn moved up under noSuchAttribute: " << carol;

  // Kinds over the mail-organisation categories and an empty filter.
  record.SetNames({u"cn"});
  EXPECT_EQ(session_.Search(2, nullptr, &record.record), 1);
  EXPECT_EQ(record.Rows(), "[Organisation]");
  EXPECT_EQ(session_.Search(3, nullptr, &record.record), 1);
  EXPECT_EQ(session_.Search(4, nullptr, &record.record), 1);
  EXPECT_EQ(record.Rows(), "[Store1]");
}

TEST_F(DirectorySessionTest, ACleartextBindIsRefusedUntilTheSettingAllowsIt) {
  WriteString(std::string(kLdapCaFileValue), Server().WrongCaFile().string());
  EXPECT_EQ(OpenAsAlice(3), -1) << "TLS fails against the wrong CA and the password may not go out in clear";
  WriteInteger(std::string(kLdapAllowPlainBindValue), 1);
  ASSERT_EQ(OpenAsAlice(3), 1);
  EXPECT_FALSE(session_.Connection()->Encrypted());
  EXPECT_EQ(session_.Connection()->BoundName(), Utf16ToUtf8(kUser));
}

TEST_F(DirectorySessionTest, TheDebugLogGoesToTheDataFolderWithoutThePassword) {
  const std::filesystem::path log = home_.Path() / "logs" / "directory-debug.log";
  EXPECT_EQ(DirectoryDebugLog::File(), log);
  ASSERT_EQ(OpenAsAlice(3, "", false), 1);
  EXPECT_FALSE(std::filesystem::exists(log)) << "no log without the flag";
  {
    test::ScopedUmask mask(022);
    ASSERT_EQ(OpenAsAlice(3, "", true), 1);
  }
  EXPECT_EQ(test::PermissionBitsOf(log.parent_path()), 02770u) << "the logs folder is the group's";
  const std::string text = test::ReadFile(log);
  for (const char* line : {"Connect what = defaultNamingContext\n", "Domain = example.test\n",
                           "ConnectString = LDAP://example.test/RootDSE\n",
                           "UserName = cn=Alice Admin,ou=People,dc=example,dc=test\n", "connect ok = ---\n",
                           "varDomain = dc=example,dc=test\n", "bstrDirectoryPath = LDAP://dc=example,dc=test\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " in:\n" << text;
  }
  EXPECT_EQ(text.find(Utf16ToUtf8(kPassword)), std::string::npos);
  struct stat info {};
  ASSERT_EQ(stat(log.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);

  // A link planted in its place is not followed.
  std::filesystem::remove(log);
  const std::filesystem::path target = home_.Path() / "target.txt";
  std::ofstream(target) << "untouched";
  std::filesystem::create_symlink(target, log);
  ASSERT_EQ(OpenAsAlice(3, "", true), 1);
  EXPECT_EQ(test::ReadFile(target), "untouched");
}

TEST_F(DirectorySessionTest, PersonReads) {
  DirectoryRecord record;
  ASSERT_EQ(OpenAsAlice(3), 1);
  EXPECT_EQ(session_.GetPerson(&record.record), -1) << "a search binds no object";
  ASSERT_EQ(OpenAsAlice(4, kAlicePath), 1);
  EXPECT_EQ(session_.GetPerson(nullptr), -1);
  record.record.person = nullptr;
  EXPECT_EQ(session_.GetPerson(&record.record), -1);
  record.record.person = &record.person;

  ASSERT_EQ(session_.GetPerson(&record.record), 1);
  const LDAP_UserData& p = record.person;
  EXPECT_EQ(DirectoryRecord::Text(p.telephoneNumber), "+1 555 0100;+1 555 0101");
  EXPECT_EQ(DirectoryRecord::Text(p.groups), "CN=Admins|CN=Staff");
  EXPECT_EQ(p.accountDisabled, 0);
  EXPECT_EQ(p.passwordRequired, 1);
  EXPECT_EQ(p.isAccountLocked, 0);
  EXPECT_EQ(p.badLoginCount, 2);
  EXPECT_EQ(p.logonCount, 41);
  EXPECT_EQ(p.passwordLastChanged, DateTime::FromDate(2024, 1, 15)->DayNumber()) << "whole days";
  EXPECT_DOUBLE_EQ(p.lastLogin, FileTimeToLocalDateTime(133537554000000000)->Value());
  EXPECT_EQ(p.accountExpirationDate, 0.0) << "never expires: nothing to store";
  EXPECT_GT(p.modifyTimeStamp, 45000.0);
  EXPECT_EQ(DirectoryRecord::Text(p.samAccountName), "alice");
  EXPECT_EQ(DirectoryRecord::Text(p.userPrincipalName), "alice@example.test");
  EXPECT_EQ(DirectoryRecord::Text(p.emailAddress), "alice@example.test");
  EXPECT_EQ(DirectoryRecord::Text(p.fullName), "Alice Admin");
  EXPECT_EQ(DirectoryRecord::Text(p.homeDrive), "H:");
  EXPECT_EQ(DirectoryRecord::Text(p.homeDirectory), "\\\\files\\home\\alice");
  EXPECT_EQ(DirectoryRecord::Text(p.company), "Example Test");
  EXPECT_EQ(DirectoryRecord::Text(p.comment), "first user");
  EXPECT_EQ(p.languages, nullptr) << "no attribute behind Languages";

  // A second read replaces every text (the earlier ones are released: the
  // leak checker of the sanitiser build sees it).
  ASSERT_EQ(session_.GetPerson(&record.record), 1);
  EXPECT_EQ(DirectoryRecord::Text(p.telephoneNumber), "+1 555 0100;+1 555 0101");

  // Bob over Alice's record: what Bob has replaces, what he lacks stays.
  ASSERT_EQ(OpenAsAlice(4, "LDAP://" + std::string(SlapdServer::kBobDn)), 1);
  ASSERT_EQ(session_.GetPerson(&record.record), 1);
  EXPECT_EQ(DirectoryRecord::Text(p.telephoneNumber), "+1 555 0200");
  EXPECT_EQ(p.accountDisabled, 1);
  EXPECT_EQ(p.passwordRequired, 0);
  EXPECT_EQ(p.isAccountLocked, 1);
  EXPECT_EQ(DirectoryRecord::Text(p.emailAddress), "alice@example.test");

  // An object that is no user: 1, nothing read.
  DirectoryRecord group;
  ASSERT_EQ(OpenAsAlice(4, "LDAP://cn=Admins,ou=Groups,dc=example,dc=test"), 1);
  EXPECT_EQ(session_.GetPerson(&group.record), 1);
  EXPECT_EQ(group.person.samAccountName, nullptr);
}

TEST_F(DirectorySessionTest, SetPersonRefusalsAndWrites) {
  DirectoryRecord record;
  ASSERT_EQ(OpenAsAlice(4, kAlicePath), 1);
  EXPECT_EQ(session_.SetPerson(&record.record, u"user", u"CN=New One"), -1) << "an object is bound";
  ASSERT_EQ(OpenAsAlice(3), 1);
  EXPECT_EQ(session_.SetPerson(&record.record, u"user", u"CN=New One"), -1) << "no container";

  const std::string people = "LDAP://ou=People,dc=example,dc=test";
  ASSERT_EQ(OpenAsAlice(5, people), 1);
  EXPECT_EQ(session_.SetPerson(nullptr, u"user", u"CN=New One"), -1);
  // A record whose texts are all absent: only the expiry date is written.
  EXPECT_EQ(session_.SetPerson(&record.record, u"user", u"CN=New One"), 0);
  Result<LdapEntry> added = session_.Connection()->ReadEntry("CN=New One,ou=People,dc=example,dc=test", {});
  ASSERT_TRUE(added) << added.GetStatus().Text();
  EXPECT_EQ(added->Find("accountExpires")->front(), std::to_string(*LocalDateTimeToFileTime(DateTime(0.0))));
  EXPECT_EQ(added->attributes.size(), 3u) << "objectClass, cn, accountExpires";
  EXPECT_EQ(session_.SetPerson(&record.record, u"user", u"CN=New One"), -1068) << "already exists";

  // Texts and numbers that are set are written; multi-valued ones as one text.
  DirectoryRecord full;
  full.person.samAccountName = AllocWideText(u"newtwo");
  full.person.userPrincipalName = AllocWideText(u"newtwo@example.test");
  full.person.officeLocations = AllocWideText(u"Room 1;Room 2");
  full.person.title = AllocWideText(u"Tester");
  full.person.maxStorage = 42;
  full.person.graceLoginsAllowed = 5;  // no attribute: not written
  full.person.accountExpirationDate = DateTime::FromDate(2030, 6, 1)->Value();
  EXPECT_EQ(session_.SetPerson(&full.record, u"user", u"CN=New Two"), 0);
  added = session_.Connection()->ReadEntry("CN=New Two,ou=People,dc=example,dc=test", {});
  ASSERT_TRUE(added);
  EXPECT_EQ(added->Find("sAMAccountName")->front(), "newtwo");
  EXPECT_EQ(added->Find("physicalDeliveryOfficeName")->front(), "Room 1;Room 2");
  EXPECT_EQ(added->Find("title")->front(), "Tester");
  EXPECT_EQ(added->Find("maxStorage")->front(), "42");
  EXPECT_EQ(added->Find("accountExpires")->front(),
            std::to_string(*LocalDateTimeToFileTime(*DateTime::FromDate(2030, 6, 1))));

  // The groups text is put under memberOf as it stands; a text that is no
  // DN is refused by the directory, and only the store's answer says so.
  full.person.groups = AllocWideText(u"CN=Admins|CN=Staff");
  EXPECT_EQ(session_.SetPerson(&full.record, u"user", u"CN=New Three"), 0);
  added = session_.Connection()->ReadEntry("CN=New Three,ou=People,dc=example,dc=test", {"memberOf"});
  ASSERT_TRUE(added);
  ASSERT_NE(added->Find("memberOf"), nullptr);
  EXPECT_EQ(added->Find("memberOf")->size(), 1u) << "one value, as the server writes that DN";
  FreeWideText(full.person.groups);
  full.person.groups = AllocWideText(u"Admins|Staff");
  EXPECT_EQ(session_.SetPerson(&full.record, u"user", u"CN=New Four"), -1021) << "invalid attribute syntax";

  // Another class: -1, and the made object blocks the next call until closed.
  EXPECT_EQ(session_.SetPerson(&record.record, u"group", u"CN=A Group"), -1);
  EXPECT_EQ(session_.SetPerson(&record.record, u"user", u"CN=New Six"), -1);
  ASSERT_EQ(OpenAsAlice(5, people), 1);
  EXPECT_EQ(session_.SetPerson(&record.record, u"user", nullptr), -1);
  EXPECT_FALSE(session_.IsOpen()) << "no object can be made: the connection closes";

  // Bound once: the write goes out as the identity that opened. Opened
  // anonymously, the directory refuses it.
  session_.ForgetCredentials();
  ASSERT_EQ(OpenWithoutCredentials(5, people), 1);
  EXPECT_EQ(session_.SetPerson(&record.record, u"user", u"CN=New Five"), -1008)
      << "the directory wants an authenticated writer";
}

// Picks from what the browser offers: the first domain, the People unit and
// Alice with the Admins group.
class PickingChooser final : public DirectoryChooser {
 public:
  std::optional<std::string> ChooseDomain(DirectoryBrowser& browser) override {
    domains = browser.Domains();
    return domains.empty() ? std::nullopt : std::optional<std::string>(domains.front());
  }
  std::optional<DirectoryChoice> ChooseContainer(DirectoryBrowser& browser) override {
    Result<std::vector<DirectoryChoice>> containers = browser.Containers("example.test");
    if (!containers) return std::nullopt;
    for (const DirectoryChoice& choice : *containers) {
      if (choice.name == "People") return choice;
    }
    return std::nullopt;
  }
  std::optional<std::vector<DirectoryChoice>> ChooseObjects(DirectoryBrowser& browser) override {
    Result<std::vector<DirectoryChoice>> objects = browser.Objects("example.test");
    if (!objects) return std::nullopt;
    offered = objects->size();
    std::vector<DirectoryChoice> chosen;
    for (const DirectoryChoice& choice : *objects) {
      if (choice.name == "Alice Admin" || choice.name == "Admins") chosen.push_back(choice);
    }
    return chosen;
  }
  std::vector<std::string> domains;
  size_t offered = 0;
};

TEST_F(DirectorySessionTest, DialogTypeRefusesWhileOpenAndOffersTheDirectorysDataToAChooser) {
  char16_t out[1024] = {};
  EXPECT_EQ(session_.Dialog(2, out), -1) << "no chooser: cancelled";
  ASSERT_EQ(OpenAsAlice(3), 1);
  PickingChooser chooser;
  RegisterDirectoryChooser(&chooser);
  EXPECT_EQ(session_.Dialog(0, out), -1) << "a connection is open";
  EXPECT_TRUE(chooser.domains.empty()) << "nothing was shown";
  session_.Close();

  EXPECT_EQ(session_.Dialog(0, out), 0);
  EXPECT_EQ(Utf16ToUtf8(WideTextView(out)), "example.test");
  EXPECT_EQ(session_.Dialog(1, out), 1);
  EXPECT_EQ(Utf16ToUtf8(WideTextView(out)), "[organizationalUnit|LDAP://ou=People,dc=example,dc=test]");
  EXPECT_EQ(session_.Dialog(2, out), 1);
  EXPECT_GT(chooser.offered, static_cast<size_t>(Server().Persons())) << "persons, groups and the computer";
  EXPECT_EQ(Utf16ToUtf8(WideTextView(out)),
            "[group|LDAP://cn=Admins,ou=Groups,dc=example,dc=test|Admins|];"
            "[user|LDAP://cn=Alice Admin,ou=People,dc=example,dc=test|Alice Admin|alice@example.test]");
  RegisterDirectoryChooser(nullptr);
}

}  // namespace
}  // namespace qv
