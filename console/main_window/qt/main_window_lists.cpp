#include "console/main_window/qt/main_window_lists.h"

#include <QBrush>
#include <QFont>
#include <QFontMetrics>

#include "common/model/engine_data.h"
#include "common/mount/news_list.h"

namespace qv {

MainWindowLists::MainWindowLists() {
  summaryModel_.SetHeaders({QStringLiteral("Information")});
  eventModel_.SetHeaders({QStringLiteral("Type"), QStringLiteral("Device"), QStringLiteral("Event")});
  // The matrix's monitor cells come from the fill's cell index; the other
  // cells are the rows' own texts. Sorting compares the same texts.
  monitorModel_.SetRoleFunction(Qt::DisplayRole, [this](RowTreeModel::RowId row, int column) -> QVariant {
    return QString::fromStdString(MonitorText(row, column));
  });
  monitorModel_.SetCompareFunction([this](RowTreeModel::RowId a, RowTreeModel::RowId b, int column) {
    return MonitorText(a, column).compare(MonitorText(b, column));
  });
  // Matrix cells that read "Error" are red and bold.
  const auto isError = [this](RowTreeModel::RowId row, int column) {
    return matrix_ && column >= 3 && monitorFill_.cells.IsError(row, column);
  };
  monitorModel_.SetRoleFunction(Qt::ForegroundRole, [isError](RowTreeModel::RowId row, int column) -> QVariant {
    if (isError(row, column)) return QBrush(Qt::red);
    return {};
  });
  monitorModel_.SetRoleFunction(Qt::FontRole, [isError](RowTreeModel::RowId row, int column) -> QVariant {
    if (!isError(row, column)) return {};
    QFont font;
    font.setBold(true);
    return font;
  });
}

MainWindowLists::~MainWindowLists() = default;

void MainWindowLists::ToggleView(EngineData& model, const MonitorListFilter& filter, int treeWidth) {
  matrix_ = !matrix_;
  FillMonitors(model, filter, treeWidth);
}

void MainWindowLists::FillMonitors(EngineData& model, const MonitorListFilter& filter, int treeWidth) {
  const QFontMetrics metrics{QFont()};
  monitorFill_ = FillMonitorList(monitorTree_, summaryTree_, model, filter, matrix_, treeWidth,
                                 [&metrics](const std::string& text) {
                                   return static_cast<int32_t>(metrics.horizontalAdvance(QString::fromStdString(text)));
                                 });
  // A refill keeps the rows that match old ones; the cells know the ids the
  // fill was given, so they follow them to the surviving rows.
  monitorFill_.cells.ResolveRows([this](RowTreeModel::RowId row) { return monitorTree_.Resolved(row); });
  QStringList headers;
  for (const MonitorListColumn& column : monitorFill_.columns.All()) headers << QString::fromStdString(column.caption);
  monitorModel_.SetHeaders(headers);
  // A surviving row may show other cells with the same row values.
  if (matrix_) monitorModel_.AllRowsChanged();
}

std::string MainWindowLists::MonitorText(RowTreeModel::RowId row, int column) const {
  if (matrix_ && column >= 3) return monitorFill_.cells.Text(row, column);
  const TreeRowRecord* record = monitorTree_.Row(row);
  return record != nullptr ? DefaultRowText(*record, column) : std::string();
}

RowTextFunction MainWindowLists::MonitorTexts() const {
  return [this](TreeRowTree::RowId row, int column) { return MonitorText(row, column); };
}

std::vector<int> MainWindowLists::MonitorColumnWidths() const {
  std::vector<int> widths;
  for (const MonitorListColumn& column : monitorFill_.columns.All()) widths.push_back(column.width);
  return widths;
}

bool MainWindowLists::FillEvents(NewsList& feed, const EngineData* model, const EventListFilter& filter) {
  EventListFill fill = FillEventList(eventTree_, feed, model, filter);
  if (!fill.filled) return false;
  eventFill_ = std::move(fill);
  eventModel_.SetHeaders(
      {QStringLiteral("Type"), QString::fromStdString(eventFill_.columnOneCaption), QStringLiteral("Event")});
  return true;
}

}  // namespace qv
