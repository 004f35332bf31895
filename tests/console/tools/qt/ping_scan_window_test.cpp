// The ping and port-scan window off screen, fed through the registry with
// the console's batch engine behind it: a scan of an open and a closed
// loopback port, "- Not scanned -" after an abort, pings of 127.0.0.1 two
// seconds apart on the manual clock, the orders of group 10, and a job the
// engine rejects ending the run instead of being polled for ever; port
// monitor tests answered from a fresh window and judged as the editor
// judges them; the result tree's pop-up.
#include "console/tools/qt/ping_scan_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSpinBox>
#include <QTest>

#include "common/connectors/job_status_text.h"
#include "common/presentation/model_event_texts.h"
#include "common/records/event_object.h"
#include "console/editors/monitor_test_run.h"
#include "console/framework/qt/batch_window.h"
#include "console/framework/qt/row_tree_view.h"
#include "tests/console/tools/qt/tool_window_fixture.h"
#include "tests/support/loopback_listener.h"

namespace qv {
namespace {

class PingScanWindowTest : public test::ToolWindowFixture {
 protected:
  TPingAndScan* OpenWindow(int32_t command = 10, bool engine = true) {
    StartCore();
    if (engine) core->RegisterFactory(0, BatchWindow::Factory([this] { return settings->Model(); }));
    core->RegisterFactory(10, TPingAndScan::Factory(bundle, *settings));
    EXPECT_EQ(Order(10, command), 1);
    return Open<TPingAndScan>(10);
  }
  // Drains the orders and polls until the window's run ends (a bounded
  // wait; each poll moves the manual clock a second on).
  bool RunToEnd(TPingAndScan& window) {
    return QTest::qWaitFor(
        [&] {
          Drain();
          if (window.Running()) {
            services.clock.Advance(std::chrono::seconds(1));
            window.Timer1Timer();
          }
          Drain();
          return !window.Running();
        },
        20000);
  }
  std::vector<std::string> Lines(TPingAndScan& window) { return window.Results().RowLines(); }
  // The fixture's drain, keeping the orders that reach the main window.
  void Drain() {
    core->DrainOrders([this](const TovaOrderItem& order) { mainOrders.push_back(order); });
    core->Refresh();
  }
  // The answers of group 0 to `request`, in order.
  std::vector<TovaOrderItem> Answers(const MonitorTestRequest& request) const {
    std::vector<TovaOrderItem> out;
    for (const TovaOrderItem& order : mainOrders) {
      if (order.command == MonitorTestRequest::kAnswerCommand &&
          order.data == reinterpret_cast<OrderValue>(&request)) {
        out.push_back(order);
      }
    }
    return out;
  }
  // Posts a test order for a port monitor of `ports` as the editor does.
  std::shared_ptr<MonitorTestRequest> PostPortTest(const std::vector<uint16_t>& ports, const std::string& target) {
    auto request = std::make_shared<MonitorTestRequest>();
    MonitorImage& monitor = request->monitor;
    monitor.id = 7;
    monitor.kind = kMonitorKindPort;
    for (size_t slot = 0; slot < ports.size(); ++slot) {
      monitor.ports.ports[slot] = ports[slot];
      monitor.ports.portOptions[slot] = 1;
    }
    request->target = target;
    EXPECT_EQ(core->Dispatch(10, {10, 20, reinterpret_cast<OrderValue>(request.get()), 0, request}), 1);
    return request;
  }
  // The editor's verdict of a final answer.
  std::string Verdict(const MonitorTestRequest& request, const EventObject* event) {
    MonitorObject monitor;
    monitor.Image() = request.monitor;
    std::vector<std::string> lines;
    int status = 0;
    MonitorEventSummaryHtml(Model(), lines, &monitor, event, status, request.target);
    bool green = false;
    // The text first: it sets `green` (the operands of + are unsequenced).
    const std::string text = TestVerdictText(status, green);
    return text + (green ? " green" : " red");
  }

