// qvdiag reaches WS-Management hosts: winrm-identify, and wmi-query and
// wmi-method through the interface library, against the loopback stand-in
// named "winpc" by its "\Interface\WinRM" values.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/registry.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"
#include "tests/support/winrm_test_server.h"
#include "tests/support/wmi_fixtures.h"

namespace qv {
namespace {

constexpr const char* kWinrmKey = "\\Software\\KX Software\\Quorvantis Pro\\Interface\\WinRM\\winpc";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class QvdiagWinrm : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start({}));
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(kWinrmKey, true));
    ASSERT_TRUE(registry.WriteString("Address", "127.0.0.1").Ok());
    ASSERT_TRUE(registry.WriteString("Transport", "http").Ok());
    ASSERT_TRUE(registry.WriteInteger("Port", server_.Port()).Ok());
    passwordFile_ = (folder_.Path() / "pw").string();
    std::ofstream(passwordFile_) << "Tr1cky&Secret\n";
  }

  test::TempHome home_;
  test::TempFolder folder_;
  test::WinrmTestServer server_;
  std::string passwordFile_;
};

TEST_F(QvdiagWinrm, IdentifyAsksWithoutALogin) {
  auto r = test::Qvdiag({"winrm-identify", "winpc"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, "result=0 hr=0x00000000\nvendor=Microsoft Corporation\nversion=OS: 0.0.0 SP: 0.0 Stack: 3.0\n"))
      << r.out;
  r = test::Qvdiag({"winrm-identify", "127.0.0.1", "--port", std::to_string(server_.Port())});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  r = test::Qvdiag({"winrm-identify", "127.0.0.1", "--port", std::to_string(test::UnusedLoopbackTcpPort())});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Contains(r.out, "result=-2147023174 hr=0x800706BA")) << r.out;
  EXPECT_EQ(test::Qvdiag({"winrm-identify"}).exitCode, 2);
  EXPECT_EQ(test::Qvdiag({"winrm-identify", "winpc", "--port", "70000"}).exitCode, 2);
}

TEST_F(QvdiagWinrm, QueriesAndMethodsReachTheHostThroughTheLibrary) {
  auto r = test::Qvdiag({"wmi-query", "--ns", "\\\\winpc\\root\\cimv2", "--user", "auditor", "--password-file",
                         passwordFile_, "SELECT * FROM Win32_Service"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, "result=5 hr=0x00000005 count=5")) << r.out;
  EXPECT_TRUE(Contains(r.out, "\nName=Spooler\n")) << r.out;

  r = test::Qvdiag({"wmi-query", "--ns", "\\\\winpc\\root\\cimv2", "--user", "auditor", "--password-file",
                    passwordFile_, "--class", "Win32_OperatingSystem"});
  EXPECT_TRUE(Contains(r.out, "\nLastBootUpTime=20240311081502.500000+060\n")) << r.out;

  r = test::Qvdiag({"wmi-query", "--ns", "\\\\winpc\\root\\cimv2", "--user", "auditor", "--password-file",
                    passwordFile_, "SELECT * FROM Win32_Nothing"});
  EXPECT_TRUE(Contains(r.out, "result=-2147217392 hr=0x80041010 count=0")) << r.out;

  const std::string wrong = (folder_.Path() / "wrong").string();
  std::ofstream(wrong) << "guess\n";
  r = test::Qvdiag({"wmi-query", "--ns", "\\\\winpc\\root\\cimv2", "--user", "auditor", "--password-file", wrong,
                    "Win32_Service"});
  EXPECT_TRUE(Contains(r.out, "count=0")) << r.out;
  EXPECT_FALSE(Contains(r.out + r.err, "guess"));

  r = test::Qvdiag({"wmi-method", "--ns", "\\\\winpc\\root\\cimv2", "--user", "auditor", "--password-file",
                    passwordFile_, "--op", "20", "StopService", "Win32_Service", "Win32_Service.Name=\"Spooler\""});
  EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_TRUE(Contains(r.out, "result=1 hr=0x00000000 returnValue=0")) << r.out;

  // Operation 15 creates a service through Win32_BaseService.Create.
  r = test::Qvdiag({"wmi-method", "--ns", "\\\\winpc\\root\\cimv2", "--user", "auditor", "--password-file",
                    passwordFile_, "--op", "15", "C:\\qv\\agent.exe", "QvAgent", "Qv Agent", "3"});
  EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_TRUE(Contains(r.out, "result=1 hr=0x00000000 returnValue=0")) << r.out;
  const std::string create = server_.Requests().back().body;
  EXPECT_TRUE(Contains(create, "<p:Name>QvAgent</p:Name><p:DisplayName>Qv Agent</p:DisplayName>")) << create;
  EXPECT_TRUE(Contains(create, "<p:StartMode>Automatic</p:StartMode>")) << create;
  EXPECT_TRUE(server_.Problems().empty());
}

// The stand-in answers from the recorded machine pc1, so an audit of "winpc"
// over WS-Management must find everything an audit of pc1's files finds:
// every field and node of the dump alike, typed values and CIM dates
// included.
TEST_F(QvdiagWinrm, AnAuditOverWinrmFindsWhatTheRecordedMachineHolds) {
  const std::string recorded = test::RecordedMachinesFixture().string();
  auto direct = test::Qvdiag({"audit", "--recorded", recorded, "--target", "pc1", "--switches", "all"});
  ASSERT_EQ(direct.exitCode, 0) << direct.err;
  auto remote = test::Qvdiag({"audit", "--target", "winpc", "--user", "auditor", "--password-file", passwordFile_,
                              "--switches", "all"});
  ASSERT_EQ(remote.exitCode, 0) << remote.err;
  EXPECT_TRUE(Contains(remote.out, "result=1 progress=1000 ")) << remote.out;
  // The browser probe's registry answers of the stand-in (root\default's
  // envelope files) are not pc1's method answers.
  const auto withoutBrowser = [](const std::string& out) {
    std::string kept;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with("common.browserVersion")) kept += line + "\n";
    }
    return kept;
  };
  EXPECT_EQ(withoutBrowser(remote.out), withoutBrowser(direct.out));
  EXPECT_TRUE(server_.Problems().empty());
  EXPECT_FALSE(Contains(remote.out + remote.err, "Tr1cky")) << "the password never shows";
}

}  // namespace
}  // namespace qv
