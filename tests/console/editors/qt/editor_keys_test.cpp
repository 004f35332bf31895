// The monitor and the response editor by the keyboard: the overview tree's
// current row is the chosen one. After the arrow keys moved it, the Menu
// key's and Shift+F10's pop-up, the Options menu (by Alt+letter) with its
// Copy, Edit and Delete, and the monitor's Test act on the row the keys
// chose, never on the row clicked last.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/monitor_object.h"
#include "common/records/response_object.h"
#include "console/editors/monitor_test_request.h"
#include "console/editors/monitor_test_run.h"
#include "console/framework/qt/row_tree_view.h"
#include "tests/console/editors/qt/editor_window_fixture.h"
#include "tests/support/qt/pop_up_keys.h"

namespace qv {
namespace {

class EditorKeysTest : public test::EditorWindowFixture {
 protected:
  EditorKeysTest() {
    // In chain order: the tree lists them by name.
    const struct {
      std::int16_t id;
      std::uint8_t kind;
      const char* name;
    } monitors[] = {{3, kMonitorKindPort, "Web port"},
                    {4, kMonitorKindSnmp, "Uptime"},
                    {1, kMonitorKindPort, "Microsoft SQL Port"},
                    {2, kMonitorKindPort, "Ping"}};
    for (const auto& m : monitors) {
      MonitorObject monitor;
      monitor.Image().id = m.id;
      monitor.Image().kind = m.kind;
      monitor.Image().revision = 1;
      monitor.SetName(m.name);
      builder.AddMonitor(monitor);
    }
    builder.settings.highestMonitorId = 4;
    for (const auto& [id, name] : {std::pair<std::int16_t, const char*>{2, "Page the night shift"},
                                   {1, "Mail the admins"}}) {
      ResponseObject mail;
      mail.Image().id = id;
      mail.Image().kind = kResponseKindMail;
      mail.Image().revision = 1;
      mail.Image().options = kResponseTriggerSeverity;
      mail.SetName(name);
      mail.SetTargets("ops@corp.example");
      builder.AddResponse(mail);
    }
    builder.settings.highestResponseId = 2;
    Start();
  }

  // The caption of the tree's current row.
  static std::string Current(const QAbstractItemView& tree) {
    return tree.currentIndex().siblingAtColumn(0).data().toString().toStdString();
  }

  // Every way the keyboard reaches Delete asks about `chosen`, none about
  // `clicked`; Edit and Copy open the wizard on `chosen`.
  void ExpectActionsOnTheChosenRow(EditorWindowFrame& window, QAbstractItemView& tree, const std::string& clicked,
                                   const std::string& chosen) {
    ASSERT_EQ(Current(tree), chosen);
    const std::pair<const char*, std::function<void()>> deletes[] = {
        {"Menu key", [&] { test::PressMenuKey(tree); }},
        {"Shift+F10", [&] { QTest::keyClick(&tree, Qt::Key_F10, Qt::ShiftModifier); }},
        {"Alt+O", [&] { QTest::keyClick(window.windowHandle(), Qt::Key_O, Qt::AltModifier); }},
    };
    for (const auto& [how, open] : deletes) {
      SCOPED_TRACE(how);
      // The keys go to the active window: the pop-up before may have left
      // the activation elsewhere.
      window.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
      tree.setFocus();
      services.messages.answers = {MessageResult::kNo};
      const std::size_t asked = services.messages.shown.size();
      EXPECT_EQ(test::ChooseFromPopUp(open, {QStringLiteral("Delete")}), "");
      ASSERT_EQ(services.messages.shown.size(), asked + 1) << "Delete asked nothing";
      const std::string question = services.messages.shown.back().text;
      EXPECT_NE(question.find(chosen), std::string::npos) << question;
      EXPECT_EQ(question.find(clicked), std::string::npos) << question;
      EXPECT_EQ(Current(tree), chosen);
    }
    for (const auto& [item, name] : {std::pair<const char*, std::string>{"Edit", chosen}, {"Copy", "Copy of " + chosen}}) {
      SCOPED_TRACE(item);
      window.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
      tree.setFocus();
      EXPECT_EQ(test::ChooseFromPopUp([&] { QTest::keyClick(window.windowHandle(), Qt::Key_O, Qt::AltModifier); },
                                      {QString::fromLatin1(item)}),
                "");
      QWidget* page = window.Pages().currentWidget();
      ASSERT_EQ(page->objectName(), "Name");
      EXPECT_EQ(page->findChild<QLineEdit*>("Name_Name")->text().toStdString(), name);
      window.CancelClick();
      // The overview again, the row the edit began on still chosen.
      EXPECT_EQ(Current(tree), chosen);
    }
  }
};

// The reported fault: Down from "Microsoft SQL Port" to "Ping", the Menu
// key, Delete asked about "Microsoft SQL Port".
TEST_F(EditorKeysTest, TheMonitorEditorActsOnTheRowTheKeysChose) {
  auto* window = Open<TMonitorEditor>(12);
  ASSERT_NE(window, nullptr);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  ASSERT_TRUE(window->SelectMonitor(1)) << "\"Microsoft SQL Port\", as a click chooses it";
  RowTreeView& tree = window->MonitorTreeView();
  tree.setFocus();
  QTest::keyClick(&tree, Qt::Key_Down);
  EXPECT_EQ(window->Editor().SelectedRow(), window->Editor().RecordRow(2));
  EXPECT_EQ(window->NextButton().text(), "Edit");
  ExpectActionsOnTheChosenRow(*window, tree, "Microsoft SQL Port", "Ping");

  // Test tests the monitor the keys chose.
  auto* test = window->findChild<QPushButton*>("TestMonitor");
  ASSERT_NE(test, nullptr);
  ASSERT_TRUE(test->isVisible());
  test->click();
  ASSERT_NE(window->Editor().TestRun().Request(), nullptr);
  EXPECT_EQ(window->Editor().TestRun().Request()->monitor.id, 2);
}

TEST_F(EditorKeysTest, TheResponseEditorActsOnTheRowTheKeysChose) {
  auto* window = Open<TResponseEditor>(13);
  ASSERT_NE(window, nullptr);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  ASSERT_TRUE(window->SelectResponse(1)) << "\"Mail the admins\", as a click chooses it";
  auto* tree = window->findChild<RowTreeView*>("DeviceList");
  ASSERT_NE(tree, nullptr);
  tree->setFocus();
  QTest::keyClick(tree, Qt::Key_Down);
  ExpectActionsOnTheChosenRow(*window, *tree, "Mail the admins", "Page the night shift");
}

// A group row chosen by the keys is the chosen row too: the record items
// are off, and Enter's "New" is what Next offers.
TEST_F(EditorKeysTest, AGroupRowReachedByTheKeysOffersNoRecordItems) {
  auto* window = Open<TMonitorEditor>(12);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->SelectMonitor(1));
  RowTreeView& tree = window->MonitorTreeView();
  tree.setFocus();
  QTest::keyClick(&tree, Qt::Key_Up);
  EXPECT_EQ(Current(tree), "Port monitor (3)");
  EXPECT_EQ(window->NextButton().text(), "New");
  services.messages.answers = {MessageResult::kNo};
  EXPECT_EQ(test::ChooseFromPopUp([&] { test::PressMenuKey(tree); }, {QStringLiteral("Delete")}),
            "disabled item Delete");
  EXPECT_TRUE(services.messages.shown.empty());
}

}  // namespace
}  // namespace qv
