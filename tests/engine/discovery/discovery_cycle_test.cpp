// Discovery over the directory, directory synchronisation and the network
// statistics as the scan phase runs them: whole mosswick cycles against a
// real slapd, and in-process phases for the statistics row and a sync that
// could not reach the directory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "common/base/time_tag.h"
#include "common/model/engine_data.h"
#include "common/mount/database_loader.h"
#include "common/presentation/graph_file_reader.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/engine_data_store.h"
#include "common/records/security_object.h"
#include "engine/discovery/directory_sync.h"
#include "engine/scan/scan_phase.h"
#include "interface_library/directory/directory_settings.h"
#include "platform/date_time.h"
#include "platform/registry.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/scan/scan_fixture.h"
#include "tests/mount/mount_fixture.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/run_command.h"
#include "tests/support/slapd_server.h"

namespace qv {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kInterfaceKey = "\\Software\\KX Software\\Quorvantis Pro\\Interface";
constexpr int16_t kDomainId = 7;
constexpr int32_t kLoginId = 900;

// Two computers named by loopback addresses (they resolve without a name
// server), one of them in the mail servers' group; users with and without
// "@" in their principal names.
constexpr const char* kEntries = R"LDIF(
dn: cn=Exchange Servers,ou=Groups,SUFFIX
objectClass: group
cn: Exchange Servers

dn: cn=127.0.1.41,ou=Computers,SUFFIX
objectClass: computer
cn: 127.0.1.41
objectCategory: computer
memberOf: cn=Exchange Servers,ou=Groups,SUFFIX

dn: cn=127.0.1.42,ou=Computers,SUFFIX
objectClass: computer
cn: 127.0.1.42
objectCategory: computer
description: Front Desk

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

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TimeTag DaysAgo(double days) { return TimeTag::FromRaw(TimeTag::Pack(DateTime(DateTime::Now().Value() - days))); }

void WriteInterface(const std::string& name, const std::string& value) {
  Registry registry;
  ASSERT_TRUE(registry.OpenKey(kInterfaceKey, true));
  ASSERT_TRUE(registry.WriteString(name, value).Ok());
}

// One slapd for a suite, holding the entries above and no other computer.
class Directory {
 public:
  static void Start() {
    test::SlapdServer::Options options;
    options.generatedPersons = 0;
    options.computers = false;
    options.extraEntries = kEntries;
    server_ = new test::SlapdServer(options);
    if (!server_->Start(&error_)) {
      delete server_;
      server_ = nullptr;
    }
  }
  static void Stop() {
    delete server_;
    server_ = nullptr;
  }
  static test::SlapdServer* Server() { return server_; }
  static const std::string& Error() { return error_; }
  // The "\Interface" values that point the domain at `uri`.
  static void PointAt(const std::string& uri) {
    WriteInterface("LDAP_URI_example.test", uri);
    WriteInterface(std::string(kLdapCaFileValue), server_->CaFile().string());
  }

 private:
  static inline test::SlapdServer* server_ = nullptr;
  static inline std::string error_;
};

// The directory's domain as the database holds it: synchronisation on (not
// yet known as a directory), its login, and obsolete marking after 30 days
// for members the directory no longer holds.
DomainWorkGroup ExampleDomain() {
  DomainWorkGroup domain("example.test", kDomainId, nullptr);
  domain.optionsA |= kDwgOptionDirectory;
  domain.loginId = kLoginId;
  domain.flags |= kDwgUsersObsoleteWhenNotInDirectory;
  domain.obsoleteDays = 30;
  return domain;
}

std::unique_ptr<SecurityObject> DirectoryLogin() {
  auto login = std::make_unique<SecurityObject>(kLoginId);
  login->SetUserNameUtf8(test::SlapdServer::kBindUserDn);
  login->SetPasswordUtf8(test::SlapdServer::kPassword);
  return login;
}

// A user last seen 100 days ago and last found in the directory 50 days ago:
// a sync that reached the directory and did not find it marks it obsolete.
void MakeGhost(DynamicData& ghost) {
  ghost.lastSeen = DaysAgo(100);
  ghost.lastInDirectory = DaysAgo(50);
  ghost.basic.pingResult = 0x8000;
}

class DiscoveryCycleTest : public test::EngineTest {
 protected:
  static void SetUpTestSuite() { Directory::Start(); }
  static void TearDownTestSuite() { Directory::Stop(); }

  void SetUp() override {
    ASSERT_NE(Directory::Server(), nullptr) << Directory::Error();
    NameDatabase();
    Directory::PointAt(Directory::Server()->Uri());
  }

