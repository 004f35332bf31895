#include <gtest/gtest.h>

#include <fstream>

#include "platform/machine_name.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/run_command.h"
#include "tests/support/snmpd_server.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::Qvdiag;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(QvdiagScanDevice, ThisMachineIsAuditedAndItsClosedPortRaisesOneEvent) {
  const int closed = test::UnusedLoopbackTcpPort();
  test::LoopbackListener open;
  ASSERT_TRUE(open.Start([](int) {}));
  const auto r = Qvdiag({"scan-device", SystemHostName(), "--port-monitor",
                         std::to_string(open.Port()) + "," + std::to_string(closed)});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.out.rfind("runlevel=99 ", 0), 0u) << r.out;
  EXPECT_TRUE(Has(r.out, " online=1 ")) << r.out;
  const size_t flags = r.out.find(" flags=0x");
  ASSERT_NE(flags, std::string::npos);
  const unsigned long word = std::stoul(r.out.substr(flags + 9, 8), nullptr, 16);
  EXPECT_NE(word & (1u << 6), 0u) << "the audit returned: " << r.out;
  EXPECT_TRUE(Has(r.out, " monitorsRun=1 events=1\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "event kind=2 monitor=1 flags=0x00000000 values=" + std::to_string(closed) + " text=\"\"\n"))
      << r.out;
  EXPECT_TRUE(Has(r.out, "log=\"Respons. ")) << r.out;
}

TEST(QvdiagScanDevice, TheCommunityComesFromItsFileAndIsNeverPrinted) {
  test::SnmpdServer::Options options;
  options.community = "qvdiag-secret";
  options.sysName = "agent-x";
  test::SnmpdServer agent(options);
  std::string error;
  ASSERT_TRUE(agent.Start(&error)) << error;
  test::TempFolder folder;
  const auto file = folder.Path() / "community";
  std::ofstream(file) << "qvdiag-secret\n";
  const auto r = Qvdiag({"scan-device", "127.0.0.1", "--type", "10", "--community-file", file.string(),
                         "--snmp-port", std::to_string(agent.Port()), "--snmp-monitor", ".1.3.6.1.2.1.1.5"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, " monitorsRun=1 ")) << r.out;
  EXPECT_TRUE(Has(r.out, "Monitor: [SNMP]. Execute. ")) << r.out;
  EXPECT_FALSE(Has(r.out + r.err, "qvdiag-secret"));
}

// A monitor on sysLocation.0 reads that instance: its value passes or fails
// the expected text, and without one the single value raises nothing.
TEST(QvdiagScanDevice, AnSnmpMonitorOnAnInstanceJudgesItsValue) {
  test::SnmpdServer agent;
  std::string error;
  ASSERT_TRUE(agent.Start(&error)) << error;
  const struct {
    std::vector<std::string> expect;
    const char* events;
  } cases[] = {{{}, " events=0\n"},
               {{"--snmp-expect", "Loopback rack 7"}, " events=0\n"},
               {{"--snmp-expect", "Another rack"}, " events=1\n"}};
  for (const auto& c : cases) {
    std::vector<std::string> args = {"scan-device",   "127.0.0.1", "--type", "10", "--snmp-port",
                                     std::to_string(agent.Port()), "--snmp-monitor", ".1.3.6.1.2.1.1.6.0"};
    args.insert(args.end(), c.expect.begin(), c.expect.end());
    const auto r = Qvdiag(args);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, std::string(" monitorsRun=1") + c.events)) << r.out;
  }
}

TEST(QvdiagScanDevice, Usage) {
  EXPECT_EQ(Qvdiag({"scan-device"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"scan-device", "h", "--user", "u"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"scan-device", "h", "--port-monitor", "0"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"scan-device", "h", "--wmi-monitor", "cimv2"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"scan-device", "h", "--audit-code", "zz"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"scan-device", "h", "--snmp-expect", "x"}).exitCode, 2);
}

}  // namespace
}  // namespace qv
