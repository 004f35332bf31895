#include "console/lists/qt/list_view_binding.h"

#include <QBrush>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QString>

#include "console/framework/qt/row_tree_view.h"

namespace qv {

ListViewBinding::ListViewBinding(RowTreeModel& model, VListViewHandler& handler, int listKind)
    : model_(model), handler_(handler), entry_(ListKindOf(listKind)), state_(std::make_shared<State>()) {
  Bind();
}

void ListViewBinding::SetKind(int listKind) {
  entry_ = ListKindOf(listKind);
  Bind();
}

void ListViewBinding::Bind() {
  RowTreeModel& model = model_;
  RowTree& tree = model.Tree();
  VListViewHandler* h = &handler_;
  const std::shared_ptr<State> state = state_;
  const ListKindEntry entry = entry_;
  const auto tag = [state](int column) -> std::uint32_t {
    return column >= 0 && static_cast<std::size_t>(column) < state->tags.size()
               ? state->tags[static_cast<std::size_t>(column)]
               : 0;
  };
  const auto paintState = [&tree, state](RowId row) {
    RowPaintState paint;
    paint.multiLine = tree.MultiLine(row);
    paint.selected = state->selectedInFocus && state->selectedInFocus(row);
    paint.treeFocused = paint.selected;
    return paint;
  };

  model.SetRoleFunction(Qt::DisplayRole, [&tree, h, entry, tag](RowId row, int column) -> QVariant {
    const TreeRowRecord* record = tree.Row(row);
    if (record == nullptr) return {};
    switch (entry.text) {
      case ListTextHandler::kRecordCell:
        return QString::fromStdString(h->RecordCellText(*record, static_cast<int>(tag(column) & 0xFFFF)));
      case ListTextHandler::kCell: return QString::fromStdString(VListViewHandler::GetCellText(record, column));
      default:
        return QString::fromStdString(tree.MultiLine(row) ? VListViewHandler::GetMultiLineText(*record, column)
                                                          : VListViewHandler::GetCaptionText(*record, column));
    }
  });

  const auto cellFont = [&tree, h, entry, paintState](RowId row, int column) -> std::optional<CellFont> {
    const TreeRowRecord* record = tree.Row(row);
    if (record == nullptr) return std::nullopt;
    switch (entry.paint) {
      case ListPaintHandler::kRecord: return h->PaintRecordText(*record, column, paintState(row));
      case ListPaintHandler::kNode: return VListViewHandler::PaintNodeText(record->flags, paintState(row));
      case ListPaintHandler::kStatus: return VListViewHandler::PaintStatusText(*record, column, paintState(row));
      default: return std::nullopt;
    }
  };
  model.SetRoleFunction(Qt::FontRole, [cellFont](RowId row, int column) -> QVariant {
    const std::optional<CellFont> font = cellFont(row, column);
    if (!font) return {};
    const std::optional<QFont> qfont = Font(*font);
    return qfont ? QVariant(*qfont) : QVariant();
  });
  model.SetRoleFunction(Qt::ForegroundRole, [cellFont, state](RowId row, int column) -> QVariant {
    const std::optional<CellFont> font = cellFont(row, column);
    if (!font) return {};
    return QBrush(Colour(font->colour, state->appearance));
  });
  model.SetRoleFunction(Qt::BackgroundRole, [&tree, entry, state](RowId row, int) -> QVariant {
    const TreeRowRecord* record = tree.Row(row);
    if (record == nullptr) return {};
    const CellBackground background = entry.background == ListBackgroundHandler::kOnline
                                          ? VListViewHandler::PaintOnlineBackground(*record)
                                          : VListViewHandler::PaintCellBackground(record->flags);
    const std::optional<QColor> colour = Background(background, state->appearance);
    return colour ? QVariant(QBrush(*colour, Qt::SolidPattern)) : QVariant();
  });

  // Multi-line rows grow to the most lines of any of their cells.
  model.SetHeightFunction([&tree, &model, state](RowId row) {
    const int height = state->appearance.RowHeight(tree.Level(row));
    const TreeRowRecord* record = tree.Row(row);
    if (record == nullptr || !tree.MultiLine(row)) return height;
    return VListViewHandler::MeasureItem(*record, model.columnCount(QModelIndex()), height, height);
  });

  switch (entry.compare) {
    case ListCompareHandler::kRecords:
      // A header sort of the model computes keys per comparison; the view's
      // header clicks go through SortRecords, one key per row.
      model.SetCompareFunction([&tree, h, tag](RowId a, RowId b, int column) {
        return h->CompareRecords(*tree.Row(a), *tree.Row(b), static_cast<int>(tag(column) & 0xFFFF),
                                 SortDirection::kAscending);
      });
      break;
    case ListCompareHandler::kRows:
      model.SetCompareFunction([&tree, state](RowId a, RowId b, int column) {
        return VListViewHandler::CompareRows(tree.Row(a), tree.Parent(a) == TreeRowTree::kNoRow, tree.Row(b), column,
                                             state->treeTag);
      });
      break;
    case ListCompareHandler::kTyped:
      model.SetCompareFunction([&tree, &model, tag](RowId a, RowId b, int column) {
        const SortDirection direction =
            model.SortOrder() == Qt::DescendingOrder ? SortDirection::kDescending : SortDirection::kAscending;
        return VListViewHandler::CompareTyped(tree.Row(a), tree.Row(b), column, tag(column), direction);
      });
      break;
    case ListCompareHandler::kNone:
      model.SetCompareFunction([](RowId, RowId, int) { return 0; });
      break;
  }
}

std::uint32_t ListViewBinding::Tag(int column) const {
  return column >= 0 && static_cast<std::size_t>(column) < state_->tags.size()
             ? state_->tags[static_cast<std::size_t>(column)]
             : 0;
}

void ListViewBinding::SortRecords(int column, SortDirection direction) {
  state_->sortColumn = column;
  state_->direction = direction;
  handler_.SortRecordRows(model_.Tree(), CurrentSort());
}

ListSort ListViewBinding::CurrentSort() const {
  return ListSort{static_cast<int>(Tag(state_->sortColumn) & 0xFFFF), state_->direction};
}

void ListViewBinding::AttachView(RowTreeView& view) {
  if (entry_.compare != ListCompareHandler::kRecords) return;
  view.SetHeaderSorting(false);
  RowTreeView* v = &view;
  QObject::connect(&view, &RowTreeView::headerClicked, &view, [this, v](int column) {
    // A list bound to another kind since (SetKind) leaves its header alone.
    if (entry_.compare != ListCompareHandler::kRecords) return;
    const SortDirection direction = VListViewHandler::HeaderClick(state_->sortColumn, state_->direction, column);
    SortRecords(column, direction);
    v->header()->setSortIndicator(column,
                                  direction == SortDirection::kAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
  });
}

void ListViewBinding::SetupColumns(RowTreeView& view, const std::vector<ListColumn>& columns) {
  model_.Tree().Clear();
  QStringList captions;
  std::vector<std::uint32_t> tags;
  for (const ListColumn& column : columns) {
    captions << QString::fromStdString(column.caption);
    tags.push_back(column.tag);
  }
  model_.SetHeaders(captions);
  SetColumnTags(std::move(tags));
  for (std::size_t i = 0; i < columns.size(); ++i) {
    view.header()->resizeSection(static_cast<int>(i), columns[i].width);
  }
  state_->sortColumn = 0;
  state_->direction = SortDirection::kAscending;
}

void ListViewBinding::ClearSelection(QAbstractItemView& view) {
  if (QItemSelectionModel* selection = view.selectionModel()) {
    const QSignalBlocker quiet(selection);
    selection->clearSelection();
  }
  view.viewport()->update();
}

QColor ListViewBinding::Colour(const CellColour& colour, const ListAppearance& appearance) {
  const auto rgb = [](const RichColour& c) { return QColor(c.red, c.green, c.blue); };
  switch (colour.kind) {
    case CellColour::Kind::kWhite: return QColor(255, 255, 255);
    case CellColour::Kind::kHighlight: return rgb(appearance.highlightText);
    case CellColour::Kind::kValue:
      return QColor(static_cast<int>(colour.value & 0xFF), static_cast<int>((colour.value >> 8) & 0xFF),
                    static_cast<int>((colour.value >> 16) & 0xFF));
    default: return rgb(appearance.TextColour(static_cast<std::uint16_t>(colour.group)));
  }
}

std::optional<QColor> ListViewBinding::Background(const CellBackground& background,
                                                  const ListAppearance& appearance) {
  const auto rgb = [](const RichColour& c) { return QColor(c.red, c.green, c.blue); };
  switch (background.kind) {
    case CellBackground::Kind::kWarning: return rgb(appearance.rowBackground1);
    case CellBackground::Kind::kAlternative: return rgb(appearance.rowBackground2);
    case CellBackground::Kind::kFlagBit:
      switch (background.flagBit) {
        case 12: return rgb(appearance.backgroundBit12);
        case 13: return rgb(appearance.backgroundBit13);
        case 14: return rgb(appearance.backgroundBit14);
        default: return rgb(appearance.backgroundBit15);
      }
    default: return std::nullopt;
  }
}

std::optional<QFont> ListViewBinding::Font(const CellFont& font) {
  if (font.keepTreeStyle) return std::nullopt;
  QFont qfont;
  qfont.setBold(font.bold);
  qfont.setItalic(font.italic);
  qfont.setUnderline(font.underline);
  qfont.setStrikeOut(font.strikeOut);
  if (font.sansFamily) qfont.setFamily(QStringLiteral("Arial"));
  return qfont;
}

}  // namespace qv
