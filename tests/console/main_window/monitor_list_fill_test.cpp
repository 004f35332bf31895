#include "console/main_window/monitor_list_fill.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/base/time_tag.h"
#include "common/model/engine_data.h"
#include "common/presentation/monitor_event_counts.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "tests/support/memory_tree_rows.h"
#include "tests/support/model_nodes.h"

namespace qv {
namespace {

using RowId = TreeRowTree::RowId;

constexpr uint32_t kRangeFirst = 0x0A000001;  // 10.0.0.1

// A model with monitors of every kind: assigned to a device (with two
// events), paused, stop-marked, assigned to a domain, unassigned, a user
// monitor and an IP range with one excluded address and one event.
class MonitorListFillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto domain = std::make_unique<DomainWorkGroup>("corp", 3, nullptr);
    domain->optionsA |= kDwgOptionInheritMonitors;
    domain->monitorIds[0] = 4;
    model_.AppendDomain(std::move(domain));

    disk_ = AddMonitor(1, "Disk C", kMonitorKindDiskMemory, 0);
    AddMonitor(2, "Paused", kMonitorKindPort, 1u << 0);
    AddMonitor(3, "Stopped", kMonitorKindPort, 1u << 31);
    AddMonitor(4, "Domain ping", kMonitorKindPort, 0);
    AddMonitor(5, "Unassigned", kMonitorKindPort, 0);
    AddMonitor(6, "Logins", kMonitorKindUserLogin, 0);
    range_ = AddMonitor(7, "Subnet", 192, 0);
    range_->Image().ports.firstAddress = kRangeFirst;
    range_->Image().ports.lastAddress = kRangeFirst + 3;
    range_->Image().ports.rangeFlags[1] = 1;  // 10.0.0.2 excluded

    pc1_ = AddNode(1, 1, "pc1", {1, 2, 3});
    pc1_->flags &= ~kDdInheritMonitors;
    pc1_->basic.openEvents = 2;
    pc2_ = AddNode(1, 2, "pc2", {});
    pc2_->flags |= kDdInheritMonitors;
    anna_ = AddNode(0, 8, "anna", {6});
    anna_->flags &= ~kDdInheritMonitors;

    AddEvent(1, 1, 0, {});
    AddEvent(1, 1, 0, {});
    AddEvent(1, 1, kEventFlagHandled, {});       // not counted
    AddEvent(7, 0, 0, {static_cast<int32_t>(kRangeFirst + 2)});  // 10.0.0.3
  }

  MonitorObject* AddMonitor(int16_t id, const char* name, uint8_t kind, uint32_t options) {
    auto m = std::make_unique<MonitorObject>();
    m->Image().id = id;
    m->Image().kind = kind;
    m->Image().options = options;
    m->SetName(name);
    MonitorObject* added = model_.InsertMonitorAtHead(std::move(m));
    return added;
  }
  DynamicData* AddNode(uint8_t type, uint32_t id, const char* name, std::vector<int16_t> monitors) {
    auto node = test::MakeNode(type, id, name, 3);
    node->optionsA |= kDdOptionMonitors;
    for (std::size_t i = 0; i < monitors.size(); ++i) node->monitorIds[i] = monitors[i];
    return model_.AppendNode(std::move(node));
  }
  EventObject* AddEvent(uint32_t monitorId, uint32_t source, uint32_t flags, std::vector<int32_t> data) {
    auto e = std::make_unique<EventObject>(monitorId, source, false, kMonitorKindPort);
    e->SetFlags(flags);
    e->SetData(std::move(data));
    // Counted as the database load counts the open events.
    if ((flags & (kEventFlagDeleted | kEventFlagNotification)) == 0) ++model_.openEventCount;
    model_.Events().push_back(std::move(e));
    return model_.Events().back().get();
  }

  MonitorListFill Fill(bool matrix, uint32_t mask = 0xFFFFFFFFu, const std::string& device = "") {
    MonitorListFilter filter;
    filter.mask = mask;
    filter.device = device;
    return FillMonitorList(tree_, summary_, model_, filter, matrix, 600,
                           [](const std::string& text) { return static_cast<int32_t>(text.size()) * 6; });
  }

  RowId Find(RowId parent, const std::string& caption) const {
    for (RowId row : tree_.Children(parent)) {
      if (tree_.Row(row)->caption == caption) return row;
    }
    return TreeRowTree::kNoRow;
  }
  std::vector<std::string> Captions(RowId parent) const {
    std::vector<std::string> out;
    for (RowId row : tree_.Children(parent)) out.push_back(tree_.Row(row)->caption);
    return out;
  }
  // The cell of the row in the column of the monitor.
  std::string Cell(const MonitorListFill& fill, RowId row, int16_t monitorId) const {
    const int32_t column = fill.columns.FindColumnByTag(monitorId);
    if (column < 3) return "-";
    const std::string text = fill.cells.Text(row, column);
    return text.empty() ? "-" : text;
  }

