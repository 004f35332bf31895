#include "common/presentation/monitor_rows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/base/time_tag.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "common/records/response_object.h"
#include "tests/support/memory_tree_rows.h"
#include "tests/support/model_nodes.h"

namespace qv {
namespace {

using RowId = TreeRowTree::RowId;

class MonitorRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scan_ = TimeTag::FromRaw(TimeTag::Pack(DateTime::Now())).ToDateTime();
    model_.store.lastScanTimeTag = TimeTag::Pack(scan_);
    auto domain = std::make_unique<DomainWorkGroup>("corp", 3, nullptr);
    domain_ = model_.AppendDomain(std::move(domain));
    monitor_ = AddMonitor(5, "Spooler", kMonitorKindPort);
    // Answers every device event (severity threshold 0).
    mail_ = AddResponse(20, "Mail ops", kResponseTriggerSeverity);
    auto device = test::MakeNode(1, 7, "pc7", 3);
    device->flags &= ~(kDdInheritMonitors | kDdInheritResponses);
    device->optionsA |= kDdOptionMonitors;
    device->optionsB |= kDdOptionBResponses;
    device->monitorIds[0] = 5;
    device->responseIds[0] = 20;
    device_ = model_.AppendNode(std::move(device));
  }

  MonitorObject* AddMonitor(std::int16_t id, const char* name, std::uint8_t kind) {
    auto m = std::make_unique<MonitorObject>();
    m->Image().id = id;
    m->Image().kind = kind;
    m->Image().severity = 30;
    m->Image().options = kMonitorAlsoOffline;
    m->SetName(name);
    return model_.InsertMonitorAtHead(std::move(m));
  }
  ResponseObject* AddResponse(std::int16_t id, const char* name, std::uint32_t options) {
    auto r = std::make_unique<ResponseObject>();
    r->Image().id = id;
    r->Image().kind = kResponseKindLog;
    r->Image().options = options;
    r->SetName(name);
    return model_.InsertResponseAtHead(std::move(r));
  }
  EventObject* AddEvent(std::uint32_t monitorId, std::uint32_t flags, std::uint8_t occurrences = 0) {
    auto e = std::make_unique<EventObject>(monitorId, 7, false, kMonitorKindPort);
    e->SetFlags(flags);
    e->SetOccurrences(occurrences);
    e->SetTime(TimeTag::FromRaw(TimeTag::Pack(scan_)));
    model_.Events().push_back(std::move(e));
    return model_.Events().back().get();
  }

  EngineData model_;
  DateTime scan_;
  DomainWorkGroup* domain_ = nullptr;
  MonitorObject* monitor_ = nullptr;
  ResponseObject* mail_ = nullptr;
  DynamicData* device_ = nullptr;
  test::MemoryTreeRows tree_;
};

TEST_F(MonitorRowsTest, TwoEventsTriggeringOneResponseCountTwiceListItOnce) {
  AddEvent(5, 0);
  AddEvent(5, 0);
  AddEvent(6, 0);  // no such monitor
  std::vector<MonitorResponseItem> ran;
  EXPECT_EQ(CountTriggeredResponses(model_, *device_, monitor_, true, false, &ran), 2);
  EXPECT_EQ(ran, (std::vector<MonitorResponseItem>{{20, false}}));
  mail_->Image().options |= kResponsePaused;
  EXPECT_EQ(CountTriggeredResponses(model_, *device_, nullptr, true, false, nullptr), 0);
}

TEST_F(MonitorRowsTest, ResponseAgeConditionCountsFromTheLastScan) {
  mail_->Image().options = kResponseTriggerDuration;
  mail_->Image().duration = 10;
  EventObject* event = AddEvent(5, 0);
  for (const auto& [minutes, expected] : {std::pair{10, 1}, std::pair{9, 0}}) {
    event->SetTime(TimeTag::FromRaw(TimeTag::Pack(DateTime(scan_.Value() - minutes / 1440.0))));
    EXPECT_EQ(CountTriggeredResponses(model_, *device_, monitor_, true, false, nullptr), expected) << minutes;
  }
}

