// qvdiag's batch commands drive whole jobs through the engine's headless
// loop: ports on loopback, pings of both loopbacks, WQL and methods on
// recorded machines, SNMP against snmpd, and both login tests.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "tests/support/loopback_listener.h"
#include "tests/support/run_command.h"
#include "tests/support/silent_loopback_port.h"
#include "tests/support/snmpd_server.h"
#include "tests/support/temp_home.h"
#include "tests/support/wmi_fixtures.h"

namespace qv {
namespace {

using test::Qvdiag;

std::string Hex(uint32_t word) {
  char text[12];
  std::snprintf(text, sizeof text, "0x%08X", word);
  return text;
}

TEST(QvdiagBatch, AProbeJobMarksEachPortOfEachTarget) {
  test::LoopbackListener open;
  ASSERT_TRUE(open.Start([](int) {}));
  const auto port = static_cast<uint32_t>(open.Port());
  const auto closed = static_cast<uint32_t>(test::UnusedLoopbackTcpPort());
  const auto r = Qvdiag({"batch-probe", "--targets", "127.0.0.1,127.0.0.1", "--ports",
                         std::to_string(port) + "," + std::to_string(closed)});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string words = Hex(port << 16 | 1) + "," + Hex(closed << 16 | 3);
  EXPECT_EQ(r.out, "status=99\ntarget=127.0.0.1 words=" + words + "\ntarget=127.0.0.1 words=" + words + "\n");
}

TEST(QvdiagBatch, AProbeTakesItsTimeOutAndASilentPortEndsClosed) {
  test::SilentLoopbackPort silent;
  ASSERT_NE(silent.Port(), 0);
  const auto port = static_cast<uint32_t>(silent.Port());
  const auto r = Qvdiag({"batch-probe", "--targets", "127.0.0.1,127.0.0.1", "--ports", std::to_string(port),
                         "--timeout", "150"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string words = Hex(port << 16 | 3);
  EXPECT_EQ(r.out, "status=99\ntarget=127.0.0.1 words=" + words + "\ntarget=127.0.0.1 words=" + words + "\n");
}

TEST(QvdiagBatch, StatusShowsTheJobsStatusWindowAtItsLastRefresh) {
  test::LoopbackListener open;
  ASSERT_TRUE(open.Start([](int) {}));
  const std::string port = std::to_string(open.Port());
  const auto r = Qvdiag({"batch-probe", "--targets", "127.0.0.1,localhost,127.0.0.1", "--ports", port, "--status"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const size_t at = r.out.find("status-caption=");
  ASSERT_NE(at, std::string::npos) << r.out;
  // The window of the job's own number (no "Hide"), idle after the job:
  // every row counted and finished.
  EXPECT_EQ(r.out.substr(at),
            "status-caption=WMI Monitor (Thread 1) status-panels=3 : 3|Idle\n"
            "status-row=127.0.0.1|Finished\nstatus-row=localhost|Finished\nstatus-row=127.0.0.1|Finished\n");
  // Without --status the output has no status lines.
  EXPECT_EQ(Qvdiag({"batch-probe", "--targets", "127.0.0.1", "--ports", port}).out.find("status-"), std::string::npos);
}

TEST(QvdiagBatch, APingJobOfBothLoopbacks) {
  const auto r = Qvdiag({"batch-ping", "--targets", "127.0.0.1,::1", "--timeout", "1000", "--ttl", "64"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.rfind("status=99\ntarget=127.0.0.1 words=0x1", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("0002,0x0100007F,0xFFFFFFFF,0x00000000,0x00000000,0x00000000\ntarget=::1 words=0x1"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("0002,0x00000000,0x00000000,0x00000000,0x00000000,0x01000000\n"), std::string::npos) << r.out;
}

TEST(QvdiagBatch, UsageErrors) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"batch-probe", "--ports", "1"},
           {"batch-probe", "--targets", "a", "--ports", "0"},
           {"batch-probe", "--targets", ",", "--ports", "1"},
           {"batch-probe", "--targets", "a", "--ports", "1", "--timeout", "0"},
           {"batch-probe", "--targets", "a", "--ports", "1", "--timeout", "600001"},
           {"batch-ping", "--targets", "a", "--ttl", "300"},
           {"batch-wql", "--targets", "a", "--ns", "\\root\\cimv2"},
           {"batch-wql", "--targets", "a", "--ns", "x", "--query", "q", "--user", "u"},
           {"batch-method", "--targets", "a", "--ns", "x", "M", "C"},
           {"batch-snmp", "--targets", "a", "--community", "c"},
           {"login-test", "ftp", "host"},
       }) {
    EXPECT_EQ(Qvdiag(args).exitCode, 2) << args[0] << " " << args.back();
  }
}

class QvdiagBatchWmi : public ::testing::Test {
 protected:
  QvdiagBatchWmi() { test::CopyRecordedMachines(home_.Path() / "machines"); }
  std::string Machines() const { return (home_.Path() / "machines").string(); }
  std::string PasswordFile(const std::string& password) const {
    const auto path = home_.Path() / "password";
    std::ofstream(path) << password << "\n";
    return path.string();
  }
  test::TempHome home_;
};

TEST_F(QvdiagBatchWmi, AWqlJobPrintsEachTargetsRowsAndTheLog) {
  const auto r = Qvdiag({"batch-wql", "--recorded", Machines(), "--targets", "pc1,pc2", "--ns", "\\root\\cimv2",
                         "--query", "SELECT Name FROM Win32_OperatingSystem", "--user", "PC2\\auditor",
                         "--password-file", PasswordFile("Recorded-2")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.rfind("status=99\ntarget=pc1 state=1 text=Finished\nlogin=PC2\\auditor\nrow=instance of "
                        "Win32_OperatingSystem {%0A%09Name = ",
                        0),
            0u)
      << r.out;
  EXPECT_NE(r.out.find("\ntarget=pc2 state=1 text=Finished\nlogin=PC2\\auditor\nrow="), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nlog=Query: SELECT Name FROM Win32_OperatingSystem\nlog=Target: \\\\pc1\\root\\cimv2\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\nlog=----------------------------\n"), std::string::npos);
  EXPECT_EQ(r.out.find("Recorded-2"), std::string::npos);

  const auto refused = Qvdiag({"batch-wql", "--recorded", Machines(), "--targets", "pc2", "--ns", "\\root\\cimv2",
                               "--query", "SELECT * FROM Win32_OperatingSystem"});
  EXPECT_EQ(refused.exitCode, 0);
  EXPECT_NE(refused.out.find("target=pc2 state=-2147217405 text=Finished\n"), std::string::npos) << refused.out;
}

TEST_F(QvdiagBatchWmi, AMethodJobPrintsEachTargetsText) {
  const auto r = Qvdiag({"batch-method", "--recorded", Machines(), "--targets", "pc1,unknown-host", "--ns",
                         "\\root\\cimv2", "StartService", "Win32_Service", "Win32_Service.Name=\"Spooler\""});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // A call that never reached a method says why (the tests turn remote
  // hosts off).
  EXPECT_EQ(r.out.rfind("status=99\ntarget=pc1 state=99 text=Success\ntarget=unknown-host state=-10 "
                        "text=remote WMI hosts are turned off (QUORVANTIS_WMI_NO_REMOTE=1)",
                        0),
            0u)
      << r.out;
}

TEST_F(QvdiagBatchWmi, TheWmiLoginTest) {
  std::ofstream(home_.Path() / "machines/pc2/root/cimv2/Win32_Share.mof")
      << "instance of Win32_Share {\n\tName = \"C$\";\n};\n";
  auto r = Qvdiag({"login-test", "wmi", "pc2", "--recorded", Machines(), "--user", "PC2\\auditor", "--password-file",
                   PasswordFile("Recorded-2")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "result=1 message=instance of Win32_Share {%0A%09Name = \"C$\";%0A};\n");
  r = Qvdiag({"login-test", "wmi", "pc2", "--recorded", Machines(), "--user", "PC2\\auditor", "--password-file",
              PasswordFile("wrong")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "result=-2147217405 message=Unspecified error\n");
}

TEST(QvdiagBatchSnmp, GetWalkAndTheLoginTest) {
  test::SnmpdServer::Options options;
  options.community = "k";
  options.tableRows = 2;
  test::SnmpdServer agent(options);
  std::string error;
  ASSERT_TRUE(agent.Start(&error)) << error;

  auto r = Qvdiag({"batch-snmp", "--targets", agent.Agent(), "--community", "k", "--oid", ".1.3.6.1.2.1.1.1.0"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "status=99\ntarget=" + agent.Agent() +
                       " state=1 text=Finished\nrow=.1.3.6.1.2.1.1.1.0 = Quorvantis test agent (Octet)\n");

  r = Qvdiag({"batch-snmp", "--targets", agent.Agent(), "--community", "k", "--oid", test::SnmpdServer::kTableOid,
              "--walk"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("row=.1.3.6.1.4.1.99999.1.1.2.2 = row-2 (Octet)\n"), std::string::npos) << r.out;

  r = Qvdiag({"batch-snmp", "--targets", agent.Agent(), "--community", "nope", "--oid", ".1.3.6.1.2.1.1.1.0"});
  EXPECT_NE(r.out.find(" state=-1 text=Finished\nlog=" + agent.Agent() + ". Fail ["), std::string::npos) << r.out;

  // A community of one character is tested as typed.
  r = Qvdiag({"login-test", "snmp", agent.Agent(), "--community", "k"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "result=1 message=\n");
}

}  // namespace
}  // namespace qv
