#include "engine/discovery/directory_sync.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "common/base/fixed_text.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/security_object.h"
#include "interface_library/directory/directory_settings.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/manual_clock.h"
#include "tests/support/model_nodes.h"
#include "tests/support/slapd_server.h"

namespace qv::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kInterfaceKey = "\\Software\\KX Software\\Quorvantis Pro\\Interface";
constexpr int16_t kDomainId = 7;
constexpr int32_t kLoginId = 900;

// Computers in groups that name either role, users with and without "@" in
// their principal names.
constexpr const char* kEntries = R"LDIF(
dn: cn=Exchange Servers,ou=Groups,SUFFIX
objectClass: group
cn: Exchange Servers

dn: cn=Terminal Server License Servers,ou=Groups,SUFFIX
objectClass: group
cn: Terminal Server License Servers

dn: cn=MAIL2,ou=Computers,SUFFIX
objectClass: computer
cn: MAIL2
objectCategory: computer
memberOf: cn=Exchange Servers,ou=Groups,SUFFIX

dn: cn=TS1,ou=Computers,SUFFIX
objectClass: computer
cn: TS1
objectCategory: computer
memberOf: cn=Staff,ou=Groups,SUFFIX
memberOf: cn=Terminal Server License Servers,ou=Groups,SUFFIX

dn: cn=Jane Doe,ou=People,SUFFIX
objectClass: user
cn: Jane Doe
sAMAccountName: jdoe
userPrincipalName: JDoe@example.test
objectCategory: person

dn: cn=Nemo Noat,ou=People,SUFFIX
objectClass: user
cn: Nemo Noat
sAMAccountName: noat
userPrincipalName: noat
objectCategory: person
)LDIF";

TEST(DirectoryRowsTest, SplitsBracketRowsAndBarFields) {
  const struct {
    std::u16string rows;
    std::vector<std::string> list;
  } cases[] = {
      {u"[a|b][c|d]", {"a|b", "c|d"}},
      {u"[a|b][c|d", {"a|b", "c|d"}},  // a last row without its bracket
      {u"[J\u00e9r\u00f4me|x]", {"J\xC3\xA9r\xC3\xB4me|x"}},
      {u"[]", {""}},
      {u"", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> list;
    EXPECT_EQ(SplitBracketRows(c.rows, list), 1);
    EXPECT_EQ(list, c.list);
  }
  std::vector<std::string> fields;
  EXPECT_EQ(SplitBarFields("a|b|c", fields), 3);
  EXPECT_EQ(fields, (std::vector<std::string>{"a", "b", "c"}));
  fields.clear();
  EXPECT_EQ(SplitBarFields("", fields), 1);
  fields.clear();
  EXPECT_EQ(SplitBarFields("x|", fields), 2);
}

class DirectoryRowsModelTest : public ::testing::Test {
 protected:
  DynamicData& Add(uint8_t type, const char* name, int16_t domain = kDomainId) {
    return *model_.AppendNode(MakeNode(type, ++id_, name, domain));
  }
  EngineData model_;
  uint32_t id_ = 0;
};

TEST_F(DirectoryRowsModelTest, MatchesUsersByPrincipalNameAndComputersByName) {
  DynamicData& jdoe = Add(0, "jdoe");
  DynamicData& other = Add(0, "jdoe", kDomainId + 1);
  DynamicData& optedOut = Add(0, "carol");
  optedOut.optionsA &= ~kDdOptionDirectoryLookup;
  DynamicData& noat = Add(0, "noat");
  DynamicData& mail = Add(1, "mail2");
  DynamicData& ts = Add(1, "ts1");
  DynamicData& three = Add(1, "three");
  const TimeTag stamp = TimeTag::FromRaw(0x0B523014);

  EXPECT_EQ(ApplyDirectoryRows(model_, u"[Jane Doe|JDoe@example.test][Nemo|noat][Carol|carol@example.test]", true,
                               kDomainId, stamp),
            0);
  EXPECT_EQ(jdoe.Description(), "Jane Doe");
  EXPECT_NE(jdoe.flags & kDdUserInDirectory, 0u);
  EXPECT_EQ(jdoe.lastInDirectory.Raw(), stamp.Raw());
  EXPECT_EQ(other.lastInDirectory.Raw(), 0u);    // another domain
  EXPECT_EQ(optedOut.lastInDirectory.Raw(), 0u); // does not take part
  EXPECT_EQ(noat.lastInDirectory.Raw(), 0u);     // no "@": no key

  EXPECT_EQ(ApplyDirectoryRows(model_,
                               u"[MAIL2|cn=Exchange Servers,ou=Groups][TS1|cn=Staff;cn=Terminal Server License Servers]"
                               u"[three|cn=Exchange|extra]",
                               false, kDomainId, stamp),
            0);
  EXPECT_EQ(mail.basic.hardwareBits & (kDdRoleMailServer | kDdRoleLicenceServer), kDdRoleMailServer);
  EXPECT_EQ(ts.basic.hardwareBits & (kDdRoleMailServer | kDdRoleLicenceServer), kDdRoleLicenceServer);
  EXPECT_EQ(ts.lastInDirectory.Raw(), stamp.Raw());
  EXPECT_EQ(three.lastInDirectory.Raw(), 0u);  // three fields: skipped
  // The markers are matched with case; role bits are never cleared here.
  ApplyDirectoryRows(model_, u"[MAIL2|cn=exchange admins]", false, kDomainId, stamp);
  EXPECT_NE(mail.basic.hardwareBits & kDdRoleMailServer, 0u);
  ApplyDirectoryRows(model_, u"[TS1|cn=terminal server license]", false, kDomainId + 1, stamp);
}

class DirectorySyncTest : public EngineTest {
 protected:
  static void SetUpTestSuite() {
    SlapdServer::Options options;
    options.generatedPersons = 3;
    options.extraEntries = kEntries;
    server_ = SlapdServer::StartShared(options, &startError_);
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(server_, nullptr) << startError_;
    NameDatabase();
    engine_ = std::make_unique<ScanningEngine>(EngineSetup());
    EngineData& model = engine_->Model();
    model.store.logLevel = 9;
    model.store.engineOptions = kEngineOptionServiceLog;
    auto login = std::make_unique<SecurityObject>(kLoginId);
    login->SetUserNameUtf8(SlapdServer::kBindUserDn);
    login->SetPasswordUtf8(SlapdServer::kPassword);
    model.AddLogin(std::move(login));
    domain_ = model.AppendDomain(std::make_unique<DomainWorkGroup>("example.test", kDomainId, nullptr));
    domain_->optionsA |= kDwgOptionDirectory;
    domain_->loginId = kLoginId;
    PointAt(server_->Uri());
    WriteInterface(std::string(kLdapCaFileValue), server_->CaFile().string());
  }
  void TearDown() override {
    // Abandoned directory threads end within their operation time-out.
    for (int i = 0; i < 500 && LDAPSync::RunningThreads() > 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(LDAPSync::RunningThreads(), 0);
  }

  static void WriteInterface(const std::string& name, const std::string& value) {
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(kInterfaceKey, true));
    ASSERT_TRUE(registry.WriteString(name, value).Ok());
  }
  static void WriteInterfaceNumber(const std::string& name, int32_t value) {
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(kInterfaceKey, true));
    ASSERT_TRUE(registry.WriteInteger(name, value).Ok());
  }
  static void PointAt(const std::string& uri) { WriteInterface("LDAP_URI_example.test", uri); }
  DynamicData& Add(uint8_t type, const char* name) {
    return *engine_->Model().AppendNode(MakeNode(type, ++id_, name, kDomainId));
  }

  static inline SlapdServer* server_ = nullptr;
  static inline std::string startError_;
  std::unique_ptr<ScanningEngine> engine_;
  DomainWorkGroup* domain_ = nullptr;
  uint32_t id_ = 0;
};

