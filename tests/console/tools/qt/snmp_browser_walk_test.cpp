// The SNMP browser over the real snmpd the tests start on loopback, its job
// run by the console's batch engine: a walk of the system group lists the
// values in the order the agent sent them.
#include <gtest/gtest.h>

#include <QTest>

#include <string>
#include <vector>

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

class SnmpBrowserWalkTest : public test::ToolWindowFixture {};

TEST_F(SnmpBrowserWalkTest, AWalkListsTheValuesInTheAgentsOrder) {
  if (!test::SnmpdServer::Available()) GTEST_SKIP() << "snmpd is not installed";
  test::SnmpdServer agent;
  std::string error;
  ASSERT_TRUE(agent.Start(&error)) << error;
  MountDatabase();
  StartCore();
  core->RegisterFactory(0, BatchWindow::Factory([this] { return settings->Model(); }));
  core->RegisterFactory(14, TSNMPBrowser::Factory(bundle, *settings));
  ASSERT_EQ(Order(14, 1), 1);
  auto* browser = Open<TSNMPBrowser>(14);
  ASSERT_NE(browser, nullptr);
  browser->QueryBox().setEditText(QStringLiteral(".1.3.6.1.2.1.1"));
  browser->SecondBox().setEditText(QStringLiteral("public"));
  browser->SearchForPC().setEditText(QString::fromStdString(agent.Agent()));
  browser->RunButton().click();
  ASSERT_TRUE(browser->Running());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        Drain();
        browser->Timer1Timer();
        return !browser->Running();
      },
      20000));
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

}  // namespace
}  // namespace qv
