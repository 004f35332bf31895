#include "console/editors/qt/select_form.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeView>

#include "console/framework/qt/limited_edits.h"
#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "tests/console/editors/editor_fixture.h"

namespace qv {
namespace {

QModelIndex FindIndex(TSelectForm& form, const QString& text) {
  const QModelIndexList found = form.Tree().model()->match(form.Tree().model()->index(0, 0), Qt::DisplayRole, text, 1,
                                                           Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? QModelIndex() : found.front();
}

class SelectFormTest : public ::testing::Test {
 protected:
  SelectFormTest() {
    domain = data.AddDomain("corp", 5);
    device = data.AddNode(1, 100, "alpha", 5);
    data.AddMonitor(1, kMonitorKindPort, "Web port");
    data.AddMonitor(3, kMonitorKindWmi, "Services");
  }
  test::EditorModel data;
  DomainWorkGroup* domain = nullptr;
  DynamicData* device = nullptr;
};

TEST_F(SelectFormTest, AFixedRowClickedStaysMixedAndOkReturnsTheCheckedIds) {
  device->flags |= kDdInheritMonitors;
  domain->AddMonitorId(3);
  TSelectForm form(nullptr, &data.model, kSelectMonitors | kSelectDeviceKinds | kSelectDomainItems, 64,
                   {.node = device});
  QAbstractItemModelTester tester(form.Tree().model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(form.windowTitle(), "Select monitors");
  EXPECT_FALSE(form.PortNumber().isVisibleTo(&form));
  const QModelIndex fixed = FindIndex(form, "Services");
  ASSERT_TRUE(fixed.isValid());
  EXPECT_TRUE(form.Tree().isExpanded(fixed.parent()));
  EXPECT_TRUE(form.Tree().model()->setData(fixed, Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(fixed.data(Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);
  const QModelIndex own = FindIndex(form, "Web port");
  form.Tree().model()->setData(own, Qt::Checked, Qt::CheckStateRole);
  EXPECT_EQ(form.Panel(0).text(), "2 selected items");
  EXPECT_EQ(form.Panel(1).text(), "0 available.  (1 other item(s) cannot be changed)");

  form.findChild<QPushButton*>("OkButton")->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(form.Result().Ids(), std::vector<std::int16_t>{1});
}

TEST_F(SelectFormTest, ThePortSpinStopsAt65535AndAddChecksTheRow) {
  data.AddPortName(22, "ssh");
  MonitorObject* monitor = data.AddMonitor(40, kMonitorKindPort, "Ports");
  monitor->SetPort(0, 22, true);
  TSelectForm form(nullptr, &data.model, kSelectPorts, kMonitorPortSlots, {.ports = &monitor->Image().ports});
  EXPECT_TRUE(form.PortNumber().isVisibleTo(&form));
  EXPECT_EQ(form.PortNumber().maximum(), 65535);
  EXPECT_EQ(form.PortNumber().minimum(), 1);
  form.PortNumber().setValue(65536);
  EXPECT_EQ(form.PortNumber().value(), 65535);
  form.findChild<QPushButton*>("AddPortNumber")->click();
  const QModelIndex added = FindIndex(form, "65535");
  ASSERT_TRUE(added.isValid());
  EXPECT_EQ(added.data(Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(form.Tree().currentIndex(), added);
  form.OkButtonClick();
  EXPECT_EQ(form.Result().Ports(), (std::vector<std::uint16_t>{65535, 22}));
}

// The port number typed, Add clicked with the mouse: the whole text is the
// port added, or nothing is added and the range is said.
TEST_F(SelectFormTest, AddTakesThePortAsTypedOrRefusesItWithTheRange) {
  MonitorObject* monitor = data.AddMonitor(40, kMonitorKindPort, "Ports");
  TSelectForm form(nullptr, &data.model, kSelectPorts, kMonitorPortSlots, {.ports = &monitor->Image().ports});
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  auto& port = static_cast<NumberEdit&>(form.PortNumber());
  QString said;
  QObject::connect(&port, &NumberEdit::Refused, [&said](const QString& text) { said = text; });
  auto* add = form.findChild<QPushButton*>("AddPortNumber");
  const auto type = [&](const QString& text) {
    port.setFocus();
    port.selectAll();
    QTest::keyClicks(&port, text);
    QTest::mouseClick(add, Qt::LeftButton);
  };
  for (const QString& typed : {QStringLiteral("0"), QStringLiteral("-5"), QStringLiteral("99999999")}) {
    SCOPED_TRACE(typed.toStdString());
    said.clear();
    type(typed);
    EXPECT_EQ(said, QStringLiteral("Enter a value between 1 and 65535"));
    EXPECT_EQ(port.text(), typed);
    EXPECT_FALSE(FindIndex(form, QStringLiteral("3")).isValid()) << "the last value in range is not added";
    EXPECT_FALSE(FindIndex(form, QStringLiteral("5")).isValid());
  }
  said.clear();
  type(QStringLiteral("0007"));
  EXPECT_TRUE(said.isEmpty());
  EXPECT_TRUE(FindIndex(form, QStringLiteral("7")).isValid());
  form.OkButtonClick();
  EXPECT_EQ(form.Result().Ports(), (std::vector<std::uint16_t>{7}));
}

TEST_F(SelectFormTest, QueryEditorDeletesWithTheDeleteKeyAndCancelKeepsTheList) {
  std::vector<std::string> stored{"SELECT * FROM Win32_Service", "SELECT Name FROM Win32_Process"};
  {
    TSelectForm form(nullptr, &data.model, kSelectWmiQueries, 0, {}, &stored);
    EXPECT_EQ(form.windowTitle(), "WMI Query editor");
    EXPECT_TRUE(form.findChild<QPushButton*>("Button1")->isVisibleTo(&form));
    const QModelIndex first = form.Tree().model()->index(0, 0);
    EXPECT_TRUE(form.Tree().model()->flags(first) & Qt::ItemIsEditable);
    form.Tree().setCurrentIndex(first);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&form.Tree(), &release);
    EXPECT_EQ(form.Tree().model()->rowCount(), 1);
    form.findChild<QPushButton*>("Button2")->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
  }
  EXPECT_EQ(stored.size(), 2u);
  {
    TSelectForm form(nullptr, &data.model, kSelectWmiQueries, 0, {}, &stored);
    form.Tree().model()->setData(form.Tree().model()->index(0, 0), "edited", Qt::EditRole);
    form.findChild<QPushButton*>("OkButton")->click();
  }
  EXPECT_EQ(stored, (std::vector<std::string>{"edited", "SELECT Name FROM Win32_Process"}));
}

// Delete deletes the row the keys chose: after a deletion the next row is
// current and selected, and a second Delete takes it; Down then the Delete
// button takes the row Down moved to.
TEST_F(SelectFormTest, DeleteTakesTheRowTheKeysChose) {
  std::vector<std::string> stored{"a", "b", "c", "d"};
  TSelectForm form(nullptr, &data.model, kSelectWmiQueries, 0, {}, &stored);
  QTreeView& tree = form.Tree();
  const auto rows = [&] {
    std::vector<std::string> shown;
    for (int i = 0; i < tree.model()->rowCount(); ++i) shown.push_back(tree.model()->index(i, 0).data().toString().toStdString());
    return shown;
  };
  const auto pressDelete = [&] {
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&tree, &release);
  };
  tree.setCurrentIndex(tree.model()->index(0, 0));
  pressDelete();
  EXPECT_EQ(rows(), (std::vector<std::string>{"b", "c", "d"}));
  ASSERT_TRUE(tree.currentIndex().isValid());
  EXPECT_TRUE(tree.selectionModel()->isSelected(tree.currentIndex())) << "the row now current shows as chosen";
  pressDelete();
  EXPECT_EQ(rows(), (std::vector<std::string>{"c", "d"}));
  // Down, then the Delete button: it takes the row the keys moved to.
  QTest::keyClick(&tree, Qt::Key_Down);
  ASSERT_EQ(tree.currentIndex().data().toString(), "d");
  form.findChild<QPushButton*>("Button1")->click();
  EXPECT_EQ(rows(), (std::vector<std::string>{"c"}));
}

TEST_F(SelectFormTest, OtherModesShowAnEmptyFormCaptionedSelectForm) {
  TSelectForm form(nullptr, &data.model, 7, 0, {});
  EXPECT_EQ(form.windowTitle(), "SelectForm");
  EXPECT_EQ(form.Tree().model()->rowCount(), 0);
}

}  // namespace
}  // namespace qv
