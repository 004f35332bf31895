#include "console/framework/qt/console_main_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "console/framework/qt/tova_window_base.h"
#include "tests/support/console_service_fakes.h"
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

}  // namespace
}  // namespace qv
