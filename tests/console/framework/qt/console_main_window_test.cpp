#include "console/framework/qt/console_main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <memory>

#include "common/connectors/batch_control.h"
#include "console/framework/qt/tova_window_base.h"
#include "console/framework/qt/wmi_status_window.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/device_logins.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

class StandIn : public TovaWindowBase {
 public:
  StandIn(TovaActiveEditor& entry, ConsoleServices& services, ConsoleMainWindow& main)
      : TovaWindowBase(entry, services), main_(main) {}
  bool timerRanDuringOrder = true;

 protected:
  int32_t HandleOwnOrder(const TovaOrderItem&) override {
    timerRanDuringOrder = main_.OrderTimer().isActive();
    return 1;
  }

 private:
  ConsoleMainWindow& main_;
};

class ConsoleMainWindowTest : public ::testing::Test {
 protected:
  ConsoleMainWindowTest() {
    options.servicePolling = false;
    options.masterFolder = folder.Path();
    options.choiceFolder = folder.Path();
    options.machineIdFile = folder.Path() / "none";
  }
  test::TempHome home;
  test::TempFolder folder;
  test::RecordingServices services;
  ConsoleServices bundle = services.Bundle();
  ClientSetupOptions options;
};

TEST_F(ConsoleMainWindowTest, TheOrderTimerDrainsEveryRecordAndStopsDuringATick) {
  ConsoleMainWindow window(options, &bundle);
  EXPECT_EQ(window.windowTitle(), "Quorvantis Server Monitoring");
  EXPECT_EQ(window.OrderTimer().interval(), 50);
  EXPECT_TRUE(window.OrderTimer().isActive());
  EXPECT_FALSE(window.WindowMenuItem().isEnabled());  // no window yet
  StandIn* opened = nullptr;
  window.Core().RegisterFactory(1, [&](TovaActiveEditor& entry) -> TovaWindow* {
    opened = new StandIn(entry, window.Services(), window);
    return opened;
  });

  // A web address travels as the order's own copy.
  {
    std::string address = "https://example.invalid/page";
    window.Core().MainRecord().PostCopy(0, ConsoleMainWindow::kOpenWebAddress, address);
  }
  window.Core().MainRecord().Post(1, 1, 0, 0);
  window.Tick();
  EXPECT_EQ(services.shell.opened, (std::vector<std::string>{"https://example.invalid/page"}));
  ASSERT_NE(opened, nullptr);
  EXPECT_FALSE(opened->timerRanDuringOrder);
  EXPECT_TRUE(window.OrderTimer().isActive());
  EXPECT_TRUE(window.WindowMenuItem().isEnabled());

  // The menu's item brings its window to the front through order 18000;
  // 32767 closes every window.
  ASSERT_EQ(window.WindowMenuItem().actions().size(), 1);
  window.WindowMenuItem().actions()[0]->trigger();
  EXPECT_EQ(window.Core().MainRecord().Inline().command, 18000);
  window.Core().MainRecord().Post(0, TovaWindowBase::kCloseWindow, 0, 0);
  window.Tick();
  EXPECT_TRUE(window.Core().OpenWindows().empty());
  EXPECT_FALSE(window.WindowMenuItem().isEnabled());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  window.Exit();
  EXPECT_FALSE(window.OrderTimer().isActive());
}

// The status windows on the desktop.
std::vector<TWMI_Status*> StatusWindows() {
  std::vector<TWMI_Status*> found;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* window = qobject_cast<TWMI_Status*>(widget)) found.push_back(window);
  }
  return found;
}

TEST_F(ConsoleMainWindowTest, OrderEightTwoHundredOneShowsTheJobsStatusWindow) {
  BatchQuery job;  // the posting window's; it outlives the engine here
  job.Targets = {"pc-01", "srv<02>"};
  job.QueryText = u"SELECT Name FROM Win32_Service";
  {
    ConsoleMainWindow window(options, &bundle);
    window.OrderTimer().stop();
    window.Core().MainRecord().Post(BatchControl::kGroup, kJobWql, 0, reinterpret_cast<OrderValue>(&job));
    window.Tick();
    ASSERT_EQ(job.JobStatus, kJobQueued);
    EXPECT_TRUE(StatusWindows().empty());

    // The caption travels as the order's own text, as a window posts it.
    auto caption = std::make_shared<std::string>("Monitor | Services");
    window.Core().MainRecord().Post(BatchControl::kGroup, BatchControl::kStatusWindowOrder, job.JobNumber,
                                    reinterpret_cast<OrderValue>(caption->c_str()), caption);
    caption.reset();
    window.Tick();
    ASSERT_EQ(StatusWindows().size(), 1u);
    TWMI_Status& status = *StatusWindows()[0];
    EXPECT_TRUE(status.isVisible());
    EXPECT_EQ(status.windowTitle(), "Monitor | Services");
    ASSERT_EQ(status.List().rowCount(), 2);
    EXPECT_EQ(status.List().item(1, 0)->text(), "srv<02>");
    EXPECT_EQ(status.List().item(1, 1)->text(), "Waiting");
    EXPECT_EQ(status.PanelText(0), "0 : 2");
    EXPECT_EQ(status.PanelText(1), "0 threads running");
    EXPECT_FALSE(status.HideButton().isVisibleTo(&status));  // a job by number

    // Closing only hides it; the order shows the same window again.
    status.close();
    EXPECT_FALSE(status.isVisible());
    window.Core().MainRecord().Post(BatchControl::kGroup, BatchControl::kStatusWindowOrder, job.JobNumber, 0);
    window.Tick();
    ASSERT_EQ(StatusWindows().size(), 1u);
    EXPECT_TRUE(status.isVisible());

    // "Abort" marks the job and the caption, once.
    status.AbortButton().click();
    status.AbortButton().click();
    EXPECT_NE(job.JobFlags & kJobAbortRequested, 0);
    EXPECT_EQ(status.windowTitle(), "[Aborting] Monitor | Services");
    window.Exit();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_TRUE(StatusWindows().empty());  // the engine took its windows along
}

// File > Open, Recent and Unmount replace the console's model while a job
// on more than four targets still has targets waiting for a worker: those
// targets read the model now current (here a device login of the new
// model), never the one that was freed.
TEST_F(ConsoleMainWindowTest, TheWaitingTargetsOfAJobReadTheModelOfTheDatabaseNowOpen) {
  BatchQuery job;  // the posting window's; it outlives the engine here
  job.Targets = {"pc-01", "pc-02", "pc-03", "pc-04", "pc-05", "pc-06"};
  job.Namespace = u"\\root\\cimv2";
  job.QueryText = u"SELECT Name FROM Win32_Service";
  job.UseDeviceSecurity = 1;
  {
    ConsoleMainWindow window(options, &bundle);
    window.OrderTimer().stop();
    window.Core().MainRecord().Post(BatchControl::kGroup, kJobWql, 0, reinterpret_cast<OrderValue>(&job));
    window.Tick();
    ASSERT_EQ(job.JobStatus, kJobQueued);
    // The engine's first tick starts four workers; the other two targets
    // wait for one of them to end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return job.JobStatus == kJobProcessing; }, 20000));
    window.Settings().UnmountDatabase();
    test::AddDeviceWithLogin(*window.Settings().Model(), "pc-05", 7005, 705, "LAB\\five");
    ASSERT_TRUE(QTest::qWaitFor([&] { return job.JobStatus == kJobFinished; }, 20000));
    EXPECT_EQ(job.TargetsDone, 6);
    EXPECT_EQ(test::LastResolvedLoginId(*window.Settings().Model()), 705);
    window.Exit();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace
}  // namespace qv
