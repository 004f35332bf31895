#include "common/presentation/monitor_list_pages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "common/records/response_object.h"
#include "tests/support/memory_tree_rows.h"
#include "tests/support/model_nodes.h"
#include "tests/support/recording_rich_text.h"

namespace qv {
namespace {

// Each line as "marks|text": B bold, R red, sizes other than 10 as @N, an
// indent as >N.
std::vector<std::string> Texts(const test::RecordingRichTextSink& sink) {
  std::vector<std::string> out;
  for (const auto& line : sink.Lines()) {
    std::string mark;
    if (line.style.bold) mark += "B";
    if (line.colour == RichColour::Red()) mark += "R";
    if (line.pointSize != 10) mark += "@" + std::to_string(line.pointSize);
    if (line.firstIndent != 0) mark += ">" + std::to_string(line.firstIndent);
    out.push_back(mark + "|" + line.text);
  }
  return out;
}

class MonitorListPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto domain = std::make_unique<DomainWorkGroup>("corp", 3, nullptr);
    domain->monitorIds[0] = 6;
    domain->responseIds[0] = 21;
    model_.AppendDomain(std::move(domain));
    AddMonitor(5, "Spooler", kMonitorKindPort, kMonitorAlsoOffline);
    AddMonitor(6, "Disk", kMonitorKindPort, kMonitorAlsoOffline);
    AddMonitor(7, "Logins", kMonitorKindUserLogin, kMonitorAlsoOffline);  // not for devices
    AddResponse(20, "Mail ops", kResponseIgnoreDeviceEvents);               // user events only
    AddResponse(21, "Log it", 0);
    auto device = test::MakeNode(1, 7, "pc7", 3);
    const std::int16_t monitors[] = {5, 7, 99, 0, 6};
    std::copy(std::begin(monitors), std::end(monitors), device->monitorIds);
    device->responseIds[0] = 20;
    device->optionsB |= kDdOptionBResponses;
    device->flags |= kDdInheritMonitors | kDdInheritResponses;
    device_ = model_.AppendNode(std::move(device));
    auto user = test::MakeNode(0, 8, "anna", 3);
    user->flags &= ~(kDdInheritMonitors | kDdInheritResponses);
    user->responseIds[0] = 20;
    user->optionsB |= kDdOptionBResponses;
    user_ = model_.AppendNode(std::move(user));
  }

  void AddMonitor(std::int16_t id, const char* name, std::uint8_t kind, std::uint32_t options) {
    auto m = std::make_unique<MonitorObject>();
    m->Image().id = id;
    m->Image().kind = kind;
    m->Image().options = options;
    m->SetName(name);
    model_.InsertMonitorAtHead(std::move(m));
  }
  void AddResponse(std::int16_t id, const char* name, std::uint32_t options) {
    auto r = std::make_unique<ResponseObject>();
    r->Image().id = id;
    r->Image().kind = kResponseKindLog;
    r->Image().options = options;
    r->SetName(name);
    model_.InsertResponseAtHead(std::move(r));
  }
  std::vector<std::string> Page(const TreeRowRecord& row) {
    test::MemoryTreeRows tree;
    const auto id = tree.AppendRow(TreeRowTree::kNoRow, row);
    test::RecordingRichTextSink sink;
    EXPECT_EQ(WriteMonitorListOverview(tree, id, sink, model_), 1);
    // Monitor and response summaries clear and scroll once more themselves.
    EXPECT_GE(sink.Clears(), 1);
    EXPECT_GE(sink.ScrollsToTop(), 1);
    return Texts(sink);
  }

  EngineData model_;
  DynamicData* device_ = nullptr;
  DynamicData* user_ = nullptr;
};

