#include "console/tools/qt/tool_result_list.h"

#include <QAction>
#include <QMenu>

#include "console/framework/qt/row_pop_up.h"
#include "console/framework/row_tree_export.h"
#include "console/framework/tova_core.h"
#include "console/lists/qt/list_view_binding.h"
#include "console/tools/tool_rows.h"

namespace qv {

namespace {

// List kind 5: rows show their column texts, or the caption in column 0.
constexpr int kListKind = 5;

}  // namespace

ToolResultList::ToolResultList(TovaActiveEditor& entry, ClientSetupData& settings, QWidget& parent, const char* name)
    : listSettings_(settings), handler_(entry.record, &listSettings_) {
  view_ = new RowTreeView(&parent);
  view_->setObjectName(QString::fromLatin1(name));
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  binding_ = std::make_unique<ListViewBinding>(model_, handler_, kListKind);
  view_->SetRowModel(&model_);
  binding_->AttachView(*view_);
}

ToolResultList::~ToolResultList() {
  if (view_ != nullptr) view_->SetRowModel(nullptr);
}

void ToolResultList::SetColumns(const std::vector<ListColumn>& columns) {
  headers_.clear();
  for (const ListColumn& column : columns) headers_.push_back(column.caption);
  binding_->SetupColumns(*view_, columns);
}

std::string ToolResultList::Cell(TreeRowTree::RowId row, int column) const {
  const TreeRowRecord* record = tree_.Row(row);
  return VListViewHandler::GetCellText(record, column);
}

std::string ToolResultList::AsText() const {
  return RowTreeAsText(tree_, headers_, [this](TreeRowTree::RowId row, int column) { return Cell(row, column); });
}

std::string ToolResultList::AsHtmlTable() const {
  return RowTreeAsHtmlTable(tree_, headers_, [this](TreeRowTree::RowId row, int column) { return Cell(row, column); });
}

void ToolResultList::SpanCaptionRows() {
  // Rows below the top that have only a caption (statistics, "Archive",
  // status texts) read across the whole row.
  for (TreeRowTree::RowId row : tree_.AllRows()) {
    const QModelIndex index = model_.IndexOf(row);
    if (!index.isValid() || !index.parent().isValid()) continue;
    const TreeRowRecord* record = tree_.Row(row);
    view_->setFirstColumnSpanned(index.row(), index.parent(), record != nullptr && !record->strings);
  }
}

std::vector<std::string> ToolResultList::RowLines() const { return ToolRowLines(tree_); }

void ToolResultList::SetRowOrder(std::function<int(const TreeRowRecord&, const TreeRowRecord&, int)> order) {
  model_.SetCompareFunction([this, order = std::move(order)](TreeRowTree::RowId a, TreeRowTree::RowId b, int column) {
    const TreeRowRecord* ra = tree_.Row(a);
    const TreeRowRecord* rb = tree_.Row(b);
    if (ra == nullptr || rb == nullptr) return 0;
    return order(*ra, *rb, column);
  });
}

void ToolResultList::SortAgain() { tree_.SortByHeader(); }

const TreeRowRecord* ToolResultList::RowAt(const QModelIndex& index) const {
  if (!index.isValid()) return nullptr;
  return tree_.Row(model_.RowOf(index));
}

QAction* ToolResultList::AddPopupItem(const QString& text, std::function<void()> run, QMenu* submenu) {
  RowPopUp::Attach(*view_, Qt::ActionsContextMenu);
  auto* action = new QAction(text, view_);
  if (submenu != nullptr) {
    action->setMenu(submenu);
  } else {
    QObject::connect(action, &QAction::triggered, view_, [run = std::move(run)] { run(); });
  }
  view_->addAction(action);
  return action;
}

void ToolResultList::AddCollapseExpand() {
  AddPopupItem(QStringLiteral("Collapse"), [this] { view_->collapseAll(); });
  AddPopupItem(QStringLiteral("Expand"), [this] { view_->expandAll(); });
}

}  // namespace qv
