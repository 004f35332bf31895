// device_filter_bench: the main window's device filter typed into a list of
// 50,000 devices (in 100 domains, grouped by domain, shown in an 800x600
// view offscreen that selects rows as the main window's device list does), a
// key at a time, as the main window refills the list:
//   - per_key: the list refilled and redrawn after every key (what a filter
//     without a pause costs a user who types);
//   - paused: the keys typed within the pause only store the text; the list
//     is refilled and redrawn once, after the last key.
// Each prints the time from the first key to the last redraw, against a
// plain substring scan of the 50,000 names (lower-cased, as the filter
// ignores case) for the same typed name. Goal: paused within 3x of the scan
// (ratio_paused). The refill starts from the full list, so it also times
// the removal of the rows the filter hides.
#include <QApplication>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_devices.h"
#include "bench/bench_sizes.h"
#include "common/model/engine_data.h"
#include "common/records/dynamic_data.h"
#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/framework/row_tree.h"
#include "console/lists/model_list_settings.h"
#include "console/lists/qt/list_view_binding.h"
#include "console/lists/record_list_fill.h"

namespace {

using Clock = qv::bench::SteadyClock;
using qv::bench::MillisecondsSince;

constexpr int kDevices = 50000;
const std::vector<std::uint32_t> kDefaultColumns = {0, 1, 2, 3, 4, 11};

// The plain scan: every name lower-cased and searched for the text.
double PlainScan(const std::vector<std::string>& names, const std::string& typed, std::size_t* found) {
  std::string lower = typed;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const Clock::time_point start = Clock::now();
  std::size_t hits = 0;
  std::string name;
  for (const std::string& n : names) {
    name = n;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name.find(lower) != std::string::npos) ++hits;
  }
  *found = hits;
  return MillisecondsSince(start);
}

struct List {
  explicit List(qv::VListViewHandler& handler) : model(tree), binding(model, handler, qv::kRecordListKind) {
    binding.SetColumnTags(kDefaultColumns);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.SetRowModel(&model);
    view.resize(800, 600);
    view.show();
  }
  qv::RowTree tree;
  qv::RowTreeModel model;
  qv::ListViewBinding binding;
  qv::RowTreeView view;
};

// The whole fill (a refresh), or the one a typed filter key causes.
void Refill(qv::VListViewHandler& handler, qv::EngineData& model, List& list, bool typed) {
  if (typed) {
    handler.RefilterRecordList(list.tree, model.FirstDevice(), 3, 0xFFFFFFFFu, qv::ListSort{0});
  } else {
    handler.FillRecordList(list.tree, model.FirstDevice(), 3, 0xFFFFFFFFu, qv::ListSort{0});
  }
  list.view.viewport()->repaint();
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  qv::EngineData model;
  qv::bench::PopulateDevices(model, kDevices);
  qv::ModelListSettings settings(&model);
  settings.deviceGrouping = qv::kGroupByDomain;
  qv::VListViewHandler handler(nullptr, &settings);
  std::vector<std::string> names;
  for (const qv::DynamicData* d = model.FirstDevice(); d != nullptr; d = d->Next()) names.push_back(d->Name());

  const std::string typed = "PC-012345";  // typed in capitals: the filter ignores case
  std::size_t hits = 0;
  double scan = 1e9;
  for (int i = 0; i < 5; ++i) scan = std::min(scan, PlainScan(names, typed, &hits));

  // "paused" as the first argument runs that mode alone (for a profiler).
  const bool pausedOnly = argc > 1 && std::string(argv[1]) == "paused";
  for (const bool perKey : {true, false}) {
    if (perKey && pausedOnly) continue;
    List list(handler);
    handler.deviceFilter.clear();
    Refill(handler, model, list, false);
    QApplication::processEvents();
    long removals = 0;
    QObject::connect(&list.model, &QAbstractItemModel::rowsAboutToBeRemoved, [&removals] { ++removals; });
    const Clock::time_point start = Clock::now();
    for (std::size_t length = 1; length <= typed.size(); ++length) {
      handler.deviceFilter = typed.substr(0, length);
      if (perKey || length == typed.size()) Refill(handler, model, list, true);
    }
    const double total = MillisecondsSince(start);
    std::size_t shown = 0;
    for (qv::TreeRowTree::RowId row : list.tree.AllRows()) shown += list.tree.Row(row)->flags != qv::kRowGroupHead;
    std::printf("devices=%d typed=%s keys=%zu mode=%s last_redraw_ms=%.2f plain_scan_ms=%.3f ratio_%s=%.2f "
                "rows_shown=%zu scan_hits=%zu removal_steps=%ld\n",
                kDevices, typed.c_str(), typed.size(), perKey ? "per_key" : "paused", total, scan,
                perKey ? "per_key" : "paused", total / scan, shown, hits, removals);
  }
  return 0;
}
