// The "Usage tracking" page of the device information window: the option
// box (from and to dates, "Now", "Differential mode"), the tree
// TimeLineList that BuildTimeline (device_timeline.h) fills from the
// window's cached history heads, and the pop-up TrackPop with one date item
// per entry above its separator StopHere.
//
// The list is built when the page shows and holds no rows; a change of the
// dates or of the mode clears it and shows it again. A show that comes while
// one is loading is dropped.
//
// User-interface thread only.
#pragma once

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QMenu>
#include <memory>
#include <string>
#include <vector>

#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/information/date_menu.h"
#include "console/information/qt/device_page.h"

namespace qv {

class ListViewBinding;

class DeviceTimelinePage : public DevicePage {
  Q_OBJECT

 public:
  static constexpr const char* kTip = ". Tip: Right-click on the list for more options";

  DeviceTimelinePage(TDeviceInfo& window, QWidget* parent);
  ~DeviceTimelinePage() override;

  void Changed() override { ClearList(); }
  void DatesReset() override;
  // HistoryShow.
  void ShowPage() override;

  RowTree& Tree() { return tree_; }
  RowTreeView& View() { return *view_; }
  RowTreeModel& Model() { return model_; }
  QDateEdit& FromDate() { return *from_; }
  QDateEdit& ToDate() { return *to_; }
  QCheckBox& ToNow() { return *now_; }
  QCheckBox& Differential() { return *differential_; }
  QGroupBox& Box() { return *box_; }
  QMenu& Pop() { return *pop_; }
  const DateMenu& Dates() const { return dates_; }
  const std::string& StatusText() const { return status_; }

 private:
  void ClearList();
  // Each entry spans the list's width and opens along the path to its last
  // row; the other rows' sub-rows stay closed.
  void OpenEntries();
  // The list cleared and shown again (a date or the mode changed).
  void Rebuild();

  RowTree tree_;
  RowTreeModel model_{tree_};
  std::unique_ptr<ListViewBinding> binding_;
  RowTreeView* view_ = nullptr;
  QGroupBox* box_ = nullptr;
  QGroupBox* options_ = nullptr;
  QDateEdit* from_ = nullptr;
  QDateEdit* to_ = nullptr;
  QCheckBox* now_ = nullptr;
  QCheckBox* differential_ = nullptr;
  QMenu* pop_ = nullptr;
  QAction* stopHere_ = nullptr;
  DateMenu dates_;
  std::string status_;
  bool loading_ = false;
};

}  // namespace qv
