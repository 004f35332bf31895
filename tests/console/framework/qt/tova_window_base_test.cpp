#include "console/framework/qt/tova_window_base.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "console/framework/qt/qt_window_menu.h"
#include "platform/data_folder.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

// A window of group 1 that takes command 1 and records the rest.
class StandInWindow : public TovaWindowBase {
 public:
  StandInWindow(TovaActiveEditor& entry, ConsoleServices& services) : TovaWindowBase(entry, services) {
    setWindowTitle("stand-in");
  }
  int dataChanged = 0;

 protected:
  int32_t HandleOwnOrder(const TovaOrderItem& order) override { return order.command == 1 ? 1 : 0; }
  void OnDataChanged(const TovaOrderItem&) override { ++dataChanged; }
  void ShowStatusText(const std::string& text) override { status.push_back(text); }

 public:
  std::vector<std::string> status;
};

class WindowBaseTest : public ::testing::Test {
 protected:
  WindowBaseTest() {
    core.RegisterFactory(1, [this](TovaActiveEditor& entry) -> TovaWindow* {
      auto* window = new StandInWindow(entry, bundle);
      windows.push_back(window);
      return window;
    });
  }
  StandInWindow* Open() {
    core.Dispatch(1, {1, 1, 0, 0, {}});
    return static_cast<StandInWindow*>(windows.back().data());
  }
  // One tick as the main window runs it; the group-0 orders it ran are
  // noted in `mainOrders`.
  void Tick() {
    core.DrainOrders([this](const TovaOrderItem& order) {
      mainOrders.push_back(order.command);
      if (order.command >= 16384) core.Dispatch(0, order);
      core.Refresh();
    });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  int Ran(int32_t command) const { return static_cast<int>(std::count(mainOrders.begin(), mainOrders.end(), command)); }

  test::TempHome home;
  test::RecordingServices services;
  ConsoleServices bundle = services.Bundle();
  QMenu menu;
  std::vector<int32_t> clicked;
  QtWindowMenu windowMenu{menu, [this](int32_t tag) { clicked.push_back(tag); }};
  TovaCore core{&windowMenu};
  std::vector<QPointer<QWidget>> windows;
  std::vector<int32_t> mainOrders;
};

TEST_F(WindowBaseTest, AWindowShowsOnItsFirstOrderAndClosesThroughTheRegistry) {
  StandInWindow* window = Open();
  EXPECT_TRUE(window->isVisible());
  core.Refresh();
  ASSERT_EQ(menu.actions().size(), 1);
  EXPECT_EQ(menu.actions()[0]->text(), "Device Information: stand-in");
  menu.actions()[0]->trigger();
  EXPECT_EQ(clicked, (std::vector<int32_t>{core.OpenWindows()[0]->instance}));

  window->close();
  EXPECT_FALSE(window->isVisible());  // hidden at once
  EXPECT_EQ(window->Status(), -1);
  EXPECT_EQ(core.OpenWindows()[0]->record->Inline().command, TovaWindowBase::kCloseRefresh);
  Tick();
  EXPECT_TRUE(core.OpenWindows().empty());
  EXPECT_TRUE(menu.actions().isEmpty());
  EXPECT_FALSE(menu.isEnabled());
  EXPECT_TRUE(windows[0].isNull());  // destroyed by the deferred delete
}

TEST_F(WindowBaseTest, TheRefuseCloseFlagAndTheOnceFlagRefuseTheClose) {
  StandInWindow* window = Open();
  window->SetRefuseClose(true);
  window->close();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->Status(), 0);
  window->SetRefuseClose(false);
  window->StayOpenOnce();
  window->close();
  EXPECT_TRUE(window->isVisible());
  window->close();  // the flag held once only
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->Status(), -1);
}

