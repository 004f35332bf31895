#include "common/presentation/model_event_texts.h"

#include <gtest/gtest.h>

#include "common/base/fixed_text.h"
#include "common/model/engine_data.h"

namespace qv {
namespace {

struct ModelFixture : ::testing::Test {
  EngineData model;
  DynamicData* user = nullptr;
  MonitorObject* monitor = nullptr;

  ModelFixture() {
    model.cycleTimeTag = TimeTag::Pack(DateTime(46000.5));
    auto node = std::make_unique<DynamicData>(0);
    node->recordId = 70;
    node->basic.recordId = 70;
    node->basic.domainId = static_cast<std::uint16_t>(kDefaultUserDomainId);
    node->SetName("anna");
    StoreFixedWideTextUtf8(node->description, "Anna Berg");
    user = model.AppendNode(std::move(node));
    auto m = std::make_unique<MonitorObject>();
    m->Image().id = 5;
    m->Image().kind = kMonitorKindUserLogin;
    m->Image().severity = 40;
    m->SetName("Logins");
    monitor = model.InsertMonitorAtHead(std::move(m));
  }
};

TEST_F(ModelFixture, ComposeResolvesSourceAndMonitor) {
  EventObject event(5, 70, false, kMonitorKindUserLogin);
  auto message = ComposeEventMessage(model, event);
  EXPECT_EQ(message->Source, "Anna Berg (anna)");
  EXPECT_EQ(message->MonitorName, "Logins");
  EXPECT_EQ(message->EventTime, "2025-12-09, 12:00");
  EXPECT_EQ(message->Lines, std::vector<std::string>{"S_<i>Anna Berg (anna)</i> is online. "});

  EventObject domainEvent(0, static_cast<std::uint16_t>(kDefaultDeviceDomainId), true, kEventKindNotification);
  EXPECT_EQ(ComposeEventMessage(model, domainEvent)->Source, model.FindDomain(kDefaultDeviceDomainId)->FullName());

  monitor->Image().options |= kMonitorTemplate;  // not an enabled monitor any more
  EXPECT_FALSE(ComposeEventMessage(model, event)->HasMonitor);
}

TEST_F(ModelFixture, MonitorEventSummary) {
  std::vector<std::string> lines;
  int result = 0;
  EventObject event(5, 70, false, kMonitorKindUserLogin);
  EXPECT_EQ(MonitorEventSummary(model, lines, monitor, &event, result, "anna"), 1);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(lines.front(),
            "<span style='font-size: 1.5em;'><b>Logins</b> on <font color='blue'>anna</font></span>");
  EXPECT_EQ(lines[1], "<font color='red'>Severity: 40</font>");

  lines.clear();
  monitor->Image().options |= kMonitorPaused;
  MonitorEventSummary(model, lines, monitor, nullptr, result, "anna");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "<span style='font-size: 1.5em;'><b>Logins</b> on <font color='blue'>anna</font></span>",
                       "<br /><u>The monitor did not create an event</u>", "<i>The monitor is paused</i>"}));

  lines.clear();
  EXPECT_EQ(MonitorEventSummary(model, lines, nullptr, &event, result, "anna"), 1);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(lines.front(), "<b>anna</b>");

  // The plain-text summary's heading names the monitor and the target
  // without quotes around them; the other lines are converted.
  const struct {
    const MonitorObject* monitor;
    const char* heading;
  } plainCases[] = {{nullptr, "anna"}, {monitor, "Logins on anna"}};
  for (const auto& c : plainCases) {
    lines.clear();
    MonitorEventSummaryHtml(model, lines, c.monitor, nullptr, result, "anna");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], c.heading);
    EXPECT_EQ(lines[1], "\r\nThe monitor did not create an event");
  }

  // Every line of the list is turned into plain text, those held before too.
  lines = {"<b>before</b>"};
  MonitorEventSummaryHtml(model, lines, nullptr, nullptr, result, "anna");
  EXPECT_EQ(lines.front(), "\"before\"");
  EXPECT_EQ(lines[1], "anna");
}

TEST_F(ModelFixture, EventLogLine) {
  std::string line;
  EXPECT_EQ(EventLogLine(model, line, nullptr, "x", nullptr, monitor, {}), -1);
  EventObject event(5, 70, false, kMonitorKindUserLogin);
  EXPECT_EQ(EventLogLine(model, line, &event, "anna", nullptr, monitor,
                         [](const EngineData&, const EventObject&) { return false; }),
            0);
  EXPECT_EQ(EventLogLine(model, line, &event, "anna", nullptr, monitor, {}), 1);
  EXPECT_EQ(line.rfind("\"2025-12-09, 12:00\";\"\";\"anna\";\"5\";\"Logins\";", 0), 0u) << line;
}

}  // namespace
}  // namespace qv
