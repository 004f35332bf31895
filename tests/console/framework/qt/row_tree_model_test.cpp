#include "console/framework/qt/row_tree_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QStandardItemModel>
#include <set>
#include <string>

#include "common/records/device_type.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/ping_result.h"
#include "console/framework/qt/console_images.h"
#include "console/framework/qt/row_tree_view.h"
#include "platform/date_time.h"

namespace qv {
namespace {

using RowId = TreeRowTree::RowId;
constexpr RowId kRoot = TreeRowTree::kNoRow;

TreeRowRecord Rec(const std::string& caption, const std::string& second = {}) {
  TreeRowRecord record;
  record.caption = caption;
  record.secondText = second;
  return record;
}

// Collects what QAbstractItemModelTester reports, so a test fails on it.
class TesterMessages {
 public:
  TesterMessages() {
    messages_ = &list;
    previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
      if (text.contains("FAIL")) messages_->push_back(text.toStdString());
    });
  }
  ~TesterMessages() { qInstallMessageHandler(previous_); }
  std::vector<std::string> list;

 private:
  static inline std::vector<std::string>* messages_ = nullptr;
  QtMessageHandler previous_;
};

struct ModelFixture {
  RowTree tree;
  RowTreeModel model{tree};
  TesterMessages messages;
  QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Warning};
  ModelFixture() { model.SetHeaders({"Name", "Text"}); }
};

TEST(RowTreeModelTest, TesterStaysQuietOverInsertsRemovalsSortsAndRefills) {
  ModelFixture f;
  RowTree& tree = f.tree;
  std::vector<RowId> tops;
  tree.HoldUpdates(true);
  for (int i = 0; i < 20; ++i) {
    tops.push_back(tree.AppendRow(kRoot, Rec("row " + std::to_string((i * 7) % 20), std::to_string(i))));
    for (int k = 0; k < i % 4; ++k) tree.AppendRow(tops.back(), Rec("child " + std::to_string(3 - k)));
  }
  tree.HoldUpdates(false);
  tree.AppendRow(tops[3], Rec("late child"));
  tree.RemoveRow(tops[5]);
  f.model.sort(0, Qt::AscendingOrder);
  f.model.sort(1, Qt::DescendingOrder);
  tree.HoldUpdates(true);
  tree.Clear();
  for (int i = 0; i < 25; i += 2) {
    const RowId row = tree.AppendRow(kRoot, Rec("row " + std::to_string((i * 7) % 20), "x"));
    tree.AppendRow(row, Rec("child 3"));
  }
  tree.HoldUpdates(false);
  tree.Clear();
  EXPECT_EQ(f.model.rowCount(), 0);
  EXPECT_TRUE(f.messages.list.empty()) << f.messages.list.front();
}