  std::vector<TovaOrderItem> mainOrders;
};

// "Prefer IPv6" and the status panel start from the mounted database's
// engine option "Prefer IPv6 over IPv4" (stored inverted, bit 7 clear); the
// menu item then changes the panel.
TEST_F(PingScanWindowTest, PreferIPv6StartsFromTheEngineOption) {
  builder.settings.engineOptions &= ~kEngineOptionPreferIPv4;
  MountDatabase();
  TPingAndScan* window = OpenWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->PreferIPv6().isChecked());
  EXPECT_EQ(window->StatusText(0), "IPv6 preferred");
  window->PreferIPv6().trigger();
  EXPECT_FALSE(window->PreferIPv6().isChecked());
  EXPECT_EQ(window->StatusText(0), "IPv4 preferred");
  // The option set the other way, as a new window reads it.
  Model().store.engineOptions |= kEngineOptionPreferIPv4;
  core->CloseAllWindows();
  Drain();
  TPingAndScan* again = OpenWindow();
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->PreferIPv6().isChecked());
  EXPECT_EQ(again->StatusText(0), "IPv4 preferred");
}

TEST_F(PingScanWindowTest, ScanShowsOpenAndClosedPorts) {
  MountDatabase();
  test::LoopbackListener listener;
  ASSERT_TRUE(listener.Start([](int) {}));
  const int closed = test::UnusedLoopbackTcpPort();
  TPingAndScan* window = OpenWindow(1);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->PageMode().currentIndex(), TPingAndScan::kScanPage);
  window->SearchForPC().setEditText(QStringLiteral(" 127.0.0.1 "));
  window->ScanSelected().setChecked(true);
  window->CheckPort(static_cast<uint32_t>(listener.Port()));
  window->CheckPort(static_cast<uint32_t>(closed));
  window->ExecuteItClick();
  EXPECT_EQ(window->SearchForPC().currentText(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(window->ExecuteIt().text(), QStringLiteral("Abort"));
  EXPECT_TRUE(window->RefusesClose());
  ASSERT_TRUE(RunToEnd(*window));
  EXPECT_EQ(window->StatusText(1), "Complete");
  EXPECT_FALSE(window->RefusesClose());
  EXPECT_FALSE(window->BusyHeld());
  std::string all;
  for (const std::string& line : Lines(*window)) all += line + "\n";
  EXPECT_NE(all.find("|Success|"), std::string::npos) << all;
  EXPECT_NE(all.find("|Failure|"), std::string::npos) << all;
  EXPECT_NE(all.find("row depth=0 icon=8"), std::string::npos) << all;
}

// The result tree's pop-up: "Collapse" and "Expand" over the whole tree,
// "Copy cell value" of the focused cell, and "Copy results" with the
// clipboard and HTML copies.
TEST_F(PingScanWindowTest, TheResultPopUpCollapsesExpandsAndCopies) {
  MountDatabase();
  test::LoopbackListener listener;
  ASSERT_TRUE(listener.Start([](int) {}));
  TPingAndScan* window = OpenWindow(1);
  ASSERT_NE(window, nullptr);
  window->show();
  window->SearchForPC().setEditText(QStringLiteral("127.0.0.1"));
  window->ScanSelected().setChecked(true);
  window->CheckPort(static_cast<uint32_t>(listener.Port()));
  window->ExecuteIt().click();
  ASSERT_TRUE(RunToEnd(*window));
  RowTreeView& view = window->Results().View();
  EXPECT_EQ(view.contextMenuPolicy(), Qt::ActionsContextMenu);
  QStringList popup;
  QMenu* copyResults = nullptr;
  for (QAction* item : view.actions()) {
    popup << item->iconText();
    if (item->menu() != nullptr) copyResults = item->menu();
  }
  ASSERT_EQ(popup, (QStringList{"Collapse", "Expand", "Copy cell value", "Copy results"}));
  ASSERT_NE(copyResults, nullptr);
  const auto item = [&view](const char* text) {
    for (QAction* action : view.actions()) {
      if (action->iconText() == QString::fromLatin1(text)) return action;
    }
    return static_cast<QAction*>(nullptr);
  };
  const QModelIndex device = view.model()->index(0, 0);
  ASSERT_TRUE(view.isExpanded(device));
  item("Collapse")->trigger();
  EXPECT_FALSE(view.isExpanded(device));
  item("Expand")->trigger();
  EXPECT_TRUE(view.isExpanded(device));

  // The focused cell: the port row's result.
  view.setFocus();
  view.setCurrentIndex(view.model()->index(0, 2, device));
  item("Copy cell value")->trigger();
  EXPECT_EQ(services.clipboard.text, "Success");

  QStringList copies;
  for (QAction* action : copyResults->actions()) copies << action->objectName();
  ASSERT_EQ(copies, (QStringList{"Clipboard2", "HTML2"}));
  copyResults->actions()[0]->trigger();
  EXPECT_NE(services.clipboard.text.find("Success"), std::string::npos) << services.clipboard.text;
  EXPECT_NE(services.clipboard.text.find("Device filter: 127.0.0.1"), std::string::npos) << services.clipboard.text;
  const std::size_t opened = services.shell.opened.size();
  copyResults->actions()[1]->trigger();
  EXPECT_EQ(services.shell.opened.size(), opened + 1);
}

TEST_F(PingScanWindowTest, PingPassesStartTwoSecondsApart) {
  MountDatabase();
  TPingAndScan* window = OpenWindow();
  ASSERT_NE(window, nullptr);
  window->SearchForPC().setEditText(QStringLiteral("127.0.0.1"));
  window->PingRetry().setValue(3);
  window->ExecuteItClick();
  EXPECT_EQ(window->ExecuteIt().text(), QStringLiteral("Stop"));
  ASSERT_TRUE(RunToEnd(*window));
  EXPECT_EQ(window->PassNumber(), 3);
  const auto& device = window->Rows().Devices().at(0);
  ASSERT_EQ(device.passes.size(), 3u);
  for (size_t i = 0; i + 1 < device.passes.size(); ++i) {
    EXPECT_GE((device.passes[i].time.Value() - device.passes[i + 1].time.Value()) * 86400.0, 2.0 - 1e-6);
  }
  EXPECT_EQ(Lines(*window)[1].rfind("row depth=1 icon=6 value=0x0 texts=3 requests. Average: ", 0), 0u)
      << Lines(*window)[1];
  EXPECT_TRUE(window->VisualizeMe().isEnabled());
}

TEST_F(PingScanWindowTest, OrdersPickThePageAndTheFilter) {
  MountDatabase();
  TPingAndScan* window = OpenWindow(1);
  ASSERT_NE(window, nullptr);
  core->Dispatch(10, {10, 11, 0, 0, std::make_shared<std::string>("pc-01;10.0.0.9")});
  EXPECT_EQ(window->PageMode().currentIndex(), TPingAndScan::kPingPage);
  EXPECT_EQ(window->SearchForPC().currentText(), QStringLiteral("pc-01;10.0.0.9"));
  EXPECT_EQ(Order(10, 12, 0x0A000001), 1);
  EXPECT_EQ(window->SearchForPC().currentText(), QStringLiteral("10.0.0.1"));
  EXPECT_EQ(Order(10, 99), 0);
  // A stuck window leaves the order to a new one.
  window->SetFrozen(true);
  EXPECT_EQ(Order(10, 1), 1);
  EXPECT_EQ(Count(10), 2u);
}

TEST_F(PingScanWindowTest, NothingToProbePostsNoJobAndASwappedRangeIsPutRight) {
  MountDatabase();
  TPingAndScan* window = OpenWindow(1);
  ASSERT_NE(window, nullptr);
  window->SearchForPC().setEditText(QStringLiteral("127.0.0.1"));
  window->ScanSelected().setChecked(true);
  window->ExecuteIt().click();  // no port checked
  EXPECT_FALSE(window->Running());
  EXPECT_EQ(window->ExecuteIt().text(), QStringLiteral("Execute"));
  EXPECT_EQ(window->StatusText(1), "No port chosen: check the ports to scan under 'Specific ports'");
  window->ScanRange().setChecked(true);
  window->RangeFrom().setValue(90);
  window->RangeTo().setValue(80);
  window->ExecuteItClick();
  EXPECT_EQ(window->RangeFrom().value(), 80);
  EXPECT_EQ(window->RangeTo().value(), 90);
  ASSERT_TRUE(window->Running());
  EXPECT_EQ(window->Job()->ProbeList.size(), 12u);
  EXPECT_EQ(Order(10, 1), 1) << "a running window leaves the order to another";
  EXPECT_EQ(Count(10), 2u);
  ASSERT_TRUE(RunToEnd(*window));
}

// Port 0 typed as either end of a range stays as typed and is refused with
// the reason: nothing is scanned, and never another port in its place.
TEST_F(PingScanWindowTest, PortZeroIsRefusedNotReplaced) {
  MountDatabase();
  TPingAndScan* window = OpenWindow(1);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->PageMode().currentIndex(), TPingAndScan::kScanPage);
  window->SearchForPC().setEditText(QStringLiteral("127.0.0.1"));
  window->ScanRange().setChecked(true);
  for (QSpinBox* box : {&window->RangeFrom(), &window->RangeTo()}) {
    SCOPED_TRACE(box->objectName().toStdString());
    ASSERT_EQ(box->value(), 80);
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("0"));
    window->ExecuteIt().click();
    EXPECT_FALSE(window->Running());
    EXPECT_EQ(window->Job(), nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("0")) << "what was typed stays";
    EXPECT_EQ(window->StatusText(1), "Port 0 is no port to connect to: a range starts at port 1");
    EXPECT_EQ(window->ExecuteIt().text(), QStringLiteral("Execute"));
    box->setValue(80);
  }
}

