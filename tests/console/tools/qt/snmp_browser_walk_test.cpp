// The SNMP browser over the real snmpd the tests start on loopback, its job
// run by the console's batch engine: a walk of the system group lists the
// values in the order the agent sent them; an OID of an instance shows its
// value, in the browser and in a monitor test; a device login the agent
// refuses is named with the reason.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include <string>
#include <vector>

#include "common/presentation/query_evaluation.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "console/editors/monitor_test_request.h"
#include "console/framework/qt/batch_window.h"
#include "console/tools/qt/query_browser_window.h"
#include "tests/console/tools/qt/tool_window_fixture.h"
#include "tests/support/snmpd_server.h"

namespace qv {
namespace {

// A value row of the browser's list: its depth and OID.
struct WalkedRow {
  int depth = 0;
  std::string oid;
};

// The value rows of the browser's list, in list order.
std::vector<WalkedRow> WalkedRowsOf(TSNMPBrowser& browser) {
  std::vector<WalkedRow> rows;
  for (const std::string& line : browser.Results().RowLines()) {
    const size_t texts = line.find(" texts=|");
    if (texts == std::string::npos) continue;
    const std::string oid = line.substr(texts + 8, line.find('|', texts + 8) - (texts + 8));
    rows.push_back({line[std::string("row depth=").size()] - '0', oid});
  }
  return rows;
}

// The OID's numbers, for the agent's (numeric) order.
std::vector<unsigned long> OidNumbers(const std::string& oid) {
  std::vector<unsigned long> numbers;
  size_t at = 0;
  while (at < oid.size()) {
    if (oid[at] == '.') ++at;
    const size_t end = oid.find('.', at);
    numbers.push_back(std::stoul(oid.substr(at, end - at)));
    at = end == std::string::npos ? oid.size() : end;
  }
  return numbers;
}

class SnmpBrowserWalkTest : public test::ToolWindowFixture {
 protected:
  void SetUp() override {
    if (!test::SnmpdServer::Available()) GTEST_SKIP() << "snmpd is not installed";
    std::string error;
    ASSERT_TRUE(agent.Start(&error)) << error;
  }
  void StartBrowsers() {
    StartCore();
    core->RegisterFactory(0, BatchWindow::Factory([this] { return settings->Model(); }));
    core->RegisterFactory(14, TSNMPBrowser::Factory(bundle, *settings));
  }
  // Polls the browser's job until it is done (a monitor test's window
  // closes itself then, and may be gone).
  bool WaitUntilDone(TSNMPBrowser* browser) {
    const QPointer<TSNMPBrowser> watched(browser);
    return QTest::qWaitFor(
        [&] {
          if (watched.isNull()) return true;
          Drain();
          if (watched.isNull()) return true;
          watched->Timer1Timer();
          return watched.isNull() || !watched->Running();
        },
        20000);
  }

  // Opens the browser from its order, walks `oid` on the agent with the
  // community "public" and waits for the end; null when it did not run.
  TSNMPBrowser* WalkOnTheAgent(const QString& oid) {
    MountDatabase();
    StartBrowsers();
    if (Order(14, 1) != 1) return nullptr;
    auto* browser = Open<TSNMPBrowser>(14);
    if (browser == nullptr) return nullptr;
    browser->QueryBox().setEditText(oid);
    browser->SecondBox().setEditText(QStringLiteral("public"));
    browser->SearchForPC().setEditText(QString::fromStdString(agent.Agent()));
    browser->RunButton().click();
    if (!browser->Running() || !WaitUntilDone(browser)) return nullptr;
    return browser;
  }

  test::SnmpdServer agent;
};

TEST_F(SnmpBrowserWalkTest, AWalkListsTheValuesInTheAgentsOrder) {
  TSNMPBrowser* browser = WalkOnTheAgent(QStringLiteral(".1.3.6.1.2.1.1"));
  ASSERT_NE(browser, nullptr);
  const std::vector<WalkedRow> rows = WalkedRowsOf(*browser);
  ASSERT_GE(rows.size(), 7u) << ::testing::PrintToString(browser->Results().RowLines());
  // sysDescr.0 first; every row of the scalars' group (index .0) follows
  // the one before it in the agent's order.
  EXPECT_EQ(rows.front().oid, ".1.3.6.1.2.1.1.1.0");
  for (size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].oid.size() < 2 || rows[i].oid.substr(rows[i].oid.size() - 2) != ".0") continue;
    if (rows[i - 1].oid.substr(rows[i - 1].oid.size() - 2) != ".0") continue;
    EXPECT_LT(OidNumbers(rows[i - 1].oid), OidNumbers(rows[i].oid)) << rows[i - 1].oid << " then " << rows[i].oid;
  }
  // The scalars come before the table rows the agent sent after them.
  bool tableSeen = false;
  for (const WalkedRow& row : rows) {
    const bool scalar = row.oid.size() > 2 && row.oid.substr(row.oid.size() - 2) == ".0";
    EXPECT_FALSE(scalar && tableSeen) << row.oid << " after a table row";
    tableSeen = tableSeen || !scalar;
  }
}