  EngineData model_;
  MonitorObject* disk_ = nullptr;
  MonitorObject* range_ = nullptr;
  DynamicData* pc1_ = nullptr;
  DynamicData* pc2_ = nullptr;
  DynamicData* anna_ = nullptr;
  test::MemoryTreeRows tree_;
  test::MemoryTreeRows summary_;
};

TEST_F(MonitorListFillTest, TheMatrixSortsRowsIntoErrorAndOkWithACellPerMonitor) {
  const MonitorListFill fill = Fill(true);
  const auto top = tree_.Children(TreeRowTree::kNoRow);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(tree_.Row(top[0])->caption, "Error. 2 devices and users");
  EXPECT_EQ(tree_.Row(top[1])->caption, "Ok. 4 devices and users");
  EXPECT_EQ(Captions(top[0]), (std::vector<std::string>{"pc1", "10.0.0.3"}));
  EXPECT_EQ(Captions(top[1]), (std::vector<std::string>{"pc2", "corp\\anna", "10.0.0.1", "10.0.0.4"}));
  EXPECT_EQ(tree_.expanded, std::vector<RowId>{top[0]});

  // Paused and stopped monitors have no column.
  EXPECT_LT(fill.columns.FindColumnByTag(2), 0);
  EXPECT_LT(fill.columns.FindColumnByTag(3), 0);
  const RowId pc1 = tree_.Children(top[0])[0];
  EXPECT_EQ(Cell(fill, pc1, 1), "Error (2)");
  EXPECT_EQ(tree_.Row(pc1)->secondText, "2");
  EXPECT_EQ((*tree_.Row(pc1)->strings)[0], "0");
  EXPECT_EQ(tree_.Row(pc1)->flags, 0x0020);
  EXPECT_EQ(Cell(fill, tree_.Children(top[1])[0], 4), "Ok");  // inherited from the domain
  const RowId address = tree_.Children(top[0])[1];
  EXPECT_EQ(Cell(fill, address, 7), "Error");
  EXPECT_EQ(tree_.Row(address)->flags, 0x0080);
  EXPECT_EQ(Cell(fill, tree_.Children(top[1])[2], 7), "Ok");
  const auto& columns = fill.columns.All();
  ASSERT_GE(columns.size(), 4u);
  EXPECT_EQ(columns[0].caption, "Device");
  EXPECT_EQ(columns[3].caption, "Disk C");
  EXPECT_EQ(columns[3].width, 6 * 6 + 12);
}

