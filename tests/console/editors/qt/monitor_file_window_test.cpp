// The monitor editor's files and test run off screen: the file dialogs of
// the console's services, and a stand-in runner of window kind 10 that
// answers the test order by script through the window-kind registry.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QLabel>
#include <QListView>
#include <QScreen>
#include <QTest>
#include <QTextEdit>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "console/editors/key_value_file.h"
#include "console/editors/monitor_test_request.h"
#include "console/editors/monitor_test_run.h"
#include "console/editors/qt/monitor_editor_window.h"
#include "console/framework/busy_count_token.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/tova_core.h"
#include "tests/console/editors/qt/editor_window_fixture.h"
#include "tests/support/console_service_fakes.h"

namespace qv {
namespace {

// Kind 10's stand-in: takes a test order, answers as its script says.
class StandInRunner : public TovaWindow {
 public:
  explicit StandInRunner(TovaActiveEditor& entry) : entry_(entry) {}
  int32_t HandleOrder(const TovaOrderItem& order) override {
    if (order.group != entry_.group) return 0;
    request = TestRequestOf(order);
    if (request == nullptr) return 0;
    ++taken;
    AnswerTest(*entry_.record, *request, MonitorTestRequest::kStarted);
    return 1;
  }
  int32_t Status() const override { return status; }
  std::string Caption() const override { return "Port Test"; }
  void Dispose() override { delete this; }

  void Answer(OrderValue v, std::shared_ptr<EventObject> event = nullptr) {
    AnswerTest(*entry_.record, *request, v, std::move(event));
    request.reset();
  }

  static inline StandInRunner* last = nullptr;
  std::shared_ptr<MonitorTestRequest> request;
  int taken = 0;
  int32_t status = 0;

 private:
  TovaActiveEditor& entry_;
};

class MonitorFileWindowTest : public test::EditorWindowFixture {
 protected:
  MonitorFileWindowTest() {
    MonitorObject port;
    port.Image().id = 1;
    port.Image().kind = kMonitorKindPort;
    port.Image().revision = 1;
    port.SetName("Web port");
    port.SetPort(0, 80, true);
    builder.AddMonitor(port);
    builder.settings.highestMonitorId = 1;
    Start();
  }
  void AddRunner() {
    core->RegisterFactory(10, [](TovaActiveEditor& entry) -> TovaWindow* {
      StandInRunner::last = new StandInRunner(entry);
      return StandInRunner::last;
    });
  }

  TMonitorEditor* Open() { return EditorWindowFixture::Open<TMonitorEditor>(12); }
  // One drain as the main window runs it: broadcasts go to every window.
  void Drain() {
    core->DrainOrders([&](const TovaOrderItem& order) {
      if (order.command >= TovaOrder::kBroadcastCommand) core->Dispatch(0, order);
    });
    core->Refresh();
  }
  std::string Details(TMonitorEditor& window) {
    return window.findChild<QTextEdit*>("MonitorDetails")->toPlainText().toStdString();
  }
};

TEST_F(MonitorFileWindowTest, ExportAndImportGoThroughTheFileDialogsAndAddTheExtension) {
  TMonitorEditor* window = Open();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->SelectMonitor(1));
  const std::filesystem::path chosen = home.Path() / "web";
  services.files.saveAnswer = chosen.string();
  window->ExportClick();
  ASSERT_TRUE(std::filesystem::exists(chosen.string() + ".ymf"));
  EXPECT_EQ(services.files.asked.back(), "Export Quorvantis Monitor|Quorvantis Monitor File|*.ymf|All file types|*.*");

