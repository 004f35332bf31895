// The console's list model against Qt's own item model: 100,000 rows of
// two texts inserted in bulk and then sorted by the first column, once into
// a RowTree behind a RowTreeModel (rows kept without Qt, every text asked
// for on demand) and once into a QStandardItemModel holding the same texts
// as items. Both models sit behind a tree view, as in the console, so each
// pays for the signals a view listens to.
//
// Prints the best time of each step over the rounds and the ratios
// (QStandardItemModel / RowTreeModel: above 1 means the console's model is
// faster).
//
// Run: build/bench/row_model_bench [rounds]  (default 3); needs no display
// (the offscreen platform is chosen when none is set).
#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRows = 100000;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Names in a shuffled order, so that the sort has work to do.
std::vector<std::string> Names() {
  std::vector<std::string> names;
  names.reserve(kRows);
  uint32_t x = 12345;
  for (int i = 0; i < kRows; ++i) {
    x = x * 1664525u + 1013904223u;
    names.push_back("device-" + std::to_string(x % 1000000));
  }
  return names;
}

struct Times {
  double insert = 1e300;
  double sort = 1e300;
};

void RowTreeRound(const std::vector<std::string>& names, Times& best) {
  qv::RowTree tree;
  qv::RowTreeModel model(tree);
  model.SetHeaders({"Name", "Address"});
  qv::RowTreeView view;
  view.SetRowModel(&model);
  const auto start = Clock::now();
  tree.HoldUpdates(true);
  qv::TreeRowRecord record;
  for (int i = 0; i < kRows; ++i) {
    record.caption = names[static_cast<size_t>(i)];
    record.secondText = "10.0." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256);
    tree.AppendRow(qv::TreeRowTree::kNoRow, record);
  }
  tree.HoldUpdates(false);
  const auto inserted = Clock::now();
  model.sort(0, Qt::AscendingOrder);
  const auto sorted = Clock::now();
  best.insert = std::min(best.insert, Ms(inserted - start));
  best.sort = std::min(best.sort, Ms(sorted - inserted));
}

void StandardRound(const std::vector<std::string>& names, Times& best) {
  QStandardItemModel model;
  model.setHorizontalHeaderLabels({"Name", "Address"});
  QTreeView view;
  view.setModel(&model);
  const auto start = Clock::now();
  QStandardItem* root = model.invisibleRootItem();
  QList<QList<QStandardItem*>> rows;
  rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    rows.push_back({new QStandardItem(QString::fromStdString(names[static_cast<size_t>(i)])),
                    new QStandardItem(QString::fromStdString("10.0." + std::to_string(i / 256 % 256) + "." +
                                                             std::to_string(i % 256)))});
  }
  for (auto& row : rows) root->appendRow(row);
  const auto inserted = Clock::now();
  model.sort(0, Qt::AscendingOrder);
  const auto sorted = Clock::now();
  best.insert = std::min(best.insert, Ms(inserted - start));
  best.sort = std::min(best.sort, Ms(sorted - inserted));
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  QApplication application(argc, argv);
  const std::vector<std::string> names = Names();
  Times rowTree;
  Times standard;
  for (int round = 0; round < rounds; ++round) {
    RowTreeRound(names, rowTree);
    StandardRound(names, standard);
  }
  std::printf("rows=%d rounds=%d\n", kRows, rounds);
  std::printf("row_tree_insert_ms=%.1f standard_insert_ms=%.1f insert_ratio=%.2f\n", rowTree.insert, standard.insert,
              standard.insert / rowTree.insert);
  std::printf("row_tree_sort_ms=%.1f standard_sort_ms=%.1f sort_ratio=%.2f\n", rowTree.sort, standard.sort,
              standard.sort / rowTree.sort);
  return 0;
}