TEST_F(MonitorListPagesTest, DevicePageMarksMonitorsWithEventsAndListsFittingResponses) {
  auto event = std::make_unique<EventObject>(6, 7, false, kMonitorKindPort);
  model_.Events().push_back(std::move(event));
  device_->basic.openEvents = 1;
  TreeRowRecord row;
  row.flags = 32;
  row.record = device_;
  row.caption = "pc7 (*)";
  // The user-events-only response does not fit the device: none of its own.
  EXPECT_EQ(Page(row), (std::vector<std::string>{"B@12|pc7", "@8|Assigned by 'corp'", "|",
                                                 "BR|1 event on this device\n", "B|Monitors", ">10|1 Spooler",
                                                 "R>10|2 Disk [Domain assigned]", "|", "B|Possible responses",
                                                 ">10|1 Log it [Domain assigned]", "|"}));
  device_->flags &= ~(kDdInheritMonitors | kDdInheritResponses);
  device_->basic.openEvents = 2;
  row.caption = "pc7";
  EXPECT_EQ(Page(row), (std::vector<std::string>{"B@12|pc7", "|", "BR|2 events on this device\n", "B|Monitors",
                                                 ">10|1 Spooler", "|", "B|Possible responses", ">10| - none - ",
                                                 "|"}));
}

// Whether a monitor also runs for offline targets decides what the engine
// runs, not what is assigned: the page lists a plain monitor on a device that
// is offline as on one that answers, as the lists and counts do.
TEST_F(MonitorListPagesTest, DevicePageListsEveryAssignedMonitorOnlineOrNot) {
  AddMonitor(8, "Web", kMonitorKindPort, 0);
  device_->monitorIds[1] = 8;  // in place of the user monitor
  device_->flags &= ~(kDdInheritMonitors | kDdInheritResponses);
  TreeRowRecord row;
  row.flags = 32;
  row.record = device_;
  row.caption = "pc7";
  const std::vector<std::string> expected{"B@12|pc7",     "|",
                                          "B|Monitors",   ">10|1 Spooler",
                                          ">10|2 Web",    "|",
                                          "B|Possible responses", ">10| - none - ",
                                          "|"};
  for (const std::uint16_t ping : {std::uint16_t{0x8000}, std::uint16_t{0}, std::uint16_t{0x1005}}) {
    SCOPED_TRACE(ping);
    device_->basic.pingResult = ping;
    EXPECT_EQ(device_->IsOnline(), ping == 0x1005);
    EXPECT_EQ(Page(row), expected);
  }
}

TEST_F(MonitorListPagesTest, UserPageListsTheUserEventsResponse) {
  TreeRowRecord row;
  row.flags = 32;
  row.record = user_;
  EXPECT_EQ(Page(row), (std::vector<std::string>{"B@12|anna", "|", "B|Monitors", "|", "B|Possible responses",
                                                 ">10|1 Mail ops", "|"}));
}

TEST_F(MonitorListPagesTest, NodeRowWithoutItsNodeShowsItsFirstString) {
  TreeRowRecord row;
  row.flags = 32;
  row.strings = std::vector<std::string>{"gone-pc", "x"};
  EXPECT_EQ(Page(row), (std::vector<std::string>{"B@12|gone-pc", "|", "B|Ok", "|", "|"}));
}

TEST_F(MonitorListPagesTest, OtherKindsOfRows) {
  TreeRowRecord plain;
  plain.caption = "Monitors";
  EXPECT_EQ(Page(plain), (std::vector<std::string>{"B@12|Monitors"}));

  TreeRowRecord response;
  response.flags = 576;
  response.id = 21;
  response.imageIndex = 33;
  const auto lines = Page(response);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[0].find("[Response triggered]"), std::string::npos);
  EXPECT_NE(lines[1].find("Log it"), std::string::npos);

  TreeRowRecord monitor;
  monitor.flags = 4112;
  monitor.id = 5;
  EXPECT_NE(Page(monitor).at(0).find("Spooler"), std::string::npos);
}

TEST_F(MonitorListPagesTest, EventPageWithAndWithoutItsMonitor) {
  EventObject event(5, 7, false, kMonitorKindPort);
  event.SetFlags(1u << 1);
  TreeRowRecord row;
  row.flags = 129;
  row.record = &event;
  const auto lines = Page(row);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(0, 2), "B|");
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{"|", "|One or more responses were activated", "|"}));

  EventObject orphan(42, 7, false, kMonitorKindPort);
  row.record = &orphan;
  EXPECT_EQ(Page(row), (std::vector<std::string>{"|", "|"}));
}

TEST_F(MonitorListPagesTest, MissingRowWritesNothing) {
  test::MemoryTreeRows tree;
  test::RecordingRichTextSink sink;
  EXPECT_EQ(WriteMonitorListOverview(tree, 3, sink, model_), 0);
  EXPECT_EQ(sink.Clears(), 0);
}

}  // namespace
}  // namespace qv