  int RunEngine() {
    const auto run = test::RunCommand(test::BuiltProgram("engine/mosswick"), {});
    return run.exitCode;
  }
  void Mount(EngineData& model) {
    YDB_DataBaseEngine reader;
    MountTableSlots slots{};
    std::string log;
    ASSERT_EQ(MountDatabase(model, reader, slots, log, DatabasePath()), 1) << log;
    reader.Close(true);
  }
};

TEST_F(DiscoveryCycleTest, QueuesTheDirectorysComputersAndSynchronisesItsUsers) {
  test::DatabaseBuilder builder;
  builder.settings.discoveryOptions = kDiscoveryWindowsNetwork;
  builder.settings.logLevel = 9;
  builder.AddDomain(ExampleDomain());
  builder.AddLogin(*DirectoryLogin());
  builder.AddNode(test::MakeNode(100, "jdoe", 0, kDomainId));
  builder.AddNode(test::MakeNode(101, "noat", 0, kDomainId));
  DynamicData ghost = test::MakeNode(102, "ghost", 0, kDomainId);
  MakeGhost(ghost);
  builder.AddNode(ghost);
  ASSERT_EQ(builder.Write(DatabasePath()), 1);

  ASSERT_EQ(RunEngine(), 0) << ReadFile(LogPath());
  const std::string log = ReadFile(LogPath());
  EXPECT_THAT(log, HasSubstr("Starting Windows Network Discovery"));
  EXPECT_EQ(Count(log, "Adding device to scanning query: '127.0.1.41'"), 1) << log;
  EXPECT_EQ(Count(log, "Adding device to scanning query: '127.0.1.42'"), 1);
  EXPECT_EQ(Count(log, "Discovery scan completed"), 1);
  EXPECT_THAT(log, HasSubstr(": Directory sync completed"));
  EXPECT_THAT(log, Not(HasSubstr("Directory sync error")));

  EngineData model;
  Mount(model);
  const DomainWorkGroup* domain = model.FindDomain(kDomainId);
  ASSERT_NE(domain, nullptr);
  EXPECT_NE(domain->flags & kDwgDirectoryEnabled, 0u);  // the first sync that answered
  EXPECT_EQ(domain->directoryComputers, 2);
  const uint32_t stamp = domain->lastSync.Raw();
  EXPECT_NE(stamp, 0u);

  // The discovered computers were scanned into the directory's domain and
  // stamped by the sync; the mail server carries its role.
  for (const char* name : {"127.0.1.41", "127.0.1.42"}) {
    SCOPED_TRACE(name);
    const DynamicData* computer = model.FindNodeByName(nullptr, name, kAnyDomainId, false);
    ASSERT_NE(computer, nullptr);
    EXPECT_EQ(static_cast<int16_t>(computer->basic.domainId), kDomainId);
    EXPECT_EQ(computer->lastInDirectory.Raw(), stamp);
  }
  EXPECT_NE(model.FindNodeByName(nullptr, "127.0.1.41", kAnyDomainId, false)->basic.hardwareBits & kDdRoleMailServer,
            0u);

  const DynamicData* jdoe = nullptr;
  const DynamicData* noat = nullptr;
  const DynamicData* stored = nullptr;
  for (const DynamicData* user = model.FirstUser(); user != nullptr; user = user->Next()) {
    if (user->Name() == "jdoe") jdoe = user;
    if (user->Name() == "noat") noat = user;
    if (user->Name() == "ghost") stored = user;
  }
  ASSERT_NE(jdoe, nullptr);
  ASSERT_NE(noat, nullptr);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(jdoe->Description(), "Jane Doe");
  EXPECT_EQ(jdoe->lastInDirectory.Raw(), stamp);
  EXPECT_NE(jdoe->flags & kDdUserInDirectory, 0u);
  EXPECT_EQ(noat->lastInDirectory.Raw(), 0u);  // no "@": no key to match
  EXPECT_EQ(stored->obsoleteDays, 29);         // not in the directory for 50 days
}

TEST_F(DiscoveryCycleTest, ASilentDirectoryQueuesNothingAndMarksNobody) {
  // Nothing listens where the domain points: discovery finds no computer,
  // the sync of the domain (a member answers, so it is synchronised) fails,
  // nobody is marked obsolete and the cycle ends.
  Directory::PointAt("ldap://127.0.0.1:" + std::to_string(test::UnusedLoopbackTcpPort()));
  test::DatabaseBuilder builder;
  builder.settings.discoveryOptions = kDiscoveryWindowsNetwork;
  builder.settings.logLevel = 9;
  DomainWorkGroup domain = ExampleDomain();
  domain.flags |= kDwgDirectoryEnabled;
  builder.AddDomain(domain);
  builder.AddLogin(*DirectoryLogin());
  DynamicData member = test::MakeNode(103, "127.0.1.43", 10, kDomainId);
  member.flags |= kDdAlwaysScan;
  builder.AddNode(member);
  DynamicData ghost = test::MakeNode(102, "ghost", 0, kDomainId);
  MakeGhost(ghost);
  builder.AddNode(ghost);
  ASSERT_EQ(builder.Write(DatabasePath()), 1);

  ASSERT_EQ(RunEngine(), 0) << ReadFile(LogPath());
  const std::string log = ReadFile(LogPath());
  EXPECT_EQ(Count(log, "Discovery scan completed"), 1);
  EXPECT_THAT(log, Not(HasSubstr("Adding device to scanning query")));
  EXPECT_THAT(log, HasSubstr("Error: Directory sync error ("));
  EngineData model;
  Mount(model);
  for (const DynamicData* user = model.FirstUser(); user != nullptr; user = user->Next()) {
    if (user->Name() == "ghost") {
      EXPECT_EQ(user->obsoleteDays, 0);
    }
  }
}

// In-process phases: the engine's model and database, real workers pinging
// loopback addresses, the default hooks.
class DiscoveryScanPhaseTest : public test::ScanEngineTest {
 protected:
  static void SetUpTestSuite() { Directory::Start(); }
  static void TearDownTestSuite() { Directory::Stop(); }