TEST(RowTreeModelTest, RolesComeFromTheRecordAndTheCallbacks) {
  ModelFixture f;
  TreeRowRecord record = Rec("caption", "second");
  record.strings = std::vector<std::string>{"third"};
  const RowId top = f.tree.AppendRow(kRoot, record);
  const RowId child = f.tree.AppendRow(top, Rec("two\nlines"));
  f.tree.SetMultiLine(child);
  f.tree.SetCheckType(child, RowCheckType::kTriState);
  f.model.SetHeaders({"a", "b", "c"});
  const QModelIndex topIndex = f.model.index(0, 0);
  EXPECT_EQ(topIndex.data().toString(), "caption");
  EXPECT_EQ(f.model.index(0, 1).data().toString(), "second");
  EXPECT_EQ(f.model.index(0, 2).data().toString(), "third");
  EXPECT_EQ(topIndex.data(RowTreeModel::kRowHeightRole).toInt(), 24);
  const QModelIndex childIndex = f.model.index(0, 0, topIndex);
  EXPECT_EQ(childIndex.data(RowTreeModel::kRowHeightRole).toInt(), 36);  // 18 a line
  EXPECT_EQ(childIndex.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
  EXPECT_EQ(childIndex.data(RowTreeModel::kCheckTypeRole).toInt(), static_cast<int>(RowCheckType::kTriState));
  EXPECT_TRUE(f.model.flags(childIndex) & Qt::ItemIsUserCheckable);
  EXPECT_FALSE(f.model.flags(topIndex) & Qt::ItemIsUserCheckable);
  EXPECT_TRUE(f.model.setData(childIndex, Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(f.tree.CheckState(child), RowCheckState::kChecked);
  EXPECT_EQ(f.model.RowOf(childIndex), child);

  f.model.SetRoleFunction(Qt::DisplayRole, [](RowId row, int column) {
    return QString("r%1c%2").arg(row).arg(column);
  });
  EXPECT_EQ(f.model.index(0, 1).data().toString(), QString("r%1c1").arg(top));
  f.model.SetRoleFunction(Qt::DisplayRole, {});
  EXPECT_EQ(f.model.index(0, 1).data().toString(), "second");
}

TEST(RowTreeModelTest, ColumnZeroShowsTheIconOfTheRowsImageIndex) {
  ModelFixture f;
  // A device online, a workgroup domain, an obsolete device (offline, last
  // seen long ago), as the lists put their images into the rows.
  DynamicData device(kDeviceComputer);
  SetPingOnline(device.basic.pingResult, true);
  DomainWorkGroup domain;
  domain.id = 4;
  DynamicData obsolete(kDeviceServer);
  obsolete.basic.pingResult = 0x8000;
  obsolete.lastSeen.Set(*DateTime::FromDate(2000, 1, 1));
  obsolete.obsoleteDays = 1;
  ASSERT_EQ(obsolete.ImageIndex(false), 17);
  const struct {
    const char* caption;
    int image;
  } rows[] = {{"device", device.ImageIndex(false)}, {"domain", domain.ImageIndex()},
              {"obsolete", obsolete.ImageIndex(false)}, {"none", 0}};
  for (const auto& row : rows) {
    TreeRowRecord record = Rec(row.caption, "second");
    record.imageIndex = static_cast<int16_t>(row.image);
    f.tree.AppendRow(kRoot, record);
  }
  std::set<qint64> shown;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(rows[i].caption);
    const QIcon icon = f.model.index(i, 0).data(Qt::DecorationRole).value<QIcon>();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.cacheKey(), ConsoleImage(rows[i].image).cacheKey());
    EXPECT_FALSE(icon.pixmap(16).isNull());
    shown.insert(icon.cacheKey());
    // Column 1 shows no icon.
    EXPECT_FALSE(f.model.index(i, 1).data(Qt::DecorationRole).isValid());
  }
  EXPECT_EQ(shown.size(), 3u);
  EXPECT_FALSE(f.model.index(3, 0).data(Qt::DecorationRole).isValid());  // image 0: none
  EXPECT_TRUE(f.messages.list.empty()) << f.messages.list.front();
}

TEST(RowTreeModelTest, SelectionExpansionAndPersistentIndexesSurviveARefillAndASort) {
  ModelFixture f;
  RowTreeView view;
  view.SetRowModel(&f.model);
  RowTree& tree = f.tree;
  std::vector<RowId> rows;
  for (const char* name : {"delta", "alpha", "charlie", "bravo"}) rows.push_back(tree.AppendRow(kRoot, Rec(name)));
  tree.AppendRow(rows[2], Rec("charlie's child"));
  view.expand(f.model.IndexOf(rows[2]));
  view.selectionModel()->select(f.model.IndexOf(rows[1]), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  const QPersistentModelIndex kept(f.model.IndexOf(rows[2]));

  tree.HoldUpdates(true);
  tree.Clear();
  for (const char* name : {"delta", "alpha", "echo", "charlie"}) {
    const RowId row = tree.AppendRow(kRoot, Rec(name));
    if (std::string(name) == "charlie") tree.AppendRow(row, Rec("charlie's child"));
  }
  tree.HoldUpdates(false);
  EXPECT_TRUE(view.selectionModel()->isRowSelected(1, {}));
  EXPECT_TRUE(view.isExpanded(f.model.IndexOf(rows[2])));
  EXPECT_EQ(kept.row(), 3);

  f.model.sort(0, Qt::AscendingOrder);
  EXPECT_EQ(f.model.index(0, 0).data().toString(), "alpha");
  EXPECT_EQ(kept.row(), 1);
  EXPECT_EQ(kept.data().toString(), "charlie");
  EXPECT_TRUE(view.selectionModel()->isRowSelected(0, {}));
  EXPECT_TRUE(view.isExpanded(f.model.IndexOf(rows[2])));
  EXPECT_TRUE(f.messages.list.empty()) << f.messages.list.front();
}

// The filling code keeps the ids AppendRow gave it during a refill; after
// the merge they stand for the surviving rows. An index asked by such an id
// is the surviving row's own index, so a current row or a selection made
// from it follows that row through the next refill (which frees the merged
// ids for other rows). A row the views have not been told of has no index.
TEST(RowTreeModelTest, AnIndexByAMergedRowsIdIsTheSurvivingRowsOwn) {
  ModelFixture f;
  RowTreeView view;
  view.SetRowModel(&f.model);
  RowTree& tree = f.tree;
  for (const char* name : {"alpha", "bravo", "charlie"}) tree.AppendRow(kRoot, Rec(name));
  tree.HoldUpdates(true);
  tree.Clear();
  std::vector<RowId> filled;
  for (const char* name : {"alpha", "bravo", "charlie"}) filled.push_back(tree.AppendRow(kRoot, Rec(name)));
  const RowId child = tree.AppendRow(filled[1], Rec("bravo's child"));
  EXPECT_FALSE(f.model.IndexOf(filled[1]).isValid()) << "a held row of the refill has an index";
  tree.HoldUpdates(false);

  const QModelIndex bravo = f.model.IndexOf(filled[1]);
  EXPECT_EQ(bravo, f.model.index(1, 0));
  EXPECT_EQ(f.model.IndexOf(child), f.model.index(0, 0, f.model.index(1, 0)));
  EXPECT_EQ(f.model.parent(f.model.IndexOf(child)), bravo);
  view.setCurrentIndex(bravo);
  view.selectionModel()->select(f.model.IndexOf(filled[2]), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  const QPersistentModelIndex kept(f.model.IndexOf(filled[1]));

  // The next refill: new rows first (taking the freed ids), bravo moved.
  tree.HoldUpdates(true);
  tree.Clear();
  for (const char* name : {"echo", "foxtrot", "alpha", "golf", "bravo", "charlie"}) {
    const RowId row = tree.AppendRow(kRoot, Rec(name));
    tree.AppendRow(row, Rec(std::string(name) + "'s child"));
  }
  tree.HoldUpdates(false);
  ASSERT_TRUE(kept.isValid());
  EXPECT_EQ(kept.data().toString(), "bravo");
  EXPECT_EQ(kept.row(), 4);
  EXPECT_EQ(view.currentIndex().data().toString(), "bravo");
  EXPECT_TRUE(view.selectionModel()->isRowSelected(5, {}));
  EXPECT_FALSE(view.selectionModel()->isRowSelected(0, {}));

  // A removal before the row moves its index along.
  tree.RemoveRow(tree.ChildAt(kRoot, 0));
  EXPECT_EQ(kept.row(), 3);
  EXPECT_EQ(view.currentIndex().data().toString(), "bravo");
  EXPECT_TRUE(f.messages.list.empty()) << f.messages.list.front();
}

TEST(RowTreeViewTest, HeaderClicksSortAndTurnTheOrderRound) {
  ModelFixture f;
  RowTreeView view;
  view.SetRowModel(&f.model);
  for (const char* name : {"b", "c", "a"}) f.tree.AppendRow(kRoot, Rec(name, std::string("x") + name));
  int clicked = -1;
  QObject::connect(&view, &RowTreeView::headerClicked, [&](int column) { clicked = column; });
  emit view.header()->sectionClicked(1);
  EXPECT_EQ(clicked, 1);
  EXPECT_EQ(f.model.index(0, 0).data().toString(), "a");
  emit view.header()->sectionClicked(1);
  EXPECT_EQ(f.model.index(0, 0).data().toString(), "c");
  EXPECT_EQ(view.header()->sortIndicatorOrder(), Qt::DescendingOrder);
  // The filling code asks for the header's order again after a refill.
  f.tree.AppendRow(kRoot, Rec("d", "xd"));
  f.tree.SortByHeader();
  EXPECT_EQ(f.model.index(0, 0).data().toString(), "d");
}

TEST(RowTreeViewTest, APaintOfAHundredThousandRowsAsksOnlyTheVisibleRows) {
  RowTree tree;
  RowTreeModel model(tree);
  model.SetHeaders({"Name", "Text"});
  tree.HoldUpdates(true);
  for (int i = 0; i < 100000; ++i) tree.AppendRow(kRoot, Rec("device " + std::to_string(i), "text"));
  tree.HoldUpdates(false);
  int textCalls = 0;
  int heightCalls = 0;
  model.SetRoleFunction(Qt::DisplayRole, [&](RowId row, int column) {
    ++textCalls;
    return QString("%1/%2").arg(row).arg(column);
  });
  model.SetHeightFunction([&](RowId) {
    ++heightCalls;
    return 18;
  });
  RowTreeView view;
  view.SetRowModel(&model);
  view.resize(400, 300);
  const QPixmap shot = view.grab();
  EXPECT_FALSE(shot.isNull());
  EXPECT_GT(textCalls, 0);
  // About 15 rows of 2 columns are visible; a view that walked the list
  // would ask 100,000 times.
  EXPECT_LT(textCalls, 2000);
  EXPECT_LT(heightCalls, 2000);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// A header sort of a list without a compare of its own orders addresses by
// their numbers and names without regard to case.
TEST(RowTreeModelTest, AHeaderSortOrdersAddressesByTheirNumbersAndNamesIgnoringCase) {
  ModelFixture f;
  for (const char* text : {"10.0.5.10", "beta", "10.0.5.2", "Alpha", "9.255.0.1", "10.0.6.1"}) {
    f.tree.AppendRow(kRoot, Rec(text));
  }
  f.model.sort(0, Qt::AscendingOrder);
  std::vector<std::string> order;
  for (int row = 0; row < f.model.rowCount(); ++row) order.push_back(f.model.index(row, 0).data().toString().toStdString());
  EXPECT_EQ(order, (std::vector<std::string>{"9.255.0.1", "10.0.5.2", "10.0.5.10", "10.0.6.1", "Alpha", "beta"}));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// A cell its column cuts (a long name, a date head) shows its whole text as
// a plain-text tooltip, above the model's own tooltip for it; a cell that
// fits is left to the model.
TEST(RowTreeViewTest, ACutCellShowsItsWholeTextAsItsTooltip) {
  ModelFixture f;
  RowTreeView view;
  view.SetRowModel(&f.model);
  const std::string whole = "2026-12-17, 09:14 <b>" + std::string(80, 'n') + "</b>";
  const RowId cut = f.tree.AppendRow(kRoot, Rec(whole, "x"));
  const RowId fits = f.tree.AppendRow(kRoot, Rec("ab", "x"));
  const RowId hinted = f.tree.AppendRow(kRoot, Rec(whole, "x"));
  f.model.SetRoleFunction(Qt::ToolTipRole, [hinted](RowId row, int) -> QVariant {
    return row == hinted ? QVariant(QStringLiteral("the model's hint")) : QVariant();
  });
  view.resize(1300, 200);
  view.setColumnWidth(0, 120);
  view.show();
  QApplication::processEvents();
  const auto centre = [&](RowId row) { return view.visualRect(f.model.IndexOf(row)).center(); };
  EXPECT_EQ(view.CutCellText(centre(cut)).toStdString(), whole);
  EXPECT_TRUE(view.CutCellText(centre(fits)).isEmpty());
  EXPECT_EQ(view.CutCellText(centre(hinted)).toStdString(), whole);

  // Hovered: the tooltip shows it as it stands, markup and all.
  QHelpEvent help(QEvent::ToolTip, centre(cut), view.viewport()->mapToGlobal(centre(cut)));
  QApplication::sendEvent(view.viewport(), &help);
  EXPECT_TRUE(QToolTip::isVisible());
  QTextDocument shown;
  shown.setHtml(QToolTip::text());
  EXPECT_EQ(shown.toPlainText().toStdString(), whole);
  QToolTip::hideText();
  QHelpEvent hintedHelp(QEvent::ToolTip, centre(hinted), view.viewport()->mapToGlobal(centre(hinted)));
  QApplication::sendEvent(view.viewport(), &hintedHelp);
  shown.setHtml(QToolTip::text());
  EXPECT_EQ(shown.toPlainText().toStdString(), whole + "\nthe model's hint");
  QToolTip::hideText();

  // Widened so it fits: no tooltip of its own.
  view.setColumnWidth(0, view.sizeHintForIndex(f.model.IndexOf(cut)).width() + view.indentation() + 10);
  EXPECT_TRUE(view.CutCellText(centre(cut)).isEmpty());
}

}  // namespace
}  // namespace qv