  services.files.openAnswer = chosen.string() + ".ymf";
  window->ImportClick(true);
  EXPECT_EQ(services.files.asked.back(),
            "Import Quorvantis Monitor File|Quorvantis Monitor File|*.ymf|All file types|*.*");
  const MonitorObject* imported = settings->Model()->FindMonitorByName("Web port (2)", false, false, true);
  ASSERT_NE(imported, nullptr);
  EXPECT_TRUE(imported->HasOption(kMonitorTemplate));
  EXPECT_EQ(window->StatusPanel(2).text(), "1 templates");
  EXPECT_TRUE(settings->refreshMonitors);
}

// "Import" from the menu: a file that cannot be kept is refused with its
// reason and adds nothing; one with numbers out of range is added and the
// changed values are named.
TEST_F(MonitorFileWindowTest, TheImportMenuSaysWhatItRefusesAndWhatItChanged) {
  TMonitorEditor* window = Open();
  ASSERT_NE(window, nullptr);
  QAction* importItem = nullptr;
  for (QMenu* menu : window->findChildren<QMenu*>()) {
    if (menu->menuAction()->iconText() != QStringLiteral("Import")) continue;
    for (QAction* action : menu->actions()) {
      if (action->iconText() == QStringLiteral("Import")) importItem = action;
    }
  }
  ASSERT_NE(importItem, nullptr);
  const auto write = [&](const std::string& name, const std::string& bytes) {
    const std::string path = (home.Path() / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  };
  const std::string head = "Quorvantis Monitor File\r\nYMF Revision Min=1\r\n";
  std::string large = head + "Type=2\r\nName=Big\r\nPadding=";
  large.resize(kKeyValueFileSizeLimit + 1, 'x');
  const struct {
    std::string file;
    std::string shown;
  } refused[] = {
      {write("large.ymf", large), "it holds 65537 bytes, more than the 65536 allowed"},
      {write("odd.ymf", head + "Type=7\r\nName=Odd\r\n"),
       "The monitor type 7 is unknown to this version of Quorvantis. The monitor was not imported."},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.file);
    services.messages.shown.clear();
    services.files.openAnswer = c.file;
    importItem->trigger();
    ASSERT_EQ(services.messages.shown.size(), 1u);
    EXPECT_NE(services.messages.shown[0].text.find(c.shown), std::string::npos) << services.messages.shown[0].text;
    EXPECT_EQ(services.messages.shown[0].icon, MessageIcon::kError);
    EXPECT_EQ(window->StatusPanel(0).text(), "1 monitors");
  }
  services.messages.shown.clear();
  services.files.openAnswer = write("loud.ymf", head + "Type=2\r\nName=Loud\r\nSeverity=251\r\nIP Setup=[70000]\r\n");
  importItem->trigger();
  EXPECT_EQ(window->StatusPanel(0).text(), "2 monitors");
  const MonitorObject* loud = settings->Model()->FindMonitorByName("Loud", false, false, true);
  ASSERT_NE(loud, nullptr);
  EXPECT_EQ(loud->Image().severity, 99);
  EXPECT_EQ(loud->Image().ports.ports[0], 65535);
  ASSERT_EQ(services.messages.shown.size(), 1u);
  EXPECT_EQ(services.messages.shown[0].icon, MessageIcon::kWarning);
  EXPECT_EQ(services.messages.shown[0].text,
            "Values of the file that a monitor cannot hold were changed:\nSeverity: 251 lies outside 0 to 99; 99 was "
            "used\nIP Setup: 70000 lies outside 0 to 65535; 65535 was used");
}

TEST_F(MonitorFileWindowTest, APortTestReachesTheRunnerAndItsAnswerShowsTheVerdict) {
  AddRunner();
  TMonitorEditor* window = Open();
  ASSERT_TRUE(window->SelectMonitor(1));
  window->TestClick(0);
  EXPECT_EQ(window->StatusPanel(3).text(), "Launching monitor test");
  window->close();  // refused while the test runs
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(services.messages.shown.back().text,
            "A test is currently running. The editor cannot close before the test is completed.");
  Drain();  // the order reaches a new runner; its start answer is ignored
  ASSERT_NE(StandInRunner::last, nullptr);
  EXPECT_EQ(StandInRunner::last->taken, 1);
  EXPECT_EQ(StandInRunner::last->request->monitor.ports.ports[0], 80);
  Drain();
  EXPECT_EQ(window->StatusPanel(3).text(), "Launching monitor test");
  StandInRunner::last->Answer(MonitorTestRequest::kComplete);
  Drain();
  EXPECT_EQ(window->StatusPanel(3).text(), "Test complete");
  EXPECT_EQ(Details(*window).rfind("Test result: Ok", 0), 0u) << Details(*window);
  EXPECT_NE(Details(*window).find("Monitor completion time (sec): 0"), std::string::npos);
  window->CheckTest();
  EXPECT_EQ(window->StatusPanel(3).text(), "Test complete");
  window->close();
  EXPECT_FALSE(window->isVisible());
}

TEST_F(MonitorFileWindowTest, AnOrderNoWindowTakesEndsTheTestAsAborted) {
  TMonitorEditor* window = Open();
  ASSERT_TRUE(window->SelectMonitor(1));
  window->TestClick(0);
  Drain();  // no window of kind 10: the order and its request are dropped
  window->CheckTest();
  EXPECT_EQ(window->StatusPanel(3).text(), "Test aborted");
  window->close();
  EXPECT_FALSE(window->isVisible());
}

TEST_F(MonitorFileWindowTest, TheTestListOffersTheSortedDevicesAndStartsATestOnAClick) {
  AddRunner();
  TMonitorEditor* window = Open();
  ASSERT_TRUE(window->SelectMonitor(1));
  window->Editor().includeOfflineInTest = true;
  window->ShowTestTargets();
  auto* list = qobject_cast<QListView*>(window->TestTargetsPopup());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->model()->rowCount(), 1);
  EXPECT_EQ(list->model()->index(0, 0).data().toString(), "pc-01");
  emit list->clicked(list->model()->index(0, 0));
  Drain();
  ASSERT_NE(StandInRunner::last, nullptr);
  EXPECT_EQ(StandInRunner::last->request->target, "pc-01");
  StandInRunner::last->Answer(-5);
  Drain();
  EXPECT_EQ(window->StatusPanel(3).text(), "Test failed to complete. Error #5");
}

