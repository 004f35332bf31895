// The backgrounds of the main window's list cells as the setting
// "FormatMainBackground" chooses them. The device and user lists: with the
// setting, offline records on the warning background and group heads on the
// alternative one (VListViewHandler::PaintOnlineBackground); without it,
// the row's flag bits (PaintCellBackground). The other lists of the window:
// the flag bits with the setting, the list's own background without it.
//
// Pure functions. Safe on any thread.
#pragma once

#include <optional>

#include "common/presentation/tree_rows.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {

// The background of a cell of the row; nullopt: the list's own.
std::optional<CellBackground> MainListBackground(const TreeRowRecord& row, bool recordList, bool formatMainBackground);

}  // namespace qv