TEST_F(MonitorListFillTest, TheMatrixCountsAsTheEventSummaryDoes) {
  // Events of every kind of flag on one device and monitor: the cell's count
  // equals SummarizeMonitorEvents's.
  model_.Events().clear();
  model_.openEventCount = 0;
  for (const uint32_t flags : {0u, kEventFlagHandled, kEventFlagDeleted, kEventFlagMailOnly, kEventFlagNotification,
                               0u, kEventFlagCondition}) {
    AddEvent(1, 1, flags, {});
  }
  const int expected = SummarizeMonitorEvents(&model_, disk_, pc1_, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(expected, 3);
  const MonitorListFill fill = Fill(true);
  const RowId pc1 = tree_.Children(tree_.Children(TreeRowTree::kNoRow)[0])[0];
  EXPECT_EQ(Cell(fill, pc1, 1), "Error (3)");
}

TEST_F(MonitorListFillTest, TheListShowsActiveMonitorsWithTargetsAndEvents) {
  const MonitorListFill fill = Fill(false);
  EXPECT_EQ(fill.activeMonitors, 4);
  EXPECT_EQ(fill.status, "Active monitors: 4. 4 events, with 0 responses triggered");
  const std::vector<std::string> monitors = Captions(TreeRowTree::kNoRow);
  EXPECT_EQ(monitors, (std::vector<std::string>{"Subnet (IP range monitor)", "Logins (" + model_.FindMonitor(6, false, false, false)->KindName() + ")",
                                                "Domain ping (Port monitor)",
                                                "Disk C (" + disk_->KindName() + ")"}));

  const RowId disk = Find(TreeRowTree::kNoRow, monitors[3]);
  const RowId devices = Find(disk, "Devices (1)");
  ASSERT_NE(devices, TreeRowTree::kNoRow);
  EXPECT_EQ(Captions(devices), std::vector<std::string>{"pc1"});
  EXPECT_EQ(tree_.Row(tree_.Children(devices)[0])->secondText, "Event occured");
  // Every event of the monitor that is not a notification, handled ones too.
  EXPECT_NE(Find(disk, "Events (3)"), TreeRowTree::kNoRow);

  // The domain's members are marked.
  const RowId ping = Find(TreeRowTree::kNoRow, monitors[2]);
  EXPECT_EQ(Captions(Find(ping, "Devices (2)")), (std::vector<std::string>{"pc1 (*)", "pc2 (*)"}));

  const RowId subnet = Find(TreeRowTree::kNoRow, monitors[0]);
  const RowId range = Find(subnet, "Range");
  ASSERT_NE(range, TreeRowTree::kNoRow);
  EXPECT_EQ(tree_.Row(range)->secondText, "One event");
  const auto addresses = tree_.Children(range);
  ASSERT_EQ(addresses.size(), 4u);
  EXPECT_EQ(tree_.Row(addresses[1])->flags, 0x0802);  // excluded
  EXPECT_EQ(tree_.Row(addresses[1])->imageIndex, 16);
  EXPECT_EQ(tree_.Row(addresses[2])->record, model_.Events()[3].get());
  EXPECT_EQ(tree_.sorts, 1);

  // The summary rows of the navigation page.
  const auto summary = summary_.Children(TreeRowTree::kNoRow);
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(summary_.Row(summary[0])->caption, "4 events  (ctrl+4)");
  EXPECT_EQ(summary_.Children(summary[0]).size(), 3u);  // the handled one is left out
}

// The page's status and its summary row count the open events as the
// navigation tab does (ClientSetupData::EventCountTexts): a deleted event and
// a notification are not among them.
TEST_F(MonitorListFillTest, ThePageCountsTheOpenEventsAsTheNavigationTabDoes) {
  AddEvent(1, 1, kEventFlagDeleted, {});
  AddEvent(1, 1, kEventFlagNotification, {});
  ASSERT_EQ(model_.Events().size(), 6u);
  const MonitorListFill fill = Fill(false);
  EXPECT_EQ(fill.status.substr(0, fill.status.find(',')), "Active monitors: 4. 4 events");
  const auto summary = summary_.Children(TreeRowTree::kNoRow);
  ASSERT_FALSE(summary.empty());
  EXPECT_EQ(summary_.Row(summary[0])->caption, "4 events  (ctrl+4)");
}

TEST_F(MonitorListFillTest, RangeEventsCountInTheRangeRow) {
  for (const auto& [events, text] : {std::pair{1, "One event"}, std::pair{3, "3 Events"}}) {
    model_.Events().clear();
    model_.openEventCount = 0;
    for (int i = 0; i < events; ++i) AddEvent(7, 0, 0, {static_cast<int32_t>(kRangeFirst + i)});
    Fill(false);
    const RowId subnet = Find(TreeRowTree::kNoRow, "Subnet (IP range monitor)");
    EXPECT_EQ(tree_.Row(Find(subnet, "Range"))->secondText, text);
  }
}

TEST_F(MonitorListFillTest, WithoutDeviceTargetsAMonitorStillShowsItsEvents) {
  Fill(false, kMonitorMaskDomains | kMonitorMaskEvents);
  const RowId disk = Find(TreeRowTree::kNoRow, "Disk C (" + disk_->KindName() + ")");
  ASSERT_NE(disk, TreeRowTree::kNoRow);
  EXPECT_EQ(Captions(disk), std::vector<std::string>{"Events (3)"});
  // Range and user monitors need their own bits.
  EXPECT_EQ(Find(TreeRowTree::kNoRow, "Subnet (IP range monitor)"), TreeRowTree::kNoRow);
}

TEST_F(MonitorListFillTest, AnEmptyListShowsTheTips) {
  EngineData empty;
  MonitorListFilter filter;
  const MonitorListFill fill =
      FillMonitorList(tree_, summary_, empty, filter, false, 300, [](const std::string&) { return 10; });
  EXPECT_EQ(Captions(TreeRowTree::kNoRow), (std::vector<std::string>{"Information", "Tips"}));
  EXPECT_EQ(fill.status, "Active monitors: 0");
  EXPECT_EQ(fill.columns.All()[0].width, 200);
  EXPECT_TRUE(summary_.Children(TreeRowTree::kNoRow).empty());
}

}  // namespace
}  // namespace qv
