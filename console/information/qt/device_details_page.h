// The Details page of the device information window: the tree DeviceNumbers
// (key and value) that FillDeviceDetails (device_details.h) fills each time
// the page shows. Selecting a row keeps its key and value for "Copy key" and
// "Copy value", which its pop-up menu offers with "Collapse" and "Expand".
//
// User-interface thread only.
#pragma once

#include <QMenu>
#include <memory>

#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/information/qt/device_page.h"

namespace qv {

class ListViewBinding;

class DeviceDetailsPage : public DevicePage {
  Q_OBJECT

 public:
  DeviceDetailsPage(TDeviceInfo& window, QWidget* parent);
  ~DeviceDetailsPage() override;

  void ShowPage() override;
  RowTree& Tree() { return tree_; }
  RowTreeView& View() { return *view_; }
  QMenu& Pop() { return *pop_; }

 private:
  RowTree tree_;
  RowTreeModel model_{tree_};
  std::unique_ptr<ListViewBinding> binding_;
  RowTreeView* view_ = nullptr;
  QMenu* pop_ = nullptr;
};

}  // namespace qv
