// qvdiag's commands of the network tools, the ping and port-scan window and
// the browsers: the wake-up datagram, sends to a UDP receiver on loopback
// (port 0 failing with its reason), a scan of an open and a closed port, a
// ping of 127.0.0.1, a WQL browse of recorded machines (columns united, an
// access error, no password anywhere) and an SNMP walk of snmpd.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/mount/mount_fixture.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/run_command.h"
#include "tests/support/snmpd_server.h"
#include "tests/support/temp_home.h"
#include "tests/support/wmi_fixtures.h"

namespace qv {
namespace {

using test::Qvdiag;

TEST(QvdiagNetTools, WakePacketShape) {
  const auto r = Qvdiag({"wol-packet", "00-11-22-33-44-55"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "len=256 head=FFFFFFFFFFFF001122334455 repeats=16 zeros=154\n");
  EXPECT_EQ(Qvdiag({"wol-packet", "00-11"}).exitCode, 2);
}

TEST(QvdiagNetTools, WakeSendsReachAReceiverAndPortZeroFailsWithItsReason) {
  const int receiver = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ::getsockname(receiver, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string to = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  const auto r = Qvdiag({"wol", "00-11-22-33-44-55,AA-BB-CC-DD-EE-FF", "--to", to, "--repeat", "3"});
  ::close(receiver);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.rfind("target=00-11-22-33-44-55 sends=3 bytes=768\ntarget=AA-BB-CC-DD-EE-FF sends=3 bytes=768\n", 0),
            0u)
      << r.out;
  const auto zero = Qvdiag({"wol", "00-11-22-33-44-55", "--to", "127.0.0.1:0"});
  EXPECT_EQ(zero.exitCode, 1);
  // Port 0 is refused with its range before anything is sent.
  EXPECT_NE(zero.out.find("report=Enter a value between 1 and 65535"), std::string::npos) << zero.out;
  EXPECT_EQ(zero.out.find("target="), std::string::npos) << zero.out;
}

TEST(QvdiagNetTools, PortScanAndPing) {
  test::LoopbackListener open;
  ASSERT_TRUE(open.Start([](int) {}));
  const int closed = test::UnusedLoopbackTcpPort();
  const auto scan = Qvdiag({"ping-scan", "--targets", "127.0.0.1", "--ports",
                            std::to_string(open.Port()) + "," + std::to_string(closed)});
  EXPECT_EQ(scan.exitCode, 0) << scan.err;
  EXPECT_EQ(scan.out.rfind("row depth=0 icon=8 value=0x0 texts=127.0.0.1\nrow depth=1 icon=8 value=0x", 0), 0u)
      << scan.out;
  EXPECT_NE(scan.out.find("|Success|"), std::string::npos);
  EXPECT_NE(scan.out.find("|Failure|"), std::string::npos);
  EXPECT_NE(scan.out.find("\nstatus=Complete\n"), std::string::npos);
  const auto ping = Qvdiag({"ping-scan", "--targets", "127.0.0.1", "--ping", "--timeout", "1000"});
  EXPECT_EQ(ping.exitCode, 0) << ping.err;
  EXPECT_NE(ping.out.find("row depth=1 icon=8 value=0x0 texts=127.0.0.1|"), std::string::npos) << ping.out;
  EXPECT_NE(ping.out.find("|IPv4|"), std::string::npos);
  EXPECT_EQ(Qvdiag({"ping-scan", "--targets", "a", "--ping", "--ports", "1"}).exitCode, 2);
}

TEST(QvdiagNetTools, WmiBrowseOfRecordedMachines) {
  test::TempHome home;
  test::CopyRecordedMachines(home.Path() / "machines");
  const auto password = home.Path() / "password";
  std::ofstream(password) << "Recorded-2\n";
  const auto r = Qvdiag({"wmi-browse", "--recorded", (home.Path() / "machines").string(), "--targets", "pc1,pc2",
                         "--query", "SELECT Name FROM Win32_OperatingSystem", "--user", "PC2\\auditor",
                         "--password-file", password.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.rfind("columns=Computer|Name\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("(Login as 'PC2\\auditor')"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("summary=Query done. 2 computer(s) responded with 2 item(s). "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("log=Query: SELECT Name FROM Win32_OperatingSystem"), std::string::npos);
  EXPECT_EQ(r.out.find("Recorded-2"), std::string::npos);
  // A malformed query reads as what it is, with its code.
  const auto bad = Qvdiag({"wmi-browse", "--recorded", (home.Path() / "machines").string(), "--targets", "pc1",
                           "--query", "SELECT * FROM"});
  EXPECT_NE(bad.out.find("texts=Error: Invalid query (#-2147217385)\n"), std::string::npos) << bad.out;
}

TEST(QvdiagNetTools, SnmpBrowseOfTheAgent) {
  test::SnmpdServer::Options options;
  options.community = "k";
  test::SnmpdServer agent(options);
  std::string error;
  ASSERT_TRUE(agent.Start(&error)) << error;
  const auto r = Qvdiag({"snmp-browse", "--targets", agent.Agent() + ",127.0.0.1:1", "--community", "k", "--oid",
                         ".1.3.6.1.2.1.1"});
  EXPECT_EQ(r.out.rfind("row depth=0 icon=8 value=0x0 texts=", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("texts=|.1.3.6.1.2.1.1.1.0|"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("texts=Nothing found: Timeout\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" computer(s) responded with "), std::string::npos);
  EXPECT_NE(r.out.find("1 computer(s) failed to return data"), std::string::npos);

  // With a database, the device's own SNMP login lends its community (the
  // typed one is refused) and is named by its description, never by the
  // community.
  test::TempHome home;
  const std::string db = (home.Path() / "browse.ydb").string();
  test::DatabaseBuilder builder;
  builder.AddDeviceWithLogin(7, agent.Agent(), 601, "k", "Lab agents");
  builder.settings.highestRecordId = 7;
  ASSERT_EQ(builder.Write(db), 1);
  const auto secured = Qvdiag({"snmp-browse", "--db", db, "--targets", agent.Agent(), "--community", "public",
                               "--oid", ".1.3.6.1.2.1.1.6.0"});
  EXPECT_EQ(secured.exitCode, 0) << secured.err;
  EXPECT_EQ(secured.out.rfind("row depth=0 icon=8 value=0x0 texts=" + agent.Agent() + " (Login as 'Lab agents')\n"
                              "row depth=1 icon=0 value=0x0 texts=|.1.3.6.1.2.1.1.6.0|.1.3.6.1.2.1.1.6.0|Loopback rack 7\n",
                              0),
            0u)
      << secured.out;
}

}  // namespace
}  // namespace qv
