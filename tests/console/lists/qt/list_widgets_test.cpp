#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QBrush>
#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <vector>

#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/lists/qt/list_view_binding.h"
#include "console/lists/qt/selection_widgets.h"
#include "console/lists/record_list_fill.h"
#include "tests/console/lists/list_fixture.h"

namespace qv {
namespace {

using RowId = TreeRowTree::RowId;

QColor BackgroundOf(const QModelIndex& index) { return index.data(Qt::BackgroundRole).value<QBrush>().color(); }
QColor ForegroundOf(const QModelIndex& index) { return index.data(Qt::ForegroundRole).value<QBrush>().color(); }

class ListWidgets : public ::testing::Test {
 protected:
  ListWidgets() : handler(nullptr, &settings), model(tree) {
    settings.AddDomain("corp", 1);
    model.SetHeaders({"Name", "Status", "IPv4"});
  }
  test::FakeListSettings settings;
  VListViewHandler handler;
  RowTree tree;
  RowTreeModel model;
};

TEST_F(ListWidgets, RecordListRolesThroughTheModel) {
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  ListViewBinding binding(model, handler, kRecordListKind);
  binding.SetColumnTags({0, 1, 2});
  DynamicData* server = settings.AddNode(3, 1, "srv", 1);
  DynamicData* pc = settings.AddNode(1, 2, "pc", 1, false);
  pc->basic.openEvents = 2;
  pc->plus.identity.ipv4 = 0x0A000005;
  handler.FillRecordList(tree, settings.model.FirstDevice(), 3, 0xFFFFFFFFu, binding.CurrentSort());

  const QModelIndex head = model.index(0, 0);
  EXPECT_EQ(head.data().toString(), "corp");
  EXPECT_TRUE(head.data(Qt::FontRole).value<QFont>().bold());
  EXPECT_EQ(BackgroundOf(head), QColor(223, 223, 191));
  const QModelIndex pcName = model.index(0, 0, head);
  EXPECT_EQ(pcName.data().toString(), "pc");
  EXPECT_EQ(model.index(0, 2, head).data().toString(), "10.0.0.5");
  EXPECT_EQ(model.index(0, 1, head).data().toString(), "Offline. ");
  EXPECT_EQ(BackgroundOf(pcName), QColor(215, 215, 215));
  EXPECT_EQ(ForegroundOf(pcName), QColor(255, 0, 0));
  EXPECT_TRUE(pcName.data(Qt::FontRole).value<QFont>().bold());
  const QModelIndex srvName = model.index(1, 0, head);
  EXPECT_EQ(srvName.data().toString(), "srv");
  EXPECT_TRUE(srvName.data(Qt::FontRole).value<QFont>().bold());
  EXPECT_FALSE(srvName.data(Qt::BackgroundRole).isValid());  // the tree's colour
  EXPECT_FALSE(model.index(1, 1, head).data(Qt::FontRole).isValid());  // the tree's own style

  // A refill after the server went offline keeps both rows in place.
  const QPersistentModelIndex kept(srvName);
  server->basic.pingResult = test::kOfflinePing;
  handler.FillRecordList(tree, settings.model.FirstDevice(), 3, 0xFFFFFFFFu, binding.CurrentSort());
  ASSERT_TRUE(kept.isValid());
  EXPECT_EQ(kept.data().toString(), "srv");
  EXPECT_EQ(BackgroundOf(kept), QColor(215, 215, 215));

  binding.SortRecords(2, SortDirection::kDescending);
  EXPECT_EQ(model.index(0, 0, head).data().toString(), "pc");
  binding.SortRecords(0, SortDirection::kDescending);
  EXPECT_EQ(model.index(0, 0, head).data().toString(), "srv");
}

TEST_F(ListWidgets, ARecordListBoundToAnotherKindShowsPlainRowsAndSortsNoRecords) {
  ListViewBinding binding(model, handler, kRecordListKind);
  binding.SetColumnTags({0, 1, 2});
  RowTreeView view;
  view.SetRowModel(&model);
  binding.AttachView(view);
  TreeRowRecord row;
  row.caption = "Information";
  row.flags = 1;
  tree.AppendRow(TreeRowTree::kNoRow, row);
  EXPECT_EQ(model.index(0, 0).data().toString(), "---");  // a record cell without a record

  binding.SetKind(1);
  EXPECT_EQ(model.index(0, 0).data().toString(), "Information");
  EXPECT_TRUE(model.index(0, 0).data(Qt::FontRole).value<QFont>().bold());
  // A header click no longer sorts by record columns.
  emit view.headerClicked(2);
  EXPECT_EQ(binding.CurrentSort().code, 0);

  binding.SetKind(kRecordListKind);
  EXPECT_EQ(model.index(0, 0).data().toString(), "---");
  emit view.headerClicked(2);
  EXPECT_EQ(binding.CurrentSort().code, 2);
}

TEST_F(ListWidgets, NodeListsPaintTheirFlagBits) {
  ListViewBinding binding(model, handler, 1);
  TreeRowRecord row;
  row.caption = "Italic";
  row.flags = 0x0403 | 0x3000;
  tree.AppendRow(TreeRowTree::kNoRow, row);
  const QModelIndex index = model.index(0, 0);
  const QFont font = index.data(Qt::FontRole).value<QFont>();
  EXPECT_TRUE(font.italic());
  EXPECT_FALSE(font.bold());
  EXPECT_EQ(ForegroundOf(index), QColor(255, 0, 0));
  EXPECT_EQ(BackgroundOf(index), QColor(239, 239, 207));
  binding.SetSelectedInFocus([](RowId) { return true; });
  EXPECT_EQ(ForegroundOf(index), QColor(255, 255, 255));
}

TEST_F(ListWidgets, MultiLineRowsTakeTheHeightOfTheirLongestCell) {
  ListViewBinding binding(model, handler, 1);
  TreeRowRecord row;
  row.caption = "Disk C";
  row.secondText = "Error on pc1\r\nError on pc2\r\nOk on pc3";
  const RowId plain = tree.AppendRow(TreeRowTree::kNoRow, row);
  const RowId multi = tree.AppendRow(TreeRowTree::kNoRow, row);
  tree.SetMultiLine(multi);
  const int one = model.index(0, 0).data(RowTreeModel::kRowHeightRole).toInt();
  EXPECT_GT(one, 0);
  EXPECT_EQ(model.IndexOf(plain).data(RowTreeModel::kRowHeightRole).toInt(), one);
  EXPECT_EQ(model.IndexOf(multi).data(RowTreeModel::kRowHeightRole).toInt(), 3 * one);
}

TEST_F(ListWidgets, SetupColumnsAndAQuietClearSelection) {
  ListViewBinding binding(model, handler, 1);
  TreeRowRecord row;
  row.caption = "old";
  tree.AppendRow(TreeRowTree::kNoRow, row);
  RowTreeView view;
  view.SetRowModel(&model);
  binding.SetupColumns(view, {{"Monitor", 120, 0x80010000u}, {"State", 60, 2}});
  EXPECT_EQ(model.rowCount(), 0);  // every row removed
  ASSERT_EQ(model.columnCount(), 2);
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Monitor");
  EXPECT_EQ(view.header()->sectionSize(0), 120);
  EXPECT_EQ(view.header()->sectionSize(1), 60);

  tree.AppendRow(TreeRowTree::kNoRow, row);
  tree.AppendRow(TreeRowTree::kNoRow, row);
  view.selectionModel()->select(model.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  int changes = 0;
  QObject::connect(view.selectionModel(), &QItemSelectionModel::selectionChanged, [&changes] { ++changes; });
  ListViewBinding::ClearSelection(view);
  EXPECT_FALSE(view.selectionModel()->hasSelection());
  EXPECT_EQ(changes, 0);
}

TEST_F(ListWidgets, TargetTreeShowsImpliedMembersPartiallyChecked) {
  ListViewBinding binding(model, handler, kTargetTreeKind);
  DynamicData* pc = settings.AddNode(1, 5, "pc", 1);
  pc->flags |= kDdInheritMonitors;
  CountedArray<std::uint32_t> ids;
  ids.Append(0x80000001u);
  handler.FillTargetTree(tree, settings.model.FirstDevice(), &ids, true, false);
  VListViewHandler::ApplyDomainInheritance(tree, nullptr, nullptr, nullptr);
  QModelIndex corp;
  for (int i = 0; i < model.rowCount(); ++i) {
    if (model.index(i, 0).data().toString() == "corp (1)") corp = model.index(i, 0);
  }
  ASSERT_TRUE(corp.isValid());
  EXPECT_EQ(corp.data(Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(model.index(0, 0, corp).data(Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);
  EXPECT_EQ(BackgroundOf(corp), QColor(223, 223, 191));
}

TEST_F(ListWidgets, DomainMenuAndBoxes) {
  settings.AddDomain("alpha", 2);
  QMenu menu;
  std::vector<std::uint16_t> clicked;
  FillDomainMenu(menu, settings.model.FirstDomain(), false, true, 2, [&](std::uint16_t tag) { clicked.push_back(tag); });
  const QList<QAction*> actions = menu.actions();
  ASSERT_EQ(actions.size(), 3);
  EXPECT_EQ(actions[0]->text(), "[local users] ([Default user domain])");
  EXPECT_EQ(actions[0]->data().toUInt(), 65534u);
  EXPECT_EQ(actions[1]->text(), "alpha (Workgroup)");
  EXPECT_TRUE(actions[1]->isChecked());
  actions[2]->trigger();
  EXPECT_EQ(clicked, std::vector<std::uint16_t>{1});
  FillDomainMenu(menu, settings.model.FirstDomain(), false, true, 2, nullptr);
  EXPECT_FALSE(menu.actions()[0]->isEnabled());

  QComboBox types;
  FillDeviceTypeCombo(types);
  EXPECT_EQ(types.count(), 16);
  SelectDeviceType(types, 3);
  EXPECT_EQ(SelectedDeviceType(types), 3);
  SelectDeviceType(types, 99);
  EXPECT_EQ(types.currentIndex(), -1);
  EXPECT_EQ(SelectedDeviceType(types), 0);

  settings.AddNode(0, 7, "anna", 1);
  settings.AddNode(0, 8, "bert", 1);
  QComboBox users;
  EXPECT_EQ(FillNodeCombo(users, settings.model, settings.model.FirstUser(), std::string("None"), 8), 1);
  EXPECT_EQ(users.currentText(), "bert (corp)");
  FillNodeCombo(users, settings.model, settings.model.FirstUser(), std::string("None"), 99);
  EXPECT_EQ(users.currentText(), "bert (corp)");
  EXPECT_EQ(users.itemText(0), "[None]");
}

}  // namespace
}  // namespace qv
