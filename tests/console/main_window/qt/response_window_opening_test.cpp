// The "Response Wizard" item of the main window opens the response editor
// (window kind 13) through the main window's own tick.
#include <gtest/gtest.h>

#include <QAction>

#include "console/editors/qt/response_editor_window.h"
#include "tests/console/main_window/qt/main_window_fixture.h"

namespace qv {
namespace {

class ResponseWindowOpeningTest : public test::MainWindowFixture {
 protected:
  ResponseWindowOpeningTest() : MainWindowFixture("response-window-opening-test") {}
};

TEST_F(ResponseWindowOpeningTest, TheResponseWizardItemOpensKind13) {
  test::DatabaseBuilder builder;
  builder.AddNode(test::MakeNode(1, "pc-01", 1, 0xFFFF));
  const auto window = MountedWindow(builder);
  QAction* item = window->findChild<QAction*>(QStringLiteral("ResponseWizard1"));
  ASSERT_NE(item, nullptr);
  item->trigger();
  window->Tick();
  const auto editors = OpenWindowsOf<TResponseEditor>(*window, 13);
  ASSERT_EQ(editors.size(), 1u);
  EXPECT_TRUE(editors[0]->isVisible());
  EXPECT_EQ(editors[0]->windowTitle(), "Response Wizard");
}

}  // namespace
}  // namespace qv
