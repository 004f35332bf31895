// device_list_bench: the console's device list at 1,000, 10,000 and
// 100,000 devices in 100 domains with the default columns, sorted by name.
//   - the first fill of the row tree behind a live item model, grouped by
//     domain and without grouping, against a QStandardItemModel filled and
//     sorted with the same texts (computed beforehand, not timed);
//   - a grouped refill after 1 % of the devices changed state, with the
//     selected row kept;
//   - a scroll pass painting an 800x600 view offscreen at 100 positions:
//     the time per page and the cells whose texts were computed.
// Goal: a first fill of 100,000 devices, grouped or not, under 100 ms.
#include <QApplication>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_devices.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/framework/row_tree.h"
#include "console/lists/model_list_settings.h"
#include "console/lists/qt/list_view_binding.h"
#include "console/lists/record_list_fill.h"

namespace {

using Clock = std::chrono::steady_clock;
using qv::TreeRowTree;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

const std::vector<std::uint32_t> kDefaultColumns = {0, 1, 2, 3, 4, 11};

// The texts the list shows, for the baseline model.
std::vector<std::vector<std::string>> Texts(qv::VListViewHandler& handler, const qv::RowTree& tree) {
  std::vector<std::vector<std::string>> rows;
  for (TreeRowTree::RowId row : tree.AllRows()) {
    const qv::TreeRowRecord& record = *tree.Row(row);
    if (record.flags == qv::kRowGroupHead) continue;
    std::vector<std::string> cells;
    for (std::uint32_t code : kDefaultColumns) cells.push_back(handler.RecordCellText(record, static_cast<int>(code)));
    rows.push_back(std::move(cells));
  }
  return rows;
}

double BaselineFill(const std::vector<std::vector<std::string>>& texts) {
  QStandardItemModel baseline;
  const Clock::time_point start = Clock::now();
  baseline.setColumnCount(static_cast<int>(kDefaultColumns.size()));
  for (const std::vector<std::string>& cells : texts) {
    QList<QStandardItem*> items;
    for (const std::string& cell : cells) items.append(new QStandardItem(QString::fromStdString(cell)));
    baseline.appendRow(items);
  }
  baseline.sort(0);
  return MillisecondsSince(start);
}

void Run(int count) {
  qv::EngineData model;
  qv::bench::PopulateDevices(model, count);
  qv::ModelListSettings settings(&model);
  qv::VListViewHandler handler(nullptr, &settings);

  for (int mode : {qv::kGroupByDomain, qv::kNoGrouping}) {
    settings.deviceGrouping = mode;
    qv::RowTree tree;
    qv::RowTreeModel itemModel(tree);
    qv::ListViewBinding binding(itemModel, handler, qv::kRecordListKind);
    binding.SetColumnTags(kDefaultColumns);
    const Clock::time_point start = Clock::now();
    handler.FillRecordList(tree, model.FirstDevice(), 3, 0xFFFFFFFFu, qv::ListSort{0});
    const double fill = MillisecondsSince(start);
    const double baseline = BaselineFill(Texts(handler, tree));
    std::printf("devices=%d grouping=%s fill_ms=%.1f standard_model_ms=%.1f ratio=%.2f rows=%zu\n", count,
                mode == qv::kNoGrouping ? "none" : "domain", fill, baseline, fill / baseline, tree.Size());
  }

  // A refill after 1 % of the devices changed state, with a selection.
  settings.deviceGrouping = qv::kGroupByDomain;
  qv::RowTree tree;
  qv::RowTreeModel itemModel(tree);
  qv::ListViewBinding binding(itemModel, handler, qv::kRecordListKind);
  binding.SetColumnTags(kDefaultColumns);
  handler.FillRecordList(tree, model.FirstDevice(), 3, 0xFFFFFFFFu, qv::ListSort{0});
  QItemSelectionModel selection(&itemModel);
  const QModelIndex firstHead = itemModel.index(0, 0);
  const QModelIndex selected = itemModel.index(itemModel.rowCount(firstHead) / 2, 0, firstHead);
  const qv::TreeRowTree::RowId selectedRow = itemModel.RowOf(selected);
  const int selectedId = tree.Row(selectedRow)->id;
  selection.select(selected, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  int changed = 0;
  for (qv::DynamicData* n = model.FirstDevice(); n != nullptr; n = n->Next()) {
    if (n->recordId % 100 == 3 && n->recordId != static_cast<std::uint32_t>(selectedId)) {
      n->basic.pingResult = n->IsOnline() ? 0x8000 : 5;
      ++changed;
    }
  }
  Clock::time_point start = Clock::now();
  handler.FillRecordList(tree, model.FirstDevice(), 3, 0xFFFFFFFFu, qv::ListSort{0});
  const double refill = MillisecondsSince(start);
  const QModelIndexList still = selection.selectedRows();
  const bool kept = still.size() == 1 && tree.Row(itemModel.RowOf(still[0]))->id == selectedId;
  std::printf("devices=%d refill_changed=%d refill_ms=%.1f selection_kept=%d\n", count, changed, refill, int(kept));

  // A scroll pass over the grouped list, counting the cells computed.
  qv::RowTreeView view;
  view.SetRowModel(&itemModel);
  view.resize(800, 600);
  view.expandAll();
  view.show();
  long long cells = 0;
  itemModel.SetRoleFunction(Qt::DisplayRole, [&](qv::TreeRowTree::RowId row, int column) -> QVariant {
    ++cells;
    const std::uint32_t code = static_cast<std::size_t>(column) < kDefaultColumns.size() ? kDefaultColumns[column] : 0;
    return QString::fromStdString(handler.RecordCellText(*tree.Row(row), static_cast<int>(code)));
  });
  QApplication::processEvents();
  cells = 0;
  const int tops = itemModel.rowCount();
  start = Clock::now();
  for (int i = 0; i < 100; ++i) {
    const QModelIndex head = itemModel.index(i * tops / 100, 0);
    view.scrollTo(itemModel.index(itemModel.rowCount(head) / 2, 0, head), QAbstractItemView::PositionAtTop);
    view.viewport()->repaint();
  }
  const double scroll = MillisecondsSince(start);
  std::printf("devices=%d scroll_pages=100 page_ms=%.2f cells_computed=%lld cells_per_page=%.0f list_cells=%zu\n",
              count, scroll / 100, cells, cells / 100.0, tree.Size() * kDefaultColumns.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  for (int count : {1000, 10000, 100000}) Run(count);
  return 0;
}