// The Test list drops down from an editor low on a 1366 x 768 desktop and
// opens whole on it; the device chosen in it, by a click or by Enter, is
// the one tested (the summary names it, not "Localhost"). Before, the list
// ran off the bottom of the screen and Enter tested nothing, so the next
// "Test" tried this machine.
TEST_F(MonitorFileWindowTest, TheTestListOpensOnTheScreenAndTestsTheDeviceChosen) {
  AddRunner();
  StandInRunner::last = nullptr;  // the runners of earlier tests are gone
  TMonitorEditor* window = Open();
  ASSERT_TRUE(window->SelectMonitor(1));
  window->Editor().includeOfflineInTest = true;
  const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
  window->move(window->x(), desktop.bottom() + 1 - window->frameGeometry().height());
  const struct {
    const char* way;
    std::function<void(QListView&)> choose;
  } ways[] = {
      {"a click",
       [](QListView& list) {
         QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.model()->index(0, 0)).center());
       }},
      {"Enter",
       [](QListView& list) {
         list.setCurrentIndex(list.model()->index(0, 0));
         QTest::keyClick(&list, Qt::Key_Return);
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    window->ShowTestTargets();
    auto* list = qobject_cast<QListView*>(window->TestTargetsPopup());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    EXPECT_TRUE(desktop.contains(list->frameGeometry()))
        << list->frameGeometry().y() << "+" << list->frameGeometry().height() << " on " << desktop.height();
    ASSERT_EQ(list->model()->index(0, 0).data().toString(), "pc-01");
    const int taken = StandInRunner::last != nullptr ? StandInRunner::last->taken : 0;
    way.choose(*list);
    EXPECT_FALSE(list->isVisible());
    Drain();
    ASSERT_TRUE(StandInRunner::last != nullptr && StandInRunner::last->taken == taken + 1) << "the choice started a test";
    EXPECT_EQ(StandInRunner::last->request->target, "pc-01");
    EXPECT_EQ(window->Editor().TestRun().Target(), "pc-01");
    StandInRunner::last->Answer(MonitorTestRequest::kComplete);
    Drain();
    EXPECT_EQ(window->StatusPanel(3).text(), "Test complete");
    EXPECT_NE(Details(*window).find("pc-01"), std::string::npos) << Details(*window);
  }
}

}  // namespace
}  // namespace qv
