#include "console/editors/monitor_test_run.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/base/rich_text.h"
#include "common/records/engine_data_store.h"
#include "common/records/event_object.h"
#include "console/editors/monitor_editor.h"
#include "tests/console/editors/editor_fixture.h"
#include "tests/support/recording_rich_text.h"

namespace qv {
namespace {

// A runner that answers by script: it takes the oldest test order, keeps
// its request while it "works", and posts its answers into its own record,
// which the test then hands to every editor as the order manager would.
class ScriptedRunner {
 public:
  explicit ScriptedRunner(test::FakeEditorHost& host) : host_(host) {}
  // Takes the oldest waiting order; false when none waits.
  bool Take(std::int32_t* group = nullptr) {
    if (host_.tests.empty()) return false;
    if (group != nullptr) *group = host_.tests.front().first;
    request = host_.tests.front().second;
    host_.tests.erase(host_.tests.begin());
    return true;
  }
  void Answer(OrderValue v, std::shared_ptr<EventObject> event = nullptr) { AnswerTest(record, *request, v, event); }
  // Delivers the answers to the editors' runs; the runner lets go of its
  // request after a final answer.
  void Deliver(std::initializer_list<MonitorTestRun*> runs) {
    if (request != nullptr && request->answered) request.reset();
    for (const TovaOrderItem& order : record.TakeOrders()) {
      for (MonitorTestRun* run : runs) {
        if (run->IsMine(order) && order.extra != 0) {
          run->Progress(order.extra, std::static_pointer_cast<EventObject>(order.payload));
        } else if (run->IsMine(order) && order.payload != nullptr) {
          run->Progress(0, std::static_pointer_cast<EventObject>(order.payload));
        }
      }
    }
  }

  std::shared_ptr<MonitorTestRequest> request;
  TovaOrder record;

 private:
  test::FakeEditorHost& host_;
};

class MonitorTestRunTest : public ::testing::Test {
 protected:
  MonitorTestRunTest() {
    web = data.AddMonitor(1, kMonitorKindPort, "Web port");
    web->SetPort(0, 80, true);
    web->SetPort(1, 443, true);
    snmp = data.AddMonitor(2, kMonitorKindSnmp, "CPU load");
    snmp->Image().query.valueKind = kValueKindNumber;
    snmp->Image().query.comparison = 3;  // above
    snmp->Image().query.expectedNumber = 90;
    data.model.store.highestMonitorId = 2;
    alpha = data.AddNode(1, 100, "alpha", 5);
    alpha->basic.pingResult = 1;
  }

  DateTime At(int second, int millisecond = 0) const {
    return *DateTime::FromCivil({2026, 3, 20, 9, 30, second, millisecond});
  }

