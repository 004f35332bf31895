#include "console/main_window/main_list_paint.h"

namespace qv {

std::optional<CellBackground> MainListBackground(const TreeRowRecord& row, bool recordList, bool formatMainBackground) {
  if (recordList) {
    return formatMainBackground ? VListViewHandler::PaintOnlineBackground(row)
                                : VListViewHandler::PaintCellBackground(row.flags);
  }
  if (!formatMainBackground) return std::nullopt;
  return VListViewHandler::PaintCellBackground(row.flags);
}

}  // namespace qv
