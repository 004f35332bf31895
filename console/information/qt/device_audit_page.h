// The "Audit" page of the device information window: the option box (from
// and to dates, "Now", "Visualize selected information", "Query the
// computer directly"), the tree AuditList that ShowDeviceAudits
// (device_audit_walk.h) fills through an AuditPresentation, and the pop-up
// AuditPop with one date item per audit above its separator StopHere2.
//
// "Visualize" posts the graph of the selected row over the device's audits
// to the graph window through the window's own order record; "Query the
// computer directly" posts the row's WMI query to the WMI browser, the text
// carried as the order's payload.
//
// User-interface thread only.
#pragma once

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QMenu>
#include <QToolButton>
#include <memory>
#include <string>

#include "common/presentation/audit_presentation.h"
#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/information/date_menu.h"
#include "console/information/qt/device_page.h"

namespace qv {

class ListViewBinding;

class DeviceAuditPage : public DevicePage {
  Q_OBJECT

 public:
  static constexpr const char* kTip = ". Tip: Right-click on the list for more options";

  DeviceAuditPage(TDeviceInfo& window, QWidget* parent);
  ~DeviceAuditPage() override;

  void Changed() override { ClearList(); }
  void DatesReset() override;
  // AuditShow.
  void ShowPage() override;

  // AuditListChange for a row of the list.
  void AuditListChange(TreeRowTree::RowId row);
  void VisualizeMeClick();
  void BrowseWMIClick();

  RowTree& Tree() { return tree_; }
  RowTreeView& View() { return *view_; }
  QDateEdit& LowDate() { return *low_; }
  QDateEdit& HighDate() { return *high_; }
  QCheckBox& ToNow() { return *now_; }
  QGroupBox& Box() { return *box_; }
  QGroupBox& Options() { return *options_; }
  QToolButton& VisualizeMe() { return *visualize_; }
  QToolButton& BrowseWMI() { return *browse_; }
  QMenu& Pop() { return *pop_; }
  const DateMenu& Dates() const { return dates_; }
  const std::string& StatusText() const { return status_; }
  const std::string& KeyPath() const { return keyPath_; }

 private:
  void ClearList();
  void Rebuild();

  RowTree tree_;
  RowTreeModel model_{tree_};
  std::unique_ptr<ListViewBinding> binding_;
  std::unique_ptr<AuditPresentation> presentation_;
  RowTreeView* view_ = nullptr;
  QGroupBox* box_ = nullptr;
  QGroupBox* options_ = nullptr;
  QDateEdit* low_ = nullptr;
  QDateEdit* high_ = nullptr;
  QCheckBox* now_ = nullptr;
  QToolButton* visualize_ = nullptr;
  QToolButton* browse_ = nullptr;
  QMenu* pop_ = nullptr;
  QAction* stopHere_ = nullptr;
  DateMenu dates_;
  std::string status_;
  std::string keyPath_;
  TreeRowTree::RowId visualizeRow_ = TreeRowTree::kNoRow;
  TreeRowTree::RowId browseRow_ = TreeRowTree::kNoRow;
};

}  // namespace qv