TEST_F(MonitorRowsTest, EventListRowsTellTheirStatus) {
  EventObject* repeated = AddEvent(5, 0, 255);
  const RowId top = tree_.AppendRow(TreeRowTree::kNoRow, {});
  EXPECT_EQ(AddEventListNode(tree_, top, model_, monitor_, false, device_, repeated), 1);
  const auto rows = tree_.Children(top);
  ASSERT_EQ(rows.size(), 1u);
  const TreeRowRecord& row = *tree_.Row(rows[0]);
  EXPECT_EQ(row.caption, "pc7. 1 responses executed");
  EXPECT_EQ(row.flags, 129);
  EXPECT_EQ(row.imageIndex, 17);
  EXPECT_EQ(row.record, repeated);
  EXPECT_EQ(row.secondText, "Severity: 30. First event " + repeated->Time().DateTimeText() + ". Occured > 255 times. ");
  const auto executed = tree_.Children(rows[0]);
  ASSERT_EQ(executed.size(), 1u);
  EXPECT_EQ(tree_.Row(executed[0])->caption, "Executed: Mail ops");
  EXPECT_EQ(tree_.Row(executed[0])->flags, 576);
  EXPECT_EQ(tree_.Row(executed[0])->id, 20);
  EXPECT_EQ(tree_.Row(executed[0])->record, device_);

  // Without a node: a user's event or a notice; a notification says "Ok. ".
  EventObject* note = AddEvent(5, kEventFlagNotification | kEventFlagCondition, 3);
  EXPECT_EQ(AddEventListNode(tree_, top, model_, monitor_, false, nullptr, note), 0);
  EXPECT_EQ(tree_.Row(tree_.Children(top).back())->caption, "Event notice");
  EXPECT_EQ(tree_.Row(tree_.Children(top).back())->secondText, "Severity: 15. Ok. Occured 4 times. ");
  EXPECT_EQ(AddEventListNode(tree_, top, model_, nullptr, false, device_, note), 0);
  EXPECT_EQ(AddEventListNode(tree_, top, model_, monitor_, false, device_, nullptr), 0);
}

TEST_F(MonitorRowsTest, NotificationUnderAMonitorShowsOkWithoutResponses) {
  EventObject* note = AddEvent(5, kEventFlagNotification);
  const RowId top = tree_.AppendRow(TreeRowTree::kNoRow, {});
  EXPECT_EQ(AddMonitorEventNode(tree_, top, model_, monitor_, false, device_, note), 0);
  const RowId row = tree_.Children(top).at(0);
  EXPECT_EQ(tree_.Row(row)->caption, "'pc7': Ok. ");
  EXPECT_EQ(tree_.Row(row)->imageIndex, 6);
  EXPECT_EQ(tree_.Row(row)->flags, 384);
  const auto children = tree_.Children(row);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(tree_.Row(children[0])->caption, "Event details");
  EXPECT_EQ(AddMonitorEventNode(tree_, top, model_, monitor_, false, device_, nullptr), -1);
}

TEST_F(MonitorRowsTest, MonitorRowWithEventsSummaryAndPossibleResponses) {
  AddEvent(5, 0, 1);
  const RowId top = tree_.AppendRow(TreeRowTree::kNoRow, {});
  const RowId row = AddMonitorNode(tree_, top, model_, device_, domain_, {5, false}, true, false);
  ASSERT_NE(row, TreeRowTree::kNoRow);
  EXPECT_EQ(tree_.Row(row)->caption, "Spooler");
  EXPECT_EQ(tree_.Row(row)->flags, 4112 + 1025);
  EXPECT_EQ(tree_.Row(row)->imageIndex, 17);
  std::vector<std::string> captions;
  for (const RowId child : tree_.Children(row)) captions.push_back(tree_.Row(child)->caption);
  EXPECT_EQ(captions, (std::vector<std::string>{"Event", "Monitor summary", "1 possible responses"}));
  const RowId eventGroup = tree_.Children(row)[0];
  EXPECT_EQ(tree_.Row(eventGroup)->secondText, "Severity: 30");
  const RowId eventRow = tree_.Children(eventGroup).at(0);
  EXPECT_EQ(tree_.Row(eventRow)->imageIndex, 16);
  EXPECT_EQ(tree_.Row(tree_.Children(eventRow).back())->caption, "Executed responses");
  const RowId response = tree_.Children(tree_.Children(row)[2]).at(0);
  EXPECT_EQ(tree_.Row(response)->caption, "Mail ops");
  EXPECT_EQ(tree_.Row(response)->flags, 64);
  EXPECT_EQ(tree_.Row(tree_.Children(response).at(0))->caption, "Executed by: 'Spooler' on pc7");

  // Paused monitors only when shown; IP range monitors never under a node.
  monitor_->Image().options |= kMonitorPaused;
  EXPECT_EQ(AddMonitorNode(tree_, top, model_, device_, domain_, {5, false}, true, false), TreeRowTree::kNoRow);
  const RowId paused = AddMonitorNode(tree_, top, model_, device_, domain_, {5, true}, true, true);
  EXPECT_EQ(tree_.Row(paused)->flags, 4112 + 2);
  AddMonitor(8, "Range", kMonitorKindIpRange);
  EXPECT_EQ(AddMonitorNode(tree_, top, model_, device_, domain_, {8, false}, true, true), TreeRowTree::kNoRow);
  EXPECT_EQ(AddMonitorNode(tree_, top, model_, device_, domain_, {99, false}, true, true), TreeRowTree::kNoRow);
}

