// The set-up that every list of the device information window shares: the
// row model bound to the window's list view handler (caption texts, node
// fonts and backgrounds; compared by rows when sorted), its columns, and the
// current row's caption and second text kept as the window's key and value
// for "Copy key" and "Copy value".
//
// User-interface thread only.
#pragma once

#include <QStringList>
#include <memory>
#include <vector>

namespace qv {

class ListViewBinding;
class RowTreeModel;
class RowTreeView;
class TDeviceInfo;

std::unique_ptr<ListViewBinding> SetUpDeviceList(TDeviceInfo& window, RowTreeView& view, RowTreeModel& model,
                                                 const QStringList& headers, const std::vector<int>& widths,
                                                 bool sorted);

}  // namespace qv