// A target whose name does not resolve is shown failed with the reason,
// scanned or pinged, never with the done icon; pinged with IPv6 preferred
// it names no address (it once read ffff:ffff::).
TEST_F(PingScanWindowTest, ATargetThatDoesNotResolveShowsFailedAndWhy) {
  MountDatabase();
  TPingAndScan* window = OpenWindow(1);
  ASSERT_NE(window, nullptr);
  for (const int page : {TPingAndScan::kScanPage, TPingAndScan::kPingPage}) {
    SCOPED_TRACE(page);
    // The window that ended its scan takes the order to ping.
    if (page == TPingAndScan::kPingPage) ASSERT_EQ(Order(10, 10), 1);
    ASSERT_EQ(window->PageMode().currentIndex(), page);
    window->SearchForPC().setEditText(QStringLiteral("nohost.invalid"));
    window->RangeFrom().setValue(81);
    window->RangeTo().setValue(82);
    window->PingRetry().setValue(3);
    if (!window->PreferIPv6().isChecked()) window->PreferIPv6().trigger();
    window->ExecuteItClick();
    ASSERT_TRUE(RunToEnd(*window));
    const std::vector<std::string> lines = Lines(*window);
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    // One row says why: no time-outs, no average and no failed ports for
    // what was never sent.
    ASSERT_EQ(lines.size(), 2u) << all;
    EXPECT_EQ(lines[0], "row depth=0 icon=5 value=0x" + std::string(page == TPingAndScan::kScanPage ? "0" : "3") +
                            " texts=nohost.invalid");
    EXPECT_EQ(lines[1].rfind("row depth=1 icon=5 value=0x0 texts=could not resolve nohost.invalid: ", 0), 0u) << all;
  }
}