TEST_F(MonitorRowsTest, ResponseRowsByStateAndOrigin) {
  const RowId top = tree_.AppendRow(TreeRowTree::kNoRow, {});
  AddResponse(21, "Approved", kResponseApprovedPairsOnly | kResponsePaused);
  EXPECT_EQ(AddResponseNode(tree_, top, model_, device_, true, {21, true}), 0);
  const RowId row = tree_.Children(top).at(0);
  EXPECT_EQ(tree_.Row(row)->flags, 64 + 2 + 2048);
  EXPECT_EQ(tree_.Row(row)->imageIndex, 16);
  EXPECT_EQ(tree_.Row(row)->secondText, "Log (Paused)");
  std::vector<std::string> notes;
  for (const RowId child : tree_.Children(row)) notes.push_back(tree_.Row(child)->caption);
  EXPECT_EQ(notes, (std::vector<std::string>{"Domain assigned",
                                             "This response can only be triggered by events from selected monitors."}));
  EXPECT_EQ(AddResponseNode(tree_, top, model_, nullptr, true, {20, false}), 0);
  EXPECT_EQ(tree_.Row(tree_.Children(top).back())->flags, 0);
  EXPECT_EQ(AddResponseNode(tree_, top, model_, device_, true, {99, false}), -1);
}

TEST_F(MonitorRowsTest, TargetRowsAndStatus) {
  const RowId monitors = tree_.AppendRow(TreeRowTree::kNoRow, {});
  const RowId responses = tree_.AppendRow(TreeRowTree::kNoRow, {});
  std::string status = "stale";
  EXPECT_EQ(FillTargetMonitorNodes(tree_, monitors, responses, model_, 3, status, domain_, *device_), 1);
  EXPECT_EQ(status, "1 monitors. Responses: 1. ");
  EXPECT_EQ(tree_.Row(responses)->secondText, "1");
  const RowId group = tree_.Children(responses).at(0);
  EXPECT_EQ(tree_.Row(group)->caption, "Device assigned responses");
  EXPECT_EQ(tree_.Row(tree_.Children(group).at(0))->caption, "Mail ops");

  device_->optionsB &= ~kDdOptionBResponses;
  FillTargetMonitorNodes(tree_, monitors, responses, model_, 3, status, domain_, *device_);
  EXPECT_EQ(status, "1 monitors. Responses disabled. ");
  EXPECT_EQ(tree_.Row(responses)->secondText, "0");
  device_->optionsA &= ~kDdOptionMonitors;
  device_->optionsB |= kDdOptionBResponses;
  device_->responseIds[0] = 0;
  FillTargetMonitorNodes(tree_, monitors, responses, model_, 3, status, domain_, *device_);
  EXPECT_EQ(status, "Monitors disabled. No responses. ");
}

// The group of a node's own responses names what the node is.
TEST_F(MonitorRowsTest, OwnResponsesGroupNamesTheNodeKind) {
  for (const auto& [deviceType, caption] : {std::pair<std::uint8_t, const char*>{3, "Device assigned responses"},
                                            std::pair<std::uint8_t, const char*>{0, "User assigned responses"}}) {
    tree_.Clear();
    device_->basic.deviceType = deviceType;
    const RowId monitors = tree_.AppendRow(TreeRowTree::kNoRow, {});
    const RowId responses = tree_.AppendRow(TreeRowTree::kNoRow, {});
    std::string status;
    FillTargetMonitorNodes(tree_, monitors, responses, model_, 3, status, domain_, *device_);
    ASSERT_EQ(tree_.Children(responses).size(), 1u);
    EXPECT_EQ(tree_.Row(tree_.Children(responses).at(0))->caption, caption);
  }
}

TEST_F(MonitorRowsTest, DomainRows) {
  domain_->monitorIds[0] = 5;
  domain_->responseIds[0] = 20;
  const RowId monitors = tree_.AppendRow(TreeRowTree::kNoRow, {});
  const RowId responses = tree_.AppendRow(TreeRowTree::kNoRow, {});
  monitor_->Image().options |= kMonitorPaused;
  EXPECT_EQ(FillDomainMonitorNodes(tree_, monitors, responses, model_, false, true, true, *domain_), 0);
  EXPECT_TRUE(tree_.Children(monitors).empty());
  EXPECT_EQ(tree_.Row(tree_.Children(responses).at(0))->caption, "Mail ops");
  FillDomainMonitorNodes(tree_, monitors, responses, model_, true, false, true, *domain_);
  const TreeRowRecord& row = *tree_.Row(tree_.Children(monitors).at(0));
  EXPECT_EQ(row.flags, 2);
  EXPECT_EQ(row.imageIndex, 16);
  EXPECT_EQ(row.secondText, monitor_->KindName() + ". Paused");
}

}  // namespace
}  // namespace qv