  void SetUp() override {
    ASSERT_NE(Directory::Server(), nullptr) << Directory::Error();
    test::ScanEngineTest::SetUp();
    Model().store.discoveryOptions = 0;
    Model().store.workerThreadLimit = 8;
    Model().store.probeTimeoutMs = 300;
    engine_->Settings().Settings().databaseScript = Script();
  }

  std::string Script() const { return Folder() + "script/"; }
  ScanPhaseOptions Options() {
    ScanPhaseOptions options;
    options.round = std::chrono::milliseconds(50);
    options.environment.snmpPort = 1;  // nothing answers SNMP here
    return options;
  }
  // A network device of `domain` that answers ping and is scanned every cycle.
  DynamicData* AnsweringDevice(uint32_t id, const std::string& address, int16_t domain) {
    DynamicData* device = AddDevice(id, address, 10, domain);
    device->flags |= kDdAlwaysScan;
    return device;
  }
  void RunPhase() {
    ScanPhase phase(*engine_, DefaultScanPhaseHooks(), Options());
    ASSERT_EQ(phase.ScanDevices(0), 1);
  }
};

TEST_F(DiscoveryScanPhaseTest, EachPhaseAppendsANetworkReportRowWhenTrendsAreCollected) {
  AnsweringDevice(300, "127.0.1.45", -1);
  const std::string file = Script() + "net.ys3";
  for (const bool trend : {false, true}) {
    SCOPED_TRACE(trend);
    if (trend) {
      Model().store.engineOptions |= kEngineOptionTrendInformation;
    } else {
      Model().store.engineOptions &= ~kEngineOptionTrendInformation;
    }
    RunPhase();
    RunPhase();
    if (!trend) {
      EXPECT_FALSE(std::filesystem::exists(file));
      continue;
    }
    GraphList graphs;
    GraphFileInfo info;
    ASSERT_GE(ReadGraphFile(file, graphs, &info), 0);
    EXPECT_EQ(info.header.title, "Network report");
    EXPECT_EQ(info.header.columns, 8);
    EXPECT_EQ(info.rows, 2u);
    ASSERT_EQ(graphs.size(), 7u);
    EXPECT_EQ(graphs[2]->Points().back().y, 1);  // "Devices": the answering device
  }
}

TEST_F(DiscoveryScanPhaseTest, OnlyASyncThatReachedTheDirectoryTouchesTheMembers) {
  Model().AddLogin(DirectoryLogin());
  DomainWorkGroup* domain = Model().AppendDomain(std::make_unique<DomainWorkGroup>(ExampleDomain()));
  domain->flags |= kDwgDirectoryEnabled;
  AnsweringDevice(300, "127.0.1.46", kDomainId);  // the domain has a member online
  DynamicData* ghost = AddDevice(301, "ghost", 0, kDomainId);
  ASSERT_NE(ghost, nullptr);

  const struct {
    const char* what;
    std::function<std::string()> uri;
    bool touched;
  } cases[] = {
      {"nothing listens", [] { return "ldap://127.0.0.1:" + std::to_string(test::UnusedLoopbackTcpPort()); }, false},
      {"the directory answers", [] { return Directory::Server()->Uri(); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(LogPath());
    Directory::PointAt(c.uri());
    MakeGhost(*ghost);
    ghost->flags &= ~kDdUserInDirectory;
    domain->lastSync = TimeTag();
    RunPhase();
    const std::string log = Log();
    EXPECT_THAT(log, HasSubstr("example: Directory sync completed"));
    // Obsolete marking stamps every member of the domain as a directory
    // member; after a failed sync it must not have run.
    EXPECT_EQ((ghost->flags & kDdUserInDirectory) != 0, c.touched);
    EXPECT_EQ(log.find("Error: Directory sync error (") != std::string::npos, !c.touched);
  }
}

}  // namespace
}  // namespace qv
