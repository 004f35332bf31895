// The row of the main window's monitor list that a row of the navigation
// pane's notification summary stands for. A summary row carries the id of
// its event's source (0 when the source is not in the model) and the event
// itself; the monitor list's event rows (flag bit 7) carry their events.
// The match is the first event row, depth first from the top, whose event
// has the summary row's source id (bit 31 of the source word cleared) and
// the same monitor (the event's first word).
//
// Reads the trees only. User-interface thread only.
#pragma once

#include "common/presentation/tree_rows.h"

namespace qv {

// The matching event row; kNoRow when the summary row has no source id or
// no event, or no row matches.
TreeRowTree::RowId FindStatusEventRow(const TreeRowTree& monitorList, const TreeRowRecord& statusRow);

}  // namespace qv