  test::EditorModel data;
  test::FakeEditorHost host{data};
  MonitorObject* web = nullptr;
  MonitorObject* snmp = nullptr;
  DynamicData* alpha = nullptr;
  MonitorTestRun run{host};
  ScriptedRunner runner{host};
};

TEST_F(MonitorTestRunTest, TheTargetListOffersOnlineDevicesSortedAndOfflineOnesOnRequest) {
  DynamicData* never = data.AddNode(1, 101, "never-pinged", 5);  // ping word 0
  DynamicData* down = data.AddNode(1, 102, "down", 5);
  down->basic.pingResult = 0x8001;
  DynamicData* backup = data.AddNode(1, 103, "Backup", 5);
  backup->basic.pingResult = 3;
  DynamicData* gone = data.AddNode(1, 104, "gone", 5);
  gone->basic.pingResult = 1;
  gone->flags |= kDdDeleted;
  (void)never;
  const auto names = [](const std::vector<TestTarget>& targets) {
    std::vector<std::string> out;
    for (const TestTarget& t : targets) out.push_back(t.name + ":" + std::to_string(t.id));
    return out;
  };
  EXPECT_EQ(names(TestTargetList(data.model, false)), (std::vector<std::string>{"Backup:103", "alpha:100"}));
  EXPECT_EQ(names(TestTargetList(data.model, true)),
            (std::vector<std::string>{"Backup:103", "alpha:100", "down:102", "never-pinged:101"}));
}

TEST_F(MonitorTestRunTest, APortTestWithEveryPortOpenIsOkForLocalhost) {
  host.now = At(0);
  ASSERT_TRUE(run.Start(web, 0));
  EXPECT_TRUE(run.Running());
  EXPECT_EQ(run.StatusPanel3(), "Launching monitor test");
  std::int32_t group = 0;
  ASSERT_TRUE(runner.Take(&group));
  EXPECT_EQ(group, 10);
  EXPECT_EQ(runner.request->target, "");  // the runner's default target
  EXPECT_EQ(runner.request->monitor.ports.ports[1], 443);
  runner.Answer(MonitorTestRequest::kStarted);
  runner.Answer(40);
  runner.Deliver({&run});
  EXPECT_EQ(run.StatusPanel3(), "Test in progress. 40%");
  host.now = At(5, 900);
  runner.Answer(MonitorTestRequest::kComplete);
  runner.Deliver({&run});
  EXPECT_FALSE(run.Running());
  EXPECT_EQ(run.StatusPanel3(), "Test complete");
  EXPECT_EQ(run.Verdict(), "Ok");
  EXPECT_TRUE(run.VerdictGreen());
  EXPECT_EQ(run.CompletionSeconds(), 5);  // 5.9 s, rounded down
  EXPECT_EQ(run.Target(), "Localhost");
  ASSERT_FALSE(run.SummaryLines().empty());
  // The summary's heading names the monitor and the target plainly.
  EXPECT_EQ(run.SummaryLines().front(), web->GetName() + " on Localhost");

  test::RecordingRichTextSink sink;
  run.WriteResult(sink);
  const std::vector<std::string> texts = sink.Texts();
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(texts.front(), "Test result: Ok");
  EXPECT_EQ(sink.Lines().front().colour, RichColour::Green());
  EXPECT_EQ(texts[texts.size() - 2], "Monitor completion time (sec): 5");
}

TEST_F(MonitorTestRunTest, AClosedPortsEventEndsTheTestRedAndIsFreedAfterTheSummary) {
  ASSERT_TRUE(run.Start(web, alpha->recordId));
  ASSERT_TRUE(runner.Take());
  EXPECT_EQ(runner.request->target, "alpha");
  auto event = std::make_shared<EventObject>(1, 0, false, kMonitorKindPort);
  event->SetData({443});
  std::weak_ptr<EventObject> watch = event;
  runner.Answer(7, std::move(event));  // an event ends the test whatever v says
  runner.Deliver({&run});
  EXPECT_FALSE(run.Running());
  EXPECT_EQ(run.Verdict(), "The monitor created an event");
  EXPECT_FALSE(run.VerdictGreen());
  EXPECT_EQ(run.Status(), -1);
  EXPECT_EQ(run.Target(), "alpha");
  EXPECT_TRUE(watch.expired());
}

TEST_F(MonitorTestRunTest, QueryResultLinesAreJudgedAgainstTheCopyTakenAtTheStart) {
  struct Case {
    std::string line;
    std::string verdict;
  };
  for (const Case& c : {Case{"[load]|95", "The monitor created an event"}, Case{"[load]|10", "Ok"}}) {
    ASSERT_TRUE(run.Start(snmp, 0));
    ASSERT_TRUE(runner.Take());
    EXPECT_TRUE(runner.request->lines.empty());  // every test starts with an empty list
    runner.request->lines.push_back(c.line);
    snmp->Image().query.expectedNumber = 1000;  // an edit after the start does not count
    runner.Answer(MonitorTestRequest::kComplete);
    runner.Deliver({&run});
    EXPECT_EQ(run.Verdict(), c.verdict) << c.line;
    snmp->Image().query.expectedNumber = 90;
  }
}

TEST_F(MonitorTestRunTest, TheRunKeepsItsCopyWhenTheModelsMonitorGoes) {
  ASSERT_TRUE(run.Start(web, 0));
  ASSERT_TRUE(runner.Take());
  data.model.SetMonitorChain(nullptr);  // a take-over frees the model's records
  EXPECT_EQ(runner.request->monitor.ports.ports[0], 80);
  runner.Answer(MonitorTestRequest::kComplete);
  runner.Deliver({&run});
  EXPECT_EQ(run.Verdict(), "Ok");
}

TEST_F(MonitorTestRunTest, TwoEditorsEachTakeOnlyTheirOwnAnswers) {
  MonitorTestRun other(host);
  ASSERT_TRUE(run.Start(web, 0));
  ASSERT_TRUE(other.Start(web, 0));
  ScriptedRunner second(host);
  ASSERT_TRUE(runner.Take());
  ASSERT_TRUE(second.Take());
  runner.Answer(MonitorTestRequest::kComplete);
  runner.Deliver({&run, &other});
  EXPECT_FALSE(run.Running());
  EXPECT_TRUE(other.Running());
  second.Answer(MonitorTestRequest::kAborted);
  second.Deliver({&run, &other});
  EXPECT_EQ(other.StatusPanel3(), "Test aborted");
  EXPECT_EQ(run.StatusPanel3(), "Test complete");
}

TEST_F(MonitorTestRunTest, AbortsAndErrorsFreeTheEditor) {
  struct Case {
    OrderValue v;
    std::string panel;
  };
  for (const Case& c : {Case{-1, "Test aborted"}, Case{-5, "Test failed to complete. Error #5"}}) {
    ASSERT_TRUE(run.Start(web, 0));
    ASSERT_TRUE(runner.Take());
    runner.Answer(c.v);
    runner.Deliver({&run});
    EXPECT_FALSE(run.Running()) << c.v;
    EXPECT_EQ(run.StatusPanel3(), c.panel);
    EXPECT_FALSE(run.HasResult());
  }
}

TEST_F(MonitorTestRunTest, ARequestReleasedWithoutAFinalAnswerEndsTheTest) {
  // No window took the order.
  ASSERT_TRUE(run.Start(web, 0));
  EXPECT_FALSE(run.CheckReleased());  // the order still holds it
  host.tests.clear();
  EXPECT_TRUE(run.CheckReleased());
  EXPECT_FALSE(run.Running());
  EXPECT_EQ(run.StatusPanel3(), "Test aborted");

  // The runner closed mid-test.
  ASSERT_TRUE(run.Start(web, 0));
  ASSERT_TRUE(runner.Take());
  runner.Answer(30);
  runner.Deliver({&run});
  EXPECT_FALSE(run.CheckReleased());
  runner.request.reset();
  EXPECT_TRUE(run.CheckReleased());

  // A final answer on its way is not an abort.
  ASSERT_TRUE(run.Start(web, 0));
  ASSERT_TRUE(runner.Take());
  runner.Answer(MonitorTestRequest::kComplete);
  runner.request.reset();
  EXPECT_FALSE(run.CheckReleased());
  runner.record.TakeOrders();
}

TEST_F(MonitorTestRunTest, TheEditorTestsOnlyASelectedTestableMonitorOnItsOverview) {
  data.AddMonitor(3, kMonitorKindDiskMemory, "Disk");
  MonitorEditor editor(host);
  editor.ShowOverview();
  const auto rowOf = [&](std::int16_t id) {
    for (const auto row : editor.MonitorTree().AllRows()) {
      if (editor.MonitorTree().Level(row) == 2 && editor.MonitorTree().Row(row)->id == id) return row;
    }
    return TreeRowTree::kNoRow;
  };
  EXPECT_FALSE(editor.RunTest(0));  // nothing selected
  editor.SelectRow(rowOf(3));
  EXPECT_FALSE(editor.TestVisible());
  EXPECT_FALSE(editor.RunTest(0));
  editor.SelectRow(rowOf(1));
  EXPECT_TRUE(editor.TestVisible());
  ASSERT_TRUE(editor.RunTest(0));
  EXPECT_FALSE(editor.RunTest(0));  // one test at a time
  ASSERT_EQ(host.tests.size(), 1u);
  EXPECT_EQ(host.tests[0].first, 10);
}

}  // namespace
}  // namespace qv
