#include "console/main_window/status_row_match.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "console/main_window/monitor_list_fill.h"
#include "tests/support/memory_tree_rows.h"
#include "tests/support/model_nodes.h"

namespace qv {
namespace {

using RowId = TreeRowTree::RowId;

TreeRowRecord EventRow(const EventObject* event, uint16_t flags = 0x80) {
  TreeRowRecord row;
  row.flags = flags;
  row.record = event;
  return row;
}

TreeRowRecord StatusRow(uint32_t sourceId, const EventObject* event) {
  TreeRowRecord row;
  row.id = static_cast<int32_t>(sourceId);
  row.record = event;
  return row;
}

TEST(StatusRowMatchTest, FindsTheFirstEventRowOfTheSameSourceAndMonitorDepthFirst) {
  const EventObject diskOnPc1(1, 5, false, 0);
  const EventObject pingOnPc1(2, 5, false, 0);
  const EventObject diskOnDomain(1, 5, true, 0);  // source word 0x80000005: still source 5
  const EventObject diskOnPc2(1, 6, false, 0);
  test::MemoryTreeRows list;
  const RowId monitor = list.AppendRow(TreeRowTree::kNoRow, TreeRowRecord{});
  const RowId events = list.AppendRow(monitor, TreeRowRecord{});
  const RowId ping = list.AppendRow(events, EventRow(&pingOnPc1));
  const RowId deep = list.AppendRow(events, EventRow(&diskOnDomain));
  const RowId notAnEventRow = list.AppendRow(TreeRowTree::kNoRow, EventRow(&diskOnPc1, 0x20));
  const RowId later = list.AppendRow(TreeRowTree::kNoRow, EventRow(&diskOnPc1));
  list.AppendRow(TreeRowTree::kNoRow, EventRow(&diskOnPc2));
  (void)notAnEventRow;
  (void)later;

  // The nested row comes before the later top-level one.
  EXPECT_EQ(FindStatusEventRow(list, StatusRow(5, &diskOnPc1)), deep);
  EXPECT_EQ(FindStatusEventRow(list, StatusRow(5, &pingOnPc1)), ping);
  const EventObject otherMonitor(9, 5, false, 0);
  EXPECT_EQ(FindStatusEventRow(list, StatusRow(5, &otherMonitor)), TreeRowTree::kNoRow);
  // No source id (the source is not in the model) or no event: no match.
  EXPECT_EQ(FindStatusEventRow(list, StatusRow(0, &diskOnPc1)), TreeRowTree::kNoRow);
  EXPECT_EQ(FindStatusEventRow(list, StatusRow(5, nullptr)), TreeRowTree::kNoRow);
}

// The summary rows that the monitor fill writes find their events' rows in
// the list view the same fill wrote.
TEST(StatusRowMatchTest, SummaryRowsOfTheFillFindTheirRowsInTheMonitorList) {
  EngineData model;
  model.AppendDomain(std::make_unique<DomainWorkGroup>("corp", 3, nullptr));
  for (int16_t id : {1, 2}) {
    auto monitor = std::make_unique<MonitorObject>();
    monitor->Image().id = id;
    monitor->Image().kind = kMonitorKindPort;
    monitor->SetName(id == 1 ? "Web" : "Mail");
    model.InsertMonitorAtHead(std::move(monitor));
  }
  auto pc = test::MakeNode(1, 7, "pc7", 3);
  pc->optionsA |= kDdOptionMonitors;
  pc->flags &= ~kDdInheritMonitors;
  pc->monitorIds[0] = 1;
  pc->monitorIds[1] = 2;
  model.AppendNode(std::move(pc));
  for (uint32_t monitor : {1u, 2u, 2u}) {
    model.Events().push_back(std::make_unique<EventObject>(monitor, 7, false, kMonitorKindPort));
  }
  model.openEventCount = 3;  // as the load counts them

  test::MemoryTreeRows list;
  test::MemoryTreeRows summary;
  FillMonitorList(list, summary, model, MonitorListFilter{}, false, 600, [](const std::string&) { return 40; });
  const std::vector<RowId> heads = summary.Children(TreeRowTree::kNoRow);
  ASSERT_EQ(heads.size(), 1u);
  const std::vector<RowId> rows = summary.Children(heads[0]);
  ASSERT_EQ(rows.size(), 3u);
  for (const RowId row : rows) {
    const TreeRowRecord& status = *summary.Row(row);
    EXPECT_EQ(status.id, 7);
    const RowId found = FindStatusEventRow(list, status);
    ASSERT_NE(found, TreeRowTree::kNoRow) << status.caption;
    const auto* event = static_cast<const EventObject*>(list.Row(found)->record);
    EXPECT_EQ(event->MonitorId(), static_cast<const EventObject*>(status.record)->MonitorId());
  }
}

}  // namespace
}  // namespace qv