TEST_F(DirectorySyncTest, ADomainThatAnswersStampsItsRecordsAndBecomesDirectoryEnabled) {
  DynamicData& mail = Add(1, "mail2");
  DynamicData& ts = Add(1, "TS1");
  DynamicData& jdoe = Add(0, "jdoe");
  DynamicData& noat = Add(0, "noat");
  ASSERT_EQ(domain_->flags & kDwgDirectoryEnabled, 0u);
  EXPECT_EQ(SyncDirectoryDomain(*engine_, domain_), 1);
  const uint32_t stamp = engine_->StartStamp().Raw();
  EXPECT_NE(domain_->flags & kDwgDirectoryEnabled, 0u);
  EXPECT_EQ(domain_->directoryComputers, 3);  // PC1, MAIL2, TS1
  EXPECT_EQ(domain_->directoryUsers, 3 + 3 + 2);
  EXPECT_EQ(domain_->lastSync.Raw(), stamp);
  EXPECT_NE(mail.basic.hardwareBits & kDdRoleMailServer, 0u);
  EXPECT_NE(ts.basic.hardwareBits & kDdRoleLicenceServer, 0u);
  EXPECT_EQ(jdoe.Description(), "Jane Doe");
  EXPECT_EQ(jdoe.lastInDirectory.Raw(), stamp);
  EXPECT_EQ(noat.lastInDirectory.Raw(), 0u);
  const std::string log = ReadFile(LogPath());
  EXPECT_THAT(log, HasSubstr("example: Not known as a LDAP directory."));
  EXPECT_THAT(log, HasSubstr("LDAP scan (example): Start"));
  EXPECT_THAT(log, HasSubstr("LDAP scan (example): Complete"));
  EXPECT_THAT(log, HasSubstr("example: LDAP domain"));
  // The second time the domain is known.
  std::filesystem::remove(LogPath());
  EXPECT_EQ(SyncDirectoryDomain(*engine_, domain_), 1);
  EXPECT_THAT(ReadFile(LogPath()), Not(HasSubstr("LDAP domain")));
}

