// Whole scans against real parts: this machine through the local provider,
// the recorded machine "pc1" through the interface library, the tests'
// snmpd, and the user hives of an old recorded machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "common/records/audit_records.h"
#include "engine/worker/computer_finder.h"
#include "engine/worker/logged_on_user_search.h"
#include "platform/machine_name.h"
#include "tests/engine/worker/worker_fixture.h"
#include "tests/support/snmpd_server.h"
#include "tests/support/temp_home.h"
#include "tests/support/wmi_fixtures.h"

namespace qv::test {
namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool Asked(const WorkerModel& model, const std::string& line) {
  return std::find(model.asked.begin(), model.asked.end(), line) != model.asked.end();
}

class WorkerAuditTest : public WorkerTest {
 protected:
  void SetUp() override {
    WorkerTest::SetUp();
    environment.icmp = nullptr;  // real ICMP echo on loopback
    environment.library = PernsollLibrary();
  }
};

TEST_F(WorkerAuditTest, ThisMachineIsAuditedForRealAndReaches99) {
  const std::string name = LocalMachineName();
  resolver.Add(name, {"127.0.0.1"});
  MakeNode(1, name);
  ASSERT_TRUE(Run()) << worker->WorkerLog();
  EXPECT_TRUE(node->IsOnline());
  EXPECT_EQ(node->IPv4(), 0x7F000001u);
  EXPECT_TRUE(node->HasFlag(kNodeAuditDone)) << worker->WorkerLog();
  EXPECT_TRUE(node->HasFlag(kNodeServerInfoRead)) << "this machine's own server information";
  EXPECT_TRUE(worker->AuditSent());
  // A Unix server (0x800 of 0x803) takes the domain's server audit code.
  const std::string code = std::to_string(DomainWorkGroup().serverAuditSelection);
  EXPECT_TRUE(Contains(worker->WorkerLog(), "Audit code: " + code + ". "))
      << worker->WorkerLog();
  EXPECT_TRUE(Contains(worker->WorkerLog(), "Default security. "));
  const DynamicData image = settings->Device();
  EXPECT_GT(image.plus.identity.memoryMb, 0u);
  EXPECT_EQ(image.basic.auditError, 0);
  EXPECT_EQ(settings->LogText(), worker->WorkerLog());
}

TEST_F(WorkerAuditTest, TheRecordedPc1IsAuditedByItsNameAtItsPingedAddress) {
  ScopedVariable recorded("QUORVANTIS_WMI_RECORDED", RecordedMachinesFixture().string());
  resolver.Add("pc1", {"127.0.0.5"});
  MakeNode(1, "pc1");
  ASSERT_TRUE(Run()) << worker->WorkerLog();
  EXPECT_EQ(node->IPv4(), 0x7F000005u);
  EXPECT_TRUE(node->HasFlag(kNodeAuditDone)) << worker->WorkerLog();
  EXPECT_TRUE(node->HasFlag(kNodeServerInfoFailed)) << "no server information for another machine";
  EXPECT_EQ(worker->DomainNameFound(), "corp.example");
  EXPECT_TRUE(Contains(worker->WorkerLog(), "User: corp\\mbauer. "));
  EXPECT_TRUE(Asked(model, "login 0 purpose 2 wmi"));
  EXPECT_TRUE(Asked(model, "user mbauer@-2")) << "corp is not known: the local users";
  EXPECT_EQ(worker->UserName(), "corp\\mbauer") << "not found: left for the worker management";
  const DynamicData image = settings->Device();
  ASSERT_NE(worker->AuditRecord(), nullptr);
  const PK_WMI_Common* result = worker->AuditRecord()->record.result;
  ASSERT_NE(result, nullptr) << "the result waits for the worker management";
  EXPECT_GT(result->physicalMemoryMB, 16000u);
  EXPECT_EQ(image.plus.identity.memoryMb, result->physicalMemoryMB);
  EXPECT_EQ(image.memoryInUseMb, result->physicalMemoryMB - result->freePhysicalMemoryMB);
  EXPECT_EQ(image.plus.identity.OsMajorVersion(), 10);
}

TEST_F(WorkerAuditTest, SnmpAsksTheAgentWithTheStoredCommunityAndKeepsItOutOfTheLog) {
  SnmpdServer::Options options;
  options.community = "qv-secret-community";
  options.sysName = "sw-test";
  options.workgroup = "LABNET";
  SnmpdServer agent(options);
  std::string error;
  ASSERT_TRUE(agent.Start(&error)) << error;
  environment.snmpPort = agent.Port();
  environment.library = MissingLibrary();
  DynamicData record = Record(90, 10, "sw1");
  record.snmpLoginId = 9;
  MakeNode(10, "sw1", &record);
  resolver.Add("sw1", {"127.0.0.1"});
  model.loginUsers[9] = u"qv-secret-community";
  model.domains[6] = DomainWorkGroup("labnet", 6, nullptr);
  ASSERT_TRUE(Run()) << worker->WorkerLog();
  EXPECT_TRUE(node->HasFlag(kNodeSnmpAnswered)) << worker->WorkerLog();
  EXPECT_FALSE(node->HasFlag(kNodeSnmpFailed));
  EXPECT_TRUE(Asked(model, "login 9 purpose 0 snmp"));
  const std::string log = worker->WorkerLog();
  EXPECT_TRUE(Contains(log, "SNMP {127.0.0.1}"));
  EXPECT_TRUE(Contains(log, "SNMP Description: Quorvantis test agent. "));
  EXPECT_TRUE(Contains(log, "SNMP Name: sw-test. "));
  EXPECT_TRUE(Contains(log, "SNMP Domain: LABNET. "));
  EXPECT_FALSE(Contains(log, "qv-secret-community"));
  EXPECT_FALSE(Contains(settings->LogText(), "qv-secret-community"));
  EXPECT_EQ(worker->SystemLocation(), "Loopback rack 7");
  EXPECT_EQ(settings->Domain().id, 6);
  for (int level : {39, 40, 42, 44, 46, 48, 49, 50, 52, 54, 59}) EXPECT_TRUE(Passed(level)) << level;
}

TEST_F(WorkerAuditTest, AnAgentThatDoesNotAnswerLeavesTheSnmpFailureMark) {
  environment.snmpPort = FreeUdpPort();
  environment.library = MissingLibrary();
  DynamicData record = Record(91, 10, "sw2");
  MakeNode(10, "sw2", &record);
  resolver.Add("sw2", {"127.0.0.1"});
  ASSERT_TRUE(Run());
  EXPECT_TRUE(node->HasFlag(kNodeSnmpFailed));
  EXPECT_FALSE(node->HasFlag(kNodeSnmpAnswered));
  EXPECT_TRUE(worker->SystemName().empty());
}

// --- Logged-on users of an old machine.

// A recorded Windows 2000 machine "w2k" in `folder` whose HKEY_USERS holds
// `keys`; sessions: SID -> EnumKey answer for "<SID>\Volatile Environment".
void WriteOldMachine(const std::filesystem::path& folder, const std::vector<std::string>& keys,
                     const std::map<std::string, int>& sessions,
                     const std::vector<std::pair<std::string, std::string>>& accounts) {
  const auto root = folder / "w2k" / "root";
  std::filesystem::create_directories(root / "cimv2");
  std::filesystem::create_directories(root / "default");
  std::ofstream answers(root / "default" / "method-answers.mof");
  for (const auto& [sid, answer] : sessions) {
    answers << "instance of __MethodCall {\n\t__CLASS = \"StdRegProv\";\n\t__METHOD = \"EnumKey\";\n"
            << "\thDefKey = 2147483651;\n\tsSubKeyName = \"" << sid << "\\\\Volatile Environment\";\n};\n"
            << "instance of __PARAMETERS {\n\tReturnValue = " << answer << ";\n};\n";
  }
  answers << "instance of __MethodCall {\n\t__CLASS = \"StdRegProv\";\n\t__METHOD = \"EnumKey\";\n"
          << "\thDefKey = 2147483651;\n\tsSubKeyName = \"\";\n};\n"
          << "instance of __PARAMETERS {\n\tReturnValue = 0;\n\tsNames = {";
  for (size_t i = 0; i < keys.size(); ++i) answers << (i ? ", " : "") << "\"" << keys[i] << "\"";
  answers << "};\n};\n";
  answers << "instance of __MethodCall {\n\t__CLASS = \"StdRegProv\";\n\t__METHOD = \"EnumKey\";\n};\n"
          << "instance of __PARAMETERS {\n\tReturnValue = 2;\n};\n";
  std::ofstream accountFile(root / "cimv2" / "Win32_Account.mof");
  for (const auto& [sid, qualified] : accounts) {
    const size_t slash = qualified.find('\\');
    accountFile << "instance of Win32_Account {\n\tDomain = \"" << qualified.substr(0, slash) << "\";\n\tName = \""
                << qualified.substr(slash + 1) << "\";\n\tSID = \"" << sid << "\";\n};\n";
  }
}

class LoggedOnUserTest : public ::testing::Test {
 protected:
  void Machine(const std::vector<std::string>& keys, const std::map<std::string, int>& sessions,
               const std::vector<std::pair<std::string, std::string>>& accounts) {
    WriteOldMachine(folder.Path(), keys, sessions, accounts);
  }