TEST_F(WindowBaseTest, BroadcastsAndOtherGroupsOrders) {
  StandInWindow* first = Open();
  const int32_t instance = core.OpenWindows()[0]->instance;
  EXPECT_EQ(first->HandleOrder({0, TovaWindowBase::kBringToFront, instance, 0, {}}), 1);
  EXPECT_EQ(first->HandleOrder({0, TovaWindowBase::kBringToFront, instance + 100, 0, {}}), 0);
  EXPECT_EQ(first->HandleOrder({0, TovaWindowBase::kHideAll, 0, 0, {}}), 0);
  EXPECT_FALSE(first->isVisible());
  EXPECT_EQ(first->HandleOrder({0, TovaWindowBase::kShowAll, 0, 0, {}}), 0);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->HandleOrder({0, TovaWindowBase::kDataChanged, 0, 0, {}}), 0);
  EXPECT_EQ(first->dataChanged, 1);
  EXPECT_EQ(first->HandleOrder({2, 1, 0, 0, {}}), 0);  // another kind's order
  EXPECT_EQ(first->HandleOrder({0, TovaWindowBase::kCloseWindow, 0, 0, {}}), 0);
  EXPECT_EQ(first->Status(), -1);
}

TEST_F(WindowBaseTest, StickFreezesAndAFrozenWindowMakesTheRegistryOpenAnother) {
  StandInWindow* first = Open();
  first->StickAction()->trigger();
  EXPECT_TRUE(first->Frozen());
  EXPECT_EQ(first->StickAction()->text(), "Unstick");
  EXPECT_EQ(first->HandleOrder({1, 1, 0, 0, {}}), 0);
  Open();
  EXPECT_EQ(core.OpenWindows().size(), 2u);
  first->StickAction()->trigger();
  EXPECT_EQ(first->StickAction()->text(), "Stick");
}

TEST_F(WindowBaseTest, HideAllAndShowAllSpareTheMainWindow) {
  QWidget mainWindow;
  mainWindow.show();
  StandInWindow* window = Open();
  core.MainRecord().Post(0, TovaWindowBase::kHideAll, 0, 0);
  Tick();
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(mainWindow.isVisible());
  core.MainRecord().Post(0, TovaWindowBase::kShowAll, 0, 0);
  Tick();
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(mainWindow.isVisible());
}

TEST_F(WindowBaseTest, HelpOpensThePageUnderTheProgramFolder) {
  StandInWindow* window = Open();
  window->OpenHelp(HelpTopic::kDetails);
  ASSERT_EQ(services.shell.opened.size(), 1u);
  EXPECT_EQ(services.shell.opened[0], (ProgramFolder() / "help" / "details.htm").string());
  EXPECT_EQ(window->status, (std::vector<std::string>{"Launching the help file"}));
}

TEST_F(WindowBaseTest, CopiesEndWithTheFooterAndEscapeEveryText) {
  StandInWindow* window = Open();
  window->CopyAsText("line one");
  const std::string text = services.clipboard.text;
  EXPECT_EQ(text.rfind("line one\r---------\rQuorvantis Server Monitoring copytime: ", 0), 0u);
  EXPECT_EQ(text.substr(text.size() - 19), *services.clock.Now().SecondsText());

  ASSERT_TRUE(window->CopyLinesAsHtml("copy_device.html", "pc-01 <web> & \"files\"", {"<b>pc-01</b> & friends"}));
  const std::string path = (DataFolder() / "copy_device.html").string();
  ASSERT_EQ(services.shell.opened.back(), path);
  std::ifstream in(path);
  std::stringstream page;
  page << in.rdbuf();
  EXPECT_NE(page.str().find("&lt;b&gt;pc-01&lt;/b&gt; &amp; friends"), std::string::npos);
  EXPECT_EQ(page.str().find("<b>pc-01"), std::string::npos);
  EXPECT_NE(page.str().find("| pc-01 &lt;web&gt; &amp; &quot;files&quot;</title>"), std::string::npos)
      << page.str();

  // The page stays in the data folder: names with a folder part are refused.
  const size_t opened = services.shell.opened.size();
  for (const char* name : {"", "../copy.html", "sub/copy.html", "/tmp/copy.html", "..", "."}) {
    EXPECT_FALSE(window->CopyLinesAsHtml(name, "t", {"x"})) << name;
  }
  EXPECT_EQ(services.shell.opened.size(), opened);
}

TEST_F(WindowBaseTest, TheCloseOrderGoesBehindTheOrdersWaitingInTheRecord) {
  StandInWindow* window = Open();
  Tick();
  mainOrders.clear();
  // Posted just before the close: the close must not discard it.
  window->Post(0, BusyCountToken::kLower);
  window->close();
  window->close();  // a second close asks for no second refresh
  EXPECT_EQ(core.OpenWindows()[0]->record->PendingCount(), 2);
  Tick();
  EXPECT_EQ(mainOrders, (std::vector<int32_t>{BusyCountToken::kLower, TovaWindowBase::kCloseRefresh}));
  EXPECT_TRUE(core.OpenWindows().empty());
}