TEST_F(PingScanWindowTest, AJobTheEngineGaveUpOnEndsTheRun) {
  MountDatabase();
  for (int32_t status : {kJobRejected, kJobUnbalanced}) {
    // No engine: the post is dropped, and the job's status is set as the
    // engine leaves a job it refused or could not balance (final, never 99).
    TPingAndScan* window = OpenWindow(1, false);
    ASSERT_NE(window, nullptr);
    window->SearchForPC().setEditText(QStringLiteral("127.0.0.1"));
    window->ExecuteItClick();
    Drain();
    ASSERT_TRUE(window->Running());
    window->Job()->JobStatus = status;
    window->Timer1Timer();
    EXPECT_FALSE(window->Running()) << status;
    EXPECT_EQ(window->StatusText(1), JobStatusText(status));
    EXPECT_FALSE(window->RefusesClose());
    EXPECT_FALSE(window->BusyHeld());
    EXPECT_EQ(window->ExecuteIt().text(), QStringLiteral("Execute"));
    core->CloseAllWindows();
  }
}

TEST_F(PingScanWindowTest, APortTestAnswersInAFreshWindowWithCompletionOrTheFailedPorts) {
  MountDatabase();
  test::LoopbackListener listener;
  ASSERT_TRUE(listener.Start([](int) {}));
  const auto open = static_cast<uint16_t>(listener.Port());
  const auto closed = static_cast<uint16_t>(test::UnusedLoopbackTcpPort());
  struct Case {
    std::vector<uint16_t> ports;
    std::vector<int32_t> failures;  // the event's data; none: 100
    std::string verdict;
  };
  for (const Case& c : {Case{{open}, {}, "Ok green"},
                        Case{{open, closed}, {static_cast<int32_t>(0x10000u | closed)}, "The monitor created an event red"}}) {
    SCOPED_TRACE(c.verdict);
    mainOrders.clear();
    TPingAndScan* user = OpenWindow(1);
    ASSERT_NE(user, nullptr);
    const auto request = PostPortTest(c.ports, "127.0.0.1");
    ASSERT_EQ(Count(10), 2u) << "the user's window never takes a test";
    TPingAndScan* runner = Open<TPingAndScan>(10, 1);
    ASSERT_NE(runner, nullptr);
    ASSERT_TRUE(runner->Running());
    EXPECT_TRUE(runner->Testing());
    EXPECT_EQ(runner->PageMode().currentIndex(), TPingAndScan::kScanPage);
    EXPECT_EQ(runner->windowTitle(), QStringLiteral("Scan | Monitor Test"));
    EXPECT_EQ(runner->HandleOrder({10, 1, 0, 0}), 0) << "a runner takes no other order";
    ASSERT_TRUE(RunToEnd(*runner));
    EXPECT_TRUE(request->answered);
    EXPECT_TRUE(request->lines.empty()) << "the port runner leaves the lines alone";
    const std::vector<TovaOrderItem> answers = Answers(*request);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].extra, MonitorTestRequest::kStarted);
    const auto event = std::static_pointer_cast<EventObject>(answers[1].payload);
    if (c.failures.empty()) {
      EXPECT_EQ(answers[1].extra, MonitorTestRequest::kComplete);
      EXPECT_EQ(event, nullptr);
    } else {
      ASSERT_NE(event, nullptr);
      EXPECT_EQ(event->Data(), c.failures);
      EXPECT_EQ(event->MonitorId(), 7u);
      EXPECT_EQ(event->Kind(), kMonitorKindPort);
    }
    EXPECT_EQ(Verdict(*request, event.get()), c.verdict);
    EXPECT_EQ(Count(10), 1u) << "the runner closed";
    core->CloseAllWindows();
    Drain();
  }
}

TEST_F(PingScanWindowTest, ATestWithNothingToProbeAnswersAbortedAndCloses) {
  MountDatabase();
  StartCore();
  core->RegisterFactory(10, TPingAndScan::Factory(bundle, *settings));
  // A target that matches no device (blank) leaves nothing to probe: no job.
  const auto request = PostPortTest({80}, "  ");
  Drain();
  EXPECT_TRUE(request->answered);
  const std::vector<TovaOrderItem> answers = Answers(*request);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1].extra, MonitorTestRequest::kAborted);
  EXPECT_EQ(Count(10), 0u);
}

}  // namespace
}  // namespace qv
