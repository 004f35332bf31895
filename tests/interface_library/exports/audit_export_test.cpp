// InterfaceAudit through the real libpernsoll.so, bound as the engine binds
// it: the recorded machine pc1 against its expected dump, a host without a
// recorded folder ("nohost", unreachable), and this machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/base/fixed_text.h"
#include "common/connectors/interface_binder.h"
#include "common/connectors/interface_boundary.h"
#include "common/records/audit_records.h"
#include "common/records/audit_summary.h"
#include "tests/support/temp_home.h"
#include "tests/support/wmi_fixtures.h"

namespace qv::test {
namespace {

class AuditExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InterfaceLibraryLocation where;
    where.fileName = QV_PERNSOLL_PATH;
    handle_ = BindAuditInterface(&audit_, &clean_, where);
    ASSERT_NE(handle_, nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(clean_(&request_), 1);
    EXPECT_EQ(UnbindAuditInterface(handle_), 1);
  }

  TempHome home_;
  ScopedVariable recorded_{"QUORVANTIS_WMI_RECORDED", RecordedMachinesFixture().string()};
  ScopedVariable noRemote_{"QUORVANTIS_WMI_NO_REMOTE", "1"};
  LibraryHandle handle_ = nullptr;
  InterfaceAuditFn audit_ = nullptr;
  InterfaceCleanAuditFn clean_ = nullptr;
  WMI_AuditInterface request_{};
};

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(AuditExportTest, RecordedPc1MatchesItsExpectedDump) {
  request_.target = u"pc1";
  request_.computerName = u"pc1";
  request_.ipv4 = 0xC0A80114;  // 192.168.1.20, carried by the wired adapter
  for (int n = kAuditSwitchBase; n <= kAuditSwitchSoftware; ++n) request_.switches[n] = 1;
  ASSERT_EQ(audit_(&request_), 1);
  ASSERT_NE(request_.result, nullptr);
  std::vector<std::string> lines = {AuditSummaryLine(*request_.result)};
  for (const std::string& line : AuditListCounts(*request_.result)) lines.push_back(line);
  for (const std::string& line : AuditDumpLines(*request_.result)) lines.push_back(line);
  const std::filesystem::path expected = RecordedMachinesFixture().parent_path() / "audit" / "pc1_system.txt";
  const std::vector<std::string> wanted = ReadLines(expected);
  EXPECT_EQ(lines, wanted) << "expected in " << expected;
  if (lines != wanted && std::getenv("QV_WRITE_EXPECTED") != nullptr) {
    std::ofstream out(expected);
    for (const std::string& line : lines) out << line << "\n";
  }
}

TEST_F(AuditExportTest, NohostAnswersMinusOneWithItsNotesAndKeepsTheResult) {
  request_.target = u"nohost";
  request_.ipv4 = 0xC0A80114;
  request_.switches[kAuditSwitchBase] = 1;
  EXPECT_EQ(audit_(&request_), -1);
  ASSERT_NE(request_.result, nullptr);
  EXPECT_EQ(request_.result->progress, 1000);
  EXPECT_EQ(request_.result->ipv4, 0xC0A80114u);
  EXPECT_EQ(request_.session, nullptr);
  EXPECT_EQ(request_.collector, nullptr);
  const std::string text = Utf16ToUtf8(WideTextView(request_.resultText));
  EXPECT_NE(text.find("\\\\nohost\\root\\cimv2"), std::string::npos) << text;
  EXPECT_NE(text.find("Win32_OperatingSystem.\n Not connected!.\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Win32_Processor.\n Not connected!.\n"), std::string::npos) << text;
  EXPECT_EQ(clean_(&request_), 1);
  EXPECT_EQ(request_.result, nullptr);
  EXPECT_EQ(request_.resultText, nullptr);
}

TEST_F(AuditExportTest, AMachineThatAcceptsOneLoginOnly) {
  request_.target = u"pc2";
  request_.user = u"PC2\\auditor";
  request_.password = u"not-the-password";
  EXPECT_EQ(audit_(&request_), -1);
  ASSERT_NE(request_.result, nullptr);
  EXPECT_EQ(request_.result->computerName, nullptr);
  std::string text = Utf16ToUtf8(WideTextView(request_.resultText));
  EXPECT_EQ(text.find("not-the-password"), std::string::npos) << text;
  EXPECT_NE(text.find("Win32_OperatingSystem.\n Not connected!.\n"), std::string::npos) << text;
  ASSERT_EQ(clean_(&request_), 1);

  request_.password = u"Recorded-2";
  EXPECT_EQ(audit_(&request_), 1);
  ASSERT_NE(request_.result, nullptr);
  EXPECT_NE(request_.result->computerName, nullptr);
  text = Utf16ToUtf8(WideTextView(request_.resultText));
  EXPECT_EQ(text.find("Recorded-2"), std::string::npos) << "no password in the result text";
}

TEST_F(AuditExportTest, ALocalUserOfTheRecordedMachineIsLookedUp) {
  // pc1 with PC1\mbauer logged on: the query takes the local account, not
  // the domain account of the same name.
  TempFolder copy;
  CopyRecordedMachines(copy.Path());
  const std::filesystem::path system = copy.Path() / "pc1/root/cimv2/Win32_ComputerSystem.mof";
  std::stringstream text;
  text << std::ifstream(system).rdbuf();
  std::string mof = text.str();
  const std::string domainUser = R"(UserName = "CORP\\mbauer";)";
  const size_t at = mof.find(domainUser);
  ASSERT_NE(at, std::string::npos);
  mof.replace(at, domainUser.size(), R"(UserName = "PC1\\MBauer";)");
  std::ofstream(system, std::ios::trunc) << mof;
  ScopedVariable recorded("QUORVANTIS_WMI_RECORDED", copy.Path().string());
  request_.target = u"pc1";
  ASSERT_EQ(audit_(&request_), 1);
  const PK_WMI_Common& r = *request_.result;
  EXPECT_EQ(std::string(r.userName), "pc1\\mbauer");
  EXPECT_EQ(r.accountType, 512u);
  EXPECT_EQ(r.normalAccount, 1);
  EXPECT_EQ(Utf16ToUtf8(WideTextView(r.accountFullName)), "Maria Bauer");
  EXPECT_EQ(Utf16ToUtf8(WideTextView(r.accountDescription)), "Accounting") << "leading blanks dropped";
  EXPECT_EQ(r.passwordChangeable, 1);
  EXPECT_EQ(r.passwordExpires, 1);
  EXPECT_EQ(r.passwordRequired, 1);
}

TEST_F(AuditExportTest, ThisMachine) {
  request_.switches[kAuditSwitchBase] = 1;
  ASSERT_EQ(audit_(&request_), 1);
  const PK_WMI_Common& r = *request_.result;
  EXPECT_EQ(r.progress, 1000);
  EXPECT_GT(r.physicalMemoryMB, 0u);
  EXPECT_NE(r.computerName, nullptr);
  EXPECT_GT(r.logicalProcessorCount, 0u);
  EXPECT_EQ(r.osVersion, 0u) << "Linux never poses as a Windows release";
  EXPECT_EQ(r.memoryBlocks, nullptr) << "classes the local provider does not map stay empty";
  EXPECT_NE(r.processors, nullptr) << "one row per processor package";
  EXPECT_NE(r.logicalDisks, nullptr);
}

}  // namespace
}  // namespace qv::test