TEST_F(WindowBaseTest, ReplaceKeepsItsPayloadUntilTheOrderRan) {
  StandInWindow* window = Open();
  Tick();
  mainOrders.clear();
  auto address = std::make_shared<std::string>("https://example.invalid/");
  std::weak_ptr<std::string> held = address;
  window->Post(0, 81, 1);
  window->Replace(0, 80, reinterpret_cast<OrderValue>(address.get()), 0, address);
  address.reset();
  const TovaOrder& record = *core.OpenWindows()[0]->record;
  ASSERT_EQ(record.PendingCount(), 1);
  ASSERT_NE(record.Inline().Payload<std::string>(), nullptr);
  EXPECT_EQ(*record.Inline().Payload<std::string>(), "https://example.invalid/");
  Tick();
  EXPECT_EQ(mainOrders, (std::vector<int32_t>{80}));
  EXPECT_TRUE(held.expired());
}

// Each way a window ends gives its busy count back exactly once; the count
// was taken exactly once however often the window asked.
TEST_F(WindowBaseTest, TheBusyCountIsTakenOnceAndGivenBackOnceHoweverTheWindowEnds) {
  const struct {
    const char* way;
    std::function<void(StandInWindow&)> end;
  } ways[] = {
      {"close", [](StandInWindow& window) { window.close(); }},
      {"status -1",
       [this](StandInWindow& window) {
         window.SetStatus(-1);
         core.Refresh();
       }},
      {"order 32767", [this](StandInWindow&) { core.MainRecord().Post(0, TovaWindowBase::kCloseWindow, 0, 0); }},
      {"CloseAllWindows", [this](StandInWindow&) { core.CloseAllWindows(); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    mainOrders.clear();
    StandInWindow* window = Open();
    QPointer<QWidget> alive = window;
    window->SetBusy(true);
    window->SetBusy(true);
    EXPECT_TRUE(window->BusyHeld());
    Tick();
    EXPECT_EQ(Ran(BusyCountToken::kRaise), 1);
    way.end(*window);
    Tick();
    Tick();
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(Ran(BusyCountToken::kRaise), 1);
    EXPECT_EQ(Ran(BusyCountToken::kLower), 1);
  }
}

TEST_F(WindowBaseTest, AGivenBackCountIsNotGivenBackAgainWhenTheWindowEnds) {
  StandInWindow* window = Open();
  window->SetBusy(true);
  window->SetBusy(false);
  window->SetBusy(false);
  EXPECT_FALSE(window->BusyHeld());
  window->close();
  Tick();
  Tick();
  EXPECT_EQ(Ran(BusyCountToken::kRaise), 1);
  EXPECT_EQ(Ran(BusyCountToken::kLower), 1);
}

// A kind that answers more orders than the common part: it sees every order
// first and hands the rest on.
class ExtendedWindow : public StandInWindow {
 public:
  using StandInWindow::StandInWindow;
  int32_t HandleOrder(const TovaOrderItem& order) override {
    if (order.command == TovaWindowBase::kDataChanged) ++broadcastsSeen;
    return StandInWindow::HandleOrder(order);
  }
  int broadcastsSeen = 0;
};

TEST_F(WindowBaseTest, AKindCanExtendTheOrderHandler) {
  core.RegisterFactory(2, [this](TovaActiveEditor& entry) -> TovaWindow* {
    auto* window = new ExtendedWindow(entry, bundle);
    windows.push_back(window);
    return window;
  });
  core.Dispatch(2, {2, 1, 0, 0, {}});
  auto* window = static_cast<ExtendedWindow*>(windows.back().data());
  core.MainRecord().Post(0, TovaWindowBase::kDataChanged, 0, 0);
  Tick();
  EXPECT_EQ(window->broadcastsSeen, 1);
  EXPECT_EQ(window->dataChanged, 1);  // the common part still ran
  core.MainRecord().Post(0, TovaWindowBase::kCloseWindow, 0, 0);
  Tick();
  EXPECT_TRUE(core.OpenWindows().empty());
}

}  // namespace
}  // namespace qv
