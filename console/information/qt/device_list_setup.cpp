#include "console/information/qt/device_list_setup.h"

#include <QHeaderView>

#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/information/qt/device_info_window.h"
#include "console/lists/qt/list_view_binding.h"

namespace qv {

namespace {

// List kinds of the lists' table: 1 compares rows, 3 has no comparison.
constexpr int kSortedListKind = 1;
constexpr int kUnsortedListKind = 3;

}  // namespace

std::unique_ptr<ListViewBinding> SetUpDeviceList(TDeviceInfo& window, RowTreeView& view, RowTreeModel& model,
                                                 const QStringList& headers, const std::vector<int>& widths,
                                                 bool sorted) {
  auto binding = std::make_unique<ListViewBinding>(model, window.Handler(), sorted ? kSortedListKind : kUnsortedListKind);
  model.SetHeaders(headers);
  view.SetRowModel(&model);
  view.SetHeaderSorting(sorted);
  view.setSelectionMode(QAbstractItemView::SingleSelection);
  for (std::size_t i = 0; i < widths.size(); ++i) view.header()->resizeSection(static_cast<int>(i), widths[i]);
  QObject::connect(view.selectionModel(), &QItemSelectionModel::currentChanged, &view,
                   [&window, &model](const QModelIndex& current) {
                     const TreeRowRecord* row = model.Tree().Row(model.RowOf(current));
                     if (row != nullptr) window.KeepSelectedTexts(row->caption, row->secondText);
                   });
  return binding;
}

}  // namespace qv