// The OID as a user types it: a full identifier without its leading dot,
// naming an instance (sysLocation.0). The browser reads that instance's
// value. A device whose own login lends a community the agent refuses (the
// default "Use device security") says which login it used and why it
// failed.
TEST_F(SnmpBrowserWalkTest, AnUndottedInstanceShowsItsValueAndARefusedDeviceLoginSaysWhichAndWhy) {
  builder.AddDeviceWithLogin(77, agent.AgentIPv6(), 601, "stale-community", "Old routers");
  MountDatabase();
  StartBrowsers();
  ASSERT_EQ(Order(14, 1), 1);
  auto* browser = Open<TSNMPBrowser>(14);
  ASSERT_NE(browser, nullptr);
  EXPECT_TRUE(browser->UseDeviceSecurity().isChecked());
  browser->QueryBox().setEditText(QStringLiteral("1.3.6.1.2.1.1.6.0"));
  EXPECT_EQ(browser->OIDText().text(), QStringLiteral(".1.3.6.1.2.1.1.6.0"));
  browser->SearchForPC().setEditText(QString::fromStdString(agent.Agent() + ";" + agent.AgentIPv6()));
  browser->RunButton().click();
  ASSERT_TRUE(browser->Running());
  ASSERT_TRUE(WaitUntilDone(browser));
  const std::vector<std::string> lines = browser->Results().RowLines();
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "row depth=0 icon=8 value=0x0 texts=" + agent.Agent(),
                       "row depth=1 icon=0 value=0x0 texts=|.1.3.6.1.2.1.1.6.0|.1.3.6.1.2.1.1.6.0|Loopback rack 7",
                       "row depth=0 icon=5 value=0x0 texts=" + agent.AgentIPv6() + " (Login as 'Old routers')",
                       "row depth=1 icon=24 value=0x0 texts=Nothing found: Timeout"}));
  for (int panel = 0; panel < 3; ++panel) {
    EXPECT_EQ(browser->StatusText(panel).find("stale-community"), std::string::npos);
  }
  EXPECT_EQ(browser->StatusText(2),
            "Query done. 1 computer(s) responded with 1 item(s). 1 computer(s) failed to return data");
}

// An OID the agent has nothing at or below: the agent answers, but the
// object does not exist. The browser says so, as the monitor's event does,
// rather than show an answer of no items.
TEST_F(SnmpBrowserWalkTest, AnOidThatNamesNothingSaysNoSuchObject) {
  TSNMPBrowser* browser = WalkOnTheAgent(QStringLiteral(".1.3.6.1.2.1.1.99.0"));
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->Results().RowLines(),
            (std::vector<std::string>{"row depth=0 icon=5 value=0x0 texts=" + agent.Agent(),
                                      "row depth=1 icon=24 value=0x0 texts=No such object (.1.3.6.1.2.1.1.99.0)"}));
  EXPECT_EQ(browser->StatusText(2), "Query done. 1 computer(s) failed to return data");
}

// A monitor test of an SNMP monitor on an instance reads it as the scan's
// check does, so its value is judged: the expected value raises no event,
// another one does.
TEST_F(SnmpBrowserWalkTest, AMonitorTestOfAnInstanceGivesItsValueToJudge) {
  MountDatabase();
  StartBrowsers();
  auto request = std::make_shared<MonitorTestRequest>();
  request->monitor.kind = kMonitorKindSnmp;
  std::snprintf(request->monitor.query.location, kMonitorTextSize, "%s", ".1.3.6.1.2.1.1.6.0");
  request->target = agent.Agent();
  const auto data = reinterpret_cast<OrderValue>(request.get());
  ASSERT_EQ(core->Dispatch(14, {14, 20, data, 0, request}), 1);
  auto* runner = Open<TSNMPBrowser>(14);
  ASSERT_NE(runner, nullptr);
  ASSERT_TRUE(runner->Running());
  ASSERT_TRUE(WaitUntilDone(runner));
  ASSERT_TRUE(request->answered);
  // Named with its instance, as the engine's monitor names it.
  EXPECT_EQ(request->lines, (std::vector<std::string>{"[.1.3.6.1.2.1.1.6.0]|Loopback rack 7"}));
  MonitorObject monitor;
  monitor.Image() = request->monitor;
  monitor.Image().query.valueKind = kValueKindString;
  monitor.Image().query.comparison = 2;  // not equal
  monitor.SetExpectedText("Loopback rack 7");
  EXPECT_EQ(EvaluateQueryResult(&monitor, &request->lines, 0), nullptr);
  monitor.SetExpectedText("Another rack");
  EXPECT_NE(EvaluateQueryResult(&monitor, &request->lines, 0), nullptr);
}

// A monitor test whose login lends a community the agent refuses: the agent
// does not answer, and the Test says so; the query fails whatever the
// monitor's test.
TEST_F(SnmpBrowserWalkTest, AMonitorTestWithAWrongCommunitySaysTheAgentDidNotAnswer) {
  builder.AddDeviceWithLogin(77, agent.AgentIPv6(), 601, "stale-community", "Old routers");
  MountDatabase();
  StartBrowsers();
  auto request = std::make_shared<MonitorTestRequest>();
  request->monitor.kind = kMonitorKindSnmp;
  request->monitor.loginId = 601;
  std::snprintf(request->monitor.query.location, kMonitorTextSize, "%s", ".1.3.6.1.2.1.1.6.0");
  request->target = agent.AgentIPv6();
  const auto data = reinterpret_cast<OrderValue>(request.get());
  ASSERT_EQ(core->Dispatch(14, {14, 20, data, 0, request}), 1);
  auto* runner = Open<TSNMPBrowser>(14);
  ASSERT_NE(runner, nullptr);
  ASSERT_TRUE(WaitUntilDone(runner));
  ASSERT_TRUE(request->answered);
  EXPECT_EQ(request->lines, (std::vector<std::string>{
                                "Error: The agent did not answer (time-out; an agent does not answer a wrong "
                                "community)"}));
  MonitorObject monitor;
  monitor.Image() = request->monitor;
  monitor.Image().query.valueKind = kValueKindString;
  monitor.Image().query.comparison = 1;  // equal: no value is equal to an error
  monitor.SetExpectedText("Loopback rack 7");
  EXPECT_NE(EvaluateQueryResult(&monitor, &request->lines, 0), nullptr);
}

}  // namespace
}  // namespace qv