TEST_F(DirectorySyncTest, AnUnreachableOrRefusingDirectoryAppliesNothing) {
  DynamicData& jdoe = Add(0, "jdoe");
  domain_->flags |= kDwgDirectoryEnabled;
  const struct {
    const char* what;
    std::function<void()> arrange;
  } cases[] = {
      {"nothing listens", [] { PointAt("ldap://127.0.0.1:" + std::to_string(UnusedLoopbackTcpPort())); }},
      {"a wrong password",
       [this] { engine_->Model().FindSecurityObject(kLoginId)->SetPasswordUtf8("not-the-password"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    domain_->lastSync = TimeTag();
    EXPECT_EQ(SyncDirectoryDomain(*engine_, domain_), kDirectorySyncFailed);
    EXPECT_EQ(jdoe.lastInDirectory.Raw(), 0u);
    EXPECT_EQ(domain_->lastSync.Raw(), engine_->StartStamp().Raw());  // the sync time moves on
    EXPECT_NE(domain_->optionsA & kDwgOptionDirectory, 0u);
    EXPECT_THAT(ReadFile(LogPath()), HasSubstr("Error: Directory sync error ("));
  }
}

TEST_F(DirectorySyncTest, UsersSyncInADirectoryWithoutComputers) {
  SlapdServer::Options options;
  options.generatedPersons = 0;
  options.computers = false;
  options.extraEntries =
      "dn: cn=Jane Doe,ou=People,SUFFIX\nobjectClass: user\ncn: Jane Doe\nuserPrincipalName: jdoe@example.test\n"
      "objectCategory: person\n";
  SlapdServer plain(options);
  std::string error;
  ASSERT_TRUE(plain.Start(&error)) << error;
  PointAt(plain.Uri());
  WriteInterface(std::string(kLdapCaFileValue), plain.CaFile().string());
  DynamicData& jdoe = Add(0, "jdoe");
  EXPECT_EQ(SyncDirectoryDomain(*engine_, domain_), 1);
  EXPECT_EQ(domain_->directoryComputers, 0);
  EXPECT_EQ(jdoe.Description(), "Jane Doe");
  EXPECT_EQ(domain_->flags & kDwgDirectoryEnabled, 0u);  // no computer rows
}

TEST_F(DirectorySyncTest, AHangingDirectoryTimesOutAfter120Seconds) {
  // A listener that accepts connections (the kernel does) and never answers.
  int port = 0;
  const int fd = BindLoopback(SOCK_STREAM, port);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::listen(fd, 8), 0);
  PointAt("ldap://127.0.0.1:" + std::to_string(port));
  WriteInterfaceNumber(std::string(kLdapTimeoutValue), 3);
  DynamicData& jdoe = Add(0, "jdoe");
  ManualClock clock;
  DirectorySyncTiming timing;
  timing.clock = &clock;
  timing.realWait = std::chrono::milliseconds(5);

  const struct {
    bool enabled;
    const char* message;
    bool keepsOption;
  } cases[] = {
      {true, "Error: Directory sync error\r\n", true},
      {false, "Error: Directory sync error. Sync will be disabled for this domain (example)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.enabled);
    std::filesystem::remove(LogPath());
    domain_->flags = c.enabled ? (domain_->flags | kDwgDirectoryEnabled) : (domain_->flags & ~kDwgDirectoryEnabled);
    domain_->optionsA |= kDwgOptionDirectory;
    const auto before = clock.TotalSlept();
    EXPECT_EQ(SyncDirectoryDomain(*engine_, domain_, timing), -4);
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(clock.TotalSlept() - before).count();
    EXPECT_GE(waited, 121);
    EXPECT_LE(waited, 123);
    EXPECT_EQ(jdoe.lastInDirectory.Raw(), 0u);
    EXPECT_EQ((domain_->optionsA & kDwgOptionDirectory) != 0, c.keepsOption);
    const std::string log = ReadFile(LogPath());
    EXPECT_THAT(log, HasSubstr("LDAP scan (example): Timeout!"));
    EXPECT_THAT(log, HasSubstr(c.message));
  }
  ::close(fd);
}

TEST_F(DirectorySyncTest, OffOrMissingDomainsAreRefused) {
  EXPECT_EQ(SyncDirectoryDomain(*engine_, nullptr), -1);
  domain_->optionsA &= ~kDwgOptionDirectory;
  EXPECT_EQ(SyncDirectoryDomain(*engine_, domain_), -3);
  EXPECT_THAT(ReadFile(LogPath()), HasSubstr("example: LDAP sync disabled."));
}

}  // namespace
}  // namespace qv::test
