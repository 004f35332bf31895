// The page beside the main window's monitor list: by the selected row's kind
// a monitor's or response's summary, the page of a device or user (its
// monitors, red where they have events, and the responses that may run for
// it) or the summary of an event.
//
// Reads the model and never changes it. User-interface thread only.
#pragma once

#include "common/base/rich_text.h"
#include "common/presentation/tree_rows.h"

namespace qv {

class EngineData;

// Clears the control and writes the page of the row: monitor rows (kind bit
// 4) by the row id, device or user rows (bit 5) by the row's node record,
// response rows (bit 6) by the row id (triggered with image 33), event rows
// (bit 7) by the row's event record; any other row shows its caption. 0 when
// the row does not exist, else 1.
int WriteMonitorListOverview(const TreeRowTree& tree, TreeRowTree::RowId row, RichTextSink& edit,
                             EngineData& model);
// The same for a row record held outside a tree. Answers 1.
int WriteMonitorListPage(const TreeRowRecord& row, RichTextSink& edit, EngineData& model);

}  // namespace qv
