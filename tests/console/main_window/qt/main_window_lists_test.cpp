#include "console/main_window/qt/main_window_lists.h"

#include <gtest/gtest.h>

#include <QBrush>
#include <QFont>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "console/framework/row_tree_export.h"
#include "tests/support/model_nodes.h"

namespace qv {
namespace {

// One monitor, "Disk C", on three devices without open events (all under
// "Ok"); events are added per device.
class MonitorMatrixViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto m = std::make_unique<MonitorObject>();
    m->Image().id = 1;
    m->Image().kind = kMonitorKindDiskMemory;
    m->SetName("Disk C");
    model_.InsertMonitorAtHead(std::move(m));
    for (uint32_t id = 1; id <= 3; ++id) {
      auto node = test::MakeNode(1, id, ("pc" + std::to_string(id)).c_str(), 1);
      node->optionsA |= kDdOptionMonitors;
      node->flags &= ~kDdInheritMonitors;
      node->monitorIds[0] = 1;
      model_.AppendNode(std::move(node));
    }
  }
  void AddEvents(uint32_t source, int count) {
    for (int i = 0; i < count; ++i) model_.Events().push_back(std::make_unique<EventObject>(1, source, false, 5));
  }
  void Fill() { lists_.FillMonitors(model_, {}, 600); }
  QModelIndex OkHead() {
    RowTreeModel& rows = lists_.MonitorModel();
    for (int i = 0; i < rows.rowCount(); ++i) {
      if (rows.data(rows.index(i, 0)).toString().startsWith("Ok")) return rows.index(i, 0);
    }
    return {};
  }
  // The "Ok" head's rows as (caption, monitor cell).
  std::vector<std::pair<std::string, std::string>> OkRows() {
    RowTreeModel& rows = lists_.MonitorModel();
    const QModelIndex head = OkHead();
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 0; i < rows.rowCount(head); ++i) {
      out.emplace_back(rows.data(rows.index(i, 0, head)).toString().toStdString(),
                       rows.data(rows.index(i, 3, head)).toString().toStdString());
    }
    return out;
  }

  EngineData model_;
  MainWindowLists lists_;
};

TEST_F(MonitorMatrixViewTest, ARefillKeepsTheRowsAndRepaintsCellsThatChanged) {
  Fill();
  RowTreeModel& rows = lists_.MonitorModel();
  const QPersistentModelIndex pc2 = rows.index(1, 0, OkHead());
  ASSERT_EQ(rows.data(pc2).toString(), "pc2");
  EXPECT_EQ(rows.data(pc2.sibling(pc2.row(), 3)).toString(), "Ok");

  // The rows' own values stay the same; only the counted events change.
  AddEvents(2, 3);
  std::vector<std::pair<QModelIndex, QModelIndex>> changed;
  QObject::connect(&rows, &QAbstractItemModel::dataChanged,
                   [&changed](const QModelIndex& from, const QModelIndex& to) { changed.emplace_back(from, to); });
  Fill();

  ASSERT_TRUE(pc2.isValid());
  EXPECT_EQ(rows.data(pc2).toString(), "pc2");
  const QModelIndex cell = pc2.sibling(pc2.row(), 3);
  EXPECT_EQ(rows.data(cell).toString(), "Error (3)");
  EXPECT_EQ(rows.data(cell, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
  EXPECT_TRUE(rows.data(cell, Qt::FontRole).value<QFont>().bold());
  EXPECT_EQ(rows.data(pc2.sibling(0, 3)).toString(), "Ok");
  EXPECT_FALSE(rows.data(pc2.sibling(0, 3), Qt::ForegroundRole).isValid());

  bool told = false;
  for (const auto& [from, to] : changed) {
    told |= from.parent() == cell.parent() && from.row() <= cell.row() && cell.row() <= to.row() &&
            from.column() <= 3 && 3 <= to.column();
  }
  EXPECT_TRUE(told) << "the view is not told that the surviving row's cell changed";
}

TEST_F(MonitorMatrixViewTest, SortingAndCopiesUseTheComputedCells) {
  AddEvents(2, 2);
  AddEvents(3, 1);
  Fill();
  using Rows = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(OkRows(), (Rows{{"pc1", "Ok"}, {"pc2", "Error (2)"}, {"pc3", "Error"}}));

  lists_.MonitorModel().sort(3, Qt::AscendingOrder);
  EXPECT_EQ(OkRows(), (Rows{{"pc3", "Error"}, {"pc2", "Error (2)"}, {"pc1", "Ok"}}));
  lists_.MonitorModel().sort(3, Qt::DescendingOrder);
  EXPECT_EQ(OkRows(), (Rows{{"pc1", "Ok"}, {"pc2", "Error (2)"}, {"pc3", "Error"}}));

  std::vector<std::string> headers;
  for (const MonitorListColumn& column : lists_.LastMonitorFill().columns.All()) headers.push_back(column.caption);
  const std::string text = RowTreeAsText(lists_.MonitorTree(), headers, lists_.MonitorTexts());
  EXPECT_NE(text.find("\tpc1\t\t0\tOk\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\tpc2\t\t0\tError (2)\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Ok. 3 devices and users\t\t\t\r\n"), std::string::npos) << text;

  // The list view has no monitor cells: its texts are the rows' own.
  lists_.ToggleView(model_, {}, 600);
  const std::string list = RowTreeAsText(lists_.MonitorTree(), {"Monitor", "Information"}, lists_.MonitorTexts());
  EXPECT_EQ(list.find("Error (2)"), std::string::npos) << list;
  EXPECT_NE(list.find("Disk C"), std::string::npos) << list;
}

}  // namespace
}  // namespace qv
