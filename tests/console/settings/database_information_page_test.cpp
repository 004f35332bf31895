// The page "_Information": its rows without a mounted database, the log
// sizes of the engine's files, the hour lists and the utilisation graphs,
// which travel as their orders' payloads.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/presentation/graph_engine.h"
#include "console/settings/database_information_page.h"
#include "console/settings/settings_channels.h"
#include "tests/console/settings/settings_fixture.h"
#include "tests/support/file_contents.h"
#include "tests/support/manual_clock.h"

namespace qv {
namespace {

class DatabaseInformationPageTest : public ::testing::Test, protected test::SettingsFixture {
 protected:
  DatabaseInformationPageTest() { services.clock = &clock; }

  std::optional<std::string> Find(const char* group, const char* caption) const {
    for (const InformationRow& row : page.Rows()) {
      if (row.group == group && row.caption == caption) return row.value;
    }
    return std::nullopt;
  }

  test::ManualClock clock{DateTime(46000.0 + 23.5 / 24.0)};  // 23:30
  DatabaseInformationPage page;
};

TEST_F(DatabaseInformationPageTest, WithoutAMountTheHeaderAndEngineRowsAreMissing) {
  settings->ModelRef().commitCounter = 7;
  SettingsChannels channels(*settings, true, &services);
  page.Load(channels);
  EXPECT_FALSE(page.State(*settings).applyVisible);
  EXPECT_EQ(Find("Database", "Pending commits"), "7");
  EXPECT_EQ(Find("Registry", "64 bit server"), "No");
  EXPECT_EQ(Find("Information", "Live database"), "No");
  EXPECT_EQ(Find("Database", "Database size"), std::nullopt);
  EXPECT_EQ(Find("Database", "Log size"), std::nullopt);
  EXPECT_EQ(Find("Database", "Database revision"), std::nullopt);
  EXPECT_EQ(Find("Information", "Database ID"), std::nullopt);
  EXPECT_EQ(Find("Engine information", "Log level"), std::nullopt);
  EXPECT_EQ(Find("Cache", "Cache hit ratio"), std::nullopt);
  // Shown again, the list is rebuilt, not appended to.
  const size_t rows = page.Rows().size();
  page.Load(channels);
  EXPECT_EQ(page.Rows().size(), rows);
  const std::vector<std::string>& shown = page.Control("DBInfo")->choices;
  EXPECT_EQ(shown.front(), "Database");
  EXPECT_NE(std::find(shown.begin(), shown.end(), "    Pending commits: 7"), shown.end());
  // The tree: bold group rows, each with its rows beneath; rebuilt, not
  // added to.
  const RowTree& tree = page.Tree();
  EXPECT_EQ(tree.Size(), shown.size()) << "the same rows as the text lines";
  const std::vector<RowTree::RowId> groups = tree.Children(RowTree::kNoRow);
  ASSERT_EQ(groups.size(), 6u) << "no engine information without a mount";
  for (const RowTree::RowId group : groups) {
    EXPECT_NE(tree.Row(group)->flags & kTreeRowBold, 0) << tree.Row(group)->caption;
    EXPECT_FALSE(tree.Children(group).empty()) << tree.Row(group)->caption;
  }
  EXPECT_EQ(tree.Row(groups[0])->caption, "Database");
  const RowTree::RowId pending = tree.Children(groups[0])[2];
  EXPECT_EQ(tree.Row(pending)->caption, "Pending commits");
  EXPECT_EQ(tree.Row(pending)->secondText, "7");
  EXPECT_EQ(tree.Row(pending)->flags & kTreeRowBold, 0);
}

// A Linux path names its folder with its case: "Full name" shows it so.
TEST_F(DatabaseInformationPageTest, TheFullNameKeepsTheCaseOfALinuxPath) {
  settings->ModelRef().location.databasePath = "/srv/Lab/Net.ydb";
  SettingsChannels channels(*settings, true, &services);
  page.Load(channels);
  EXPECT_EQ(Find("Folders", "Full name"), "/srv/Lab/Net.ydb");
  EXPECT_EQ(Find("Folders", "Local path"), "/srv/Lab/");
}

TEST_F(DatabaseInformationPageTest, LogSizesAreOfTheFilesTheEngineWrites) {
  settings->ModelRef().location.databasePath = (folder.Path() / "inventory.ys3").string();
  test::WriteFile(folder.Path() / "inventory.ys3", std::string(300, 'x'));
  test::WriteFile(folder.Path() / "inventory.log", std::string(120, 'x'));
  SettingsChannels channels(*settings, true, &services);
  ASSERT_EQ(settings->EngineLogFile(false), folder.Path() / "inventory.log");
  page.Load(channels);
  EXPECT_EQ(Find("Database", "Database size"), "300 Bytes");
  EXPECT_EQ(Find("Database", "Log size"), "120 Bytes");
  EXPECT_EQ(Find("Database", "Event log size"), std::nullopt) << "a missing file gives no row";
}

TEST_F(DatabaseInformationPageTest, HourListsSelectTheCurrentHour) {
  DomainStatistics& computers = settings->ModelRef().store.computerUtilisation;
  computers.todayMin = 3;
  computers.todayMax = 9;
  computers.hourlyMin[0] = 2;
  computers.hourlyMax[0] = 5;
  computers.hourlyMax[23] = 11;
  SettingsChannels channels(*settings, true, &services);
  page.Load(channels);
  EXPECT_EQ(page.Value("O_TodayC"), "3 -> 9");
  EXPECT_EQ(page.Value("O_TodayU"), "0 -> 0");
  const SettingsControl* hours = page.Control("O_GlobalC");
  ASSERT_EQ(hours->choices.size(), 24u);
  EXPECT_EQ(hours->choices[0], "(0 -> 1): 2 -> 5");
  EXPECT_EQ(hours->choices[23], "(23 -> 24): 0 -> 11");
  EXPECT_EQ(hours->value, "23");  // 23:30: the last hour
}

TEST_F(DatabaseInformationPageTest, GraphsAreTheirOrdersPayloadsAndFreedWhenNoWindowTakesThem) {
  settings->ModelRef().store.networkUtilisation.hourlyMax[5] = 40;
  SettingsChannels channels(*settings, true, &services);
  page.Load(channels);
  channels.Reset();
  ASSERT_TRUE(page.Press("UsageN", channels));
  ASSERT_TRUE(page.Press("UsageN", channels));  // twice: four graphs for the window
  std::vector<SettingsOrder> orders = channels.Result().orders;
  ASSERT_EQ(orders.size(), 6u);
  std::vector<std::weak_ptr<void>> graphs;
  for (size_t i = 0; i < orders.size(); ++i) {
    const SettingsOrder& order = orders[i];
    EXPECT_EQ(order.group, 3);
    EXPECT_EQ(order.command, i % 3 == 2 ? 3 : 2);
    ASSERT_NE(order.payload, nullptr);
    EXPECT_EQ(order.data, reinterpret_cast<std::intptr_t>(order.payload.get())) << "data points at the payload";
    graphs.push_back(order.payload);
  }
  const auto* maximum = static_cast<const GraphEngine*>(orders[0].payload.get());
  const auto* minimum = static_cast<const GraphEngine*>(orders[1].payload.get());
  EXPECT_EQ(maximum->Name(), "Max. Network devices");
  EXPECT_EQ(minimum->Name(), "Min. Network devices");
  EXPECT_EQ(orders[2].payload, orders[0].payload) << "{3, 3} shows the maximum";
  EXPECT_FALSE(page.Press("UsageX", channels));

  // Dropped unrun: every graph goes with its order.
  orders.clear();
  channels.Reset();
  for (const std::weak_ptr<void>& graph : graphs) EXPECT_TRUE(graph.expired());
}

}  // namespace
}  // namespace qv
