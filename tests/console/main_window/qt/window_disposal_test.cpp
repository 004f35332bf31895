// Windows the console ends while one of their handlers waits in its own
// modal question: the order timer ticks inside the box's loop, and an
// unmount or the close-all order ends the window there. The window stays
// until the box has returned (the handler goes on with it, its entry and
// its record), does nothing more with the answer, and is disposed of at a
// tick after the box. Real message boxes, answered from a timer; before,
// the window was deleted inside the box's loop and its handler went on
// with freed memory (AddressSanitizer reports it).
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "common/model/engine_data.h"
#include "common/records/device_list.h"
#include "console/device_lists/qt/device_list_window.h"
#include "console/domains/qt/domain_window.h"
#include "console/framework/qt/qt_console_services.h"
#include "tests/console/device_lists/saved_list.h"
#include "tests/console/main_window/qt/main_window_fixture.h"

namespace qv {
namespace {

class WindowDisposalTest : public test::MainWindowFixture {
 protected:
  WindowDisposalTest() : MainWindowFixture("window-disposal-test") {}

  // A console with the database mounted, changes allowed, and real message
  // boxes from here on.
  std::unique_ptr<TQuorvantis> WritableConsole() {
    test::DatabaseBuilder builder;
    builder.settings.engineOptions &= ~kEngineOptionWriteAccessDeny;
    builder.AddDomain(DomainWorkGroup("home", 5, nullptr));
    builder.AddNode(test::MakeNode(1, "pc-01", 1, 5));
    auto console = MountedWindow(builder);
    AllowChanges(*console);
    bundle.messages = &boxes;
    return console;
  }

  // Runs `click`, which opens a question box: inside the box's loop,
  // `inTheBox` runs once; a few rounds of the loop later the box is
  // answered "Yes". Any further box is answered too and counted.
  void ClickAndEndInTheBox(const std::function<void()>& click, const std::function<void()>& inTheBox) {
    int rounds = 0;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      if (rounds++ == 0) {
        ++boxesShown;
        inTheBox();
        return;
      }
      if (rounds < 5) return;
      rounds = 0;
      QAbstractButton* yes = box->button(QMessageBox::Yes);
      (yes != nullptr ? yes : box->buttons().front())->click();
    });
    answer.start();
    click();
    answer.stop();
  }

  // Ticks until the window is gone (at most a second).
  static bool TicksUntilGone(TQuorvantis& console, const QPointer<QWidget>& window) {
    for (int wait = 0; wait < 100 && !window.isNull(); ++wait) {
      QTest::qWait(10);
      console.Tick();
    }
    return window.isNull();
  }

  QtMessageBoxService boxes;
  int boxesShown = 0;
};

TEST_F(WindowDisposalTest, AnUnmountWhileTheDomainsWindowAsksToDeleteEndsItAfterTheQuestion) {
  const auto console = WritableConsole();
  console->Core().MainRecord().Post(17, 1, 5, 0);
  console->Tick();
  const auto domains = OpenWindowsOf<TDomainGUI>(*console, 17);
  ASSERT_EQ(domains.size(), 1u);
  TDomainGUI& window = *domains[0];
  ASSERT_EQ(window.Information().CurrentId(), 5);
  const QPointer<QWidget> alive = &window;
  bool kept = false;
  bool deleted = true;
  ClickAndEndInTheBox([&] { deleted = window.Delete1Click(); },
                      [&] {
                        console->Core().MainRecord().Post(0, 7, 0, 0);  // File > Close
                        console->Tick();
                        console->Tick();  // the close-all order it leaves
                        kept = !alive.isNull();
                      });
  EXPECT_TRUE(kept) << "kept while its question was open";
  ASSERT_FALSE(alive.isNull());
  EXPECT_FALSE(deleted) << "the answer does nothing to a database let go of";
  EXPECT_EQ(window.Status(), -1);
  EXPECT_FALSE(console->Setup().IsMounted());
  EXPECT_EQ(boxesShown, 1) << "no error follows the answer";
  EXPECT_TRUE(TicksUntilGone(*console, alive)) << "disposed of after the question";
  EXPECT_TRUE(OpenWindowsOf<TDomainGUI>(*console, 17).empty());
}

TEST_F(WindowDisposalTest, TheCloseAllOrderWhileTheDeviceListEditorAsksEndsItAfterTheQuestion) {
  ASSERT_EQ(test::SaveXmlList(home.Path().string(), "lab", "Lab", "Lab machines", 1, {{"PC1", "desk", true}}), 1);
  const auto console = WritableConsole();
  console->Core().MainRecord().Post(20, 1, 0, 0);
  console->Tick();
  const auto editors = OpenWindowsOf<TDeviceListUI>(*console, 20);
  ASSERT_EQ(editors.size(), 1u);
  TDeviceListUI& window = *editors[0];
  window.SelectDevice("PC1");
  ASSERT_TRUE(window.DeleteDevice().isEnabled());
  const QPointer<QWidget> alive = &window;
  bool kept = false;
  ClickAndEndInTheBox([&] { QTest::mouseClick(&window.DeleteDevice(), Qt::LeftButton); },
                      [&] {
                        console->Core().MainRecord().Post(0, TovaWindowBase::kCloseWindow, 0, 0);
                        console->Tick();
                        kept = !alive.isNull();
                      });
  EXPECT_TRUE(kept) << "kept while its question was open";
  ASSERT_FALSE(alive.isNull());
  EXPECT_EQ(window.Status(), -1);
  EXPECT_EQ(boxesShown, 1) << "no \"removed\" message follows the answer";
  EXPECT_TRUE(TicksUntilGone(*console, alive)) << "disposed of after the question";
  DeviceListControl reread;
  ASSERT_GT(reread.Load(home.Path().string(), "Lab_QV.xml"), 0);
  ASSERT_NE(reread.FindEntry("PC1"), nullptr);
  EXPECT_EQ(reread.FindEntry("PC1")->deleted, 0) << "the answer of an ended window removes nothing";
}

}  // namespace
}  // namespace qv