  int Find(std::string& account, std::string& domain) {
    ScopedVariable recorded("QUORVANTIS_WMI_RECORDED", folder.Path().string());
    LoggedOnUserSearch search(PernsollLibrary(), "w2k", 0x5000);
    return search.Find(account, domain);
  }

  TempFolder folder;
  const std::string alice = "S-1-5-21-1000-2000-3000-1105";
  const std::string bob = "S-1-5-21-1000-2000-3000-1106";
};

TEST_F(LoggedOnUserTest, DefaultSystemAndClassesKeysFindNobody) {
  Machine({".DEFAULT", "S-1-5-18", alice + "_Classes"}, {}, {{"S-1-5-18", "NT AUTHORITY\\SYSTEM"}});
  std::string account;
  std::string domain;
  EXPECT_EQ(Find(account, domain), -3);
  EXPECT_TRUE(account.empty());
}

TEST_F(LoggedOnUserTest, TheAccountWithASessionIsTaken) {
  Machine({".DEFAULT", alice, bob}, {{alice, 2}, {bob, 0}}, {{alice, "CORP\\alice"}, {bob, "W2K\\Bob"}});
  std::string account;
  std::string domain;
  EXPECT_EQ(Find(account, domain), 3);
  EXPECT_EQ(account, "Bob");
  EXPECT_EQ(domain, "W2K");
}

TEST_F(LoggedOnUserTest, ADeniedSessionKeyStillGivesTheUser) {
  Machine({alice}, {{alice, 5}}, {{alice, "CORP\\alice"}});
  std::string account;
  std::string domain;
  EXPECT_EQ(Find(account, domain), -5);
  EXPECT_EQ(account, "alice");
}

TEST_F(LoggedOnUserTest, AnUnreachableMachineAnswersANegativeCode) {
  ScopedVariable recorded("QUORVANTIS_WMI_RECORDED", folder.Path().string());
  LoggedOnUserSearch search(PernsollLibrary(), "nowhere", 0x5000);
  std::string account;
  std::string domain;
  EXPECT_LT(search.Find(account, domain), 0);
  EXPECT_TRUE(account.empty());
}

TEST_F(WorkerAuditTest, AnOldSystemsLocalUserIsFoundInItsHivesInLowerCase) {
  TempFolder folder;
  const std::string bob = "S-1-5-21-1000-2000-3000-1106";
  WriteOldMachine(folder.Path(), {".DEFAULT", bob}, {{bob, 0}}, {{bob, "W2K\\Bob"}});
  ScopedVariable recorded("QUORVANTIS_WMI_RECORDED", folder.Path().string());
  MakeNode(1, "w2k");
  node->SetPingWord(0x1001);
  MakeWorker();
  auto audit = std::make_shared<WorkerAuditRecord>();
  audit->record.result = new PK_WMI_Common();
  audit->record.result->osVersion = 0x05000400;  // 5.0 SP4
  worker->SetAuditRecordForTest(audit);
  int found = 0;
  RunStep([&] { found = worker->FindLoggedOnUser(); });
  EXPECT_EQ(found, 1);
  EXPECT_EQ(worker->UserName(), "w2k\\bob");
  EXPECT_EQ(worker->WorkerLog(), "Fix Bug #45. Search registry for user. User found in registry (w2k\\bob). ");
  delete audit->record.result;
  audit->record.result = nullptr;
}

TEST_F(WorkerAuditTest, AWorkerEndedBelow99LeavesItsAuditToItsOtherOwners) {
  ScopedVariable recorded("QUORVANTIS_WMI_RECORDED", RecordedMachinesFixture().string());
  resolver.Add("pc1", {"127.0.0.5"});
  MakeNode(1, "pc1");
  hook = [this](int level) {
    if (level == 27) worker->SetStop(1);
  };
  EXPECT_FALSE(Run());
  ASSERT_TRUE(worker->WaitUntilEnded(std::chrono::seconds(30)));
  EXPECT_EQ(Levels().back(), 90);
  std::shared_ptr<WorkerAuditRecord> kept = worker->AuditRecord();
  ASSERT_NE(kept, nullptr);
  worker.reset();
  EXPECT_NE(kept->record.result, nullptr) << "not handed back by a worker below 99";
  EXPECT_EQ(kept->Clean(), 1) << "its last owner hands it back";
  EXPECT_EQ(kept->record.result, nullptr);
}

TEST_F(WorkerAuditTest, ANewerSystemIsNotSearched) {
  MakeNode(1, "xp1");
  MakeWorker();
  auto audit = std::make_shared<WorkerAuditRecord>();
  audit->record.result = new PK_WMI_Common();
  audit->record.result->osVersion = 0x05010200;
  worker->SetAuditRecordForTest(audit);
  int found = 9;
  RunStep([&] { found = worker->FindLoggedOnUser(); });
  EXPECT_EQ(found, 0);
  EXPECT_EQ(worker->WorkerLog(), "Fix Bug #45. OS not affected. ");
  delete audit->record.result;
  audit->record.result = nullptr;
}

}  // namespace
}  // namespace qv::test
