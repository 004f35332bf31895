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
  // Matrix cells that read "Error" are red and bold.
  const auto isError = [this](RowTreeModel::RowId row, int column) {
    if (!matrix_ || column < 3) return false;
    const TreeRowRecord* record = monitorTree_.Row(row);
    if (record == nullptr || !record->strings) return false;
    const auto index = static_cast<size_t>(column - 2);
    return index < record->strings->size() && (*record->strings)[index].rfind("Error", 0) == 0;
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
  QStringList headers;
  for (const MonitorListColumn& column : monitorFill_.columns.All()) headers << QString::fromStdString(column.caption);
  monitorModel_.SetHeaders(headers);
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
