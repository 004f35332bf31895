// The "Device usage" and "User tracking" pages of the user information
// window (user_timeline.h holds their rules).
//
// Device usage: DeviceUsage (the roots "Currently used devices" and
// "Devices used"; a double click on a device opens its information window)
// and the box ShowGraphBox with the user's usage graph (a GraphPane in the
// pane role over "UserStatistics.ys3"), rebuilt by every full refresh.
//
// User tracking: the date filter (TimeLineFrom, TimeLineTo, "Now"), the
// tree TimeLineList (Device, From, To) in the box Timeline, CombinedUp, and
// the pop-up TrackPop whose device items (in front of StopHere) jump to a
// device row. Built when the page shows and nothing is loaded; a full
// refresh or a filter change drops it.
//
// User-interface thread only.
#pragma once

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <memory>
#include <string>

#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/information/qt/user_page.h"

namespace qv {

class GraphPane;
class ListViewBinding;

class UserUsagePage : public UserPage {
  Q_OBJECT

 public:
  UserUsagePage(TUserInformation& window, QWidget* parent);
  ~UserUsagePage() override;

  void Refreshed(bool full) override;
  RowTree& Tree() { return tree_; }
  RowTreeView& View() { return *view_; }
  QGroupBox& GraphBox() { return *graphBox_; }
  // Null until a statistics file was read.
  GraphPane* Pane() const { return pane_; }

 private:
  void RebuildGraph();

  RowTree tree_;
  RowTreeModel model_{tree_};
  std::unique_ptr<ListViewBinding> binding_;
  RowTreeView* view_ = nullptr;
  QGroupBox* graphBox_ = nullptr;
  GraphPane* pane_ = nullptr;
};

class UserTrackingPage : public UserPage {
  Q_OBJECT

 public:
  UserTrackingPage(TUserInformation& window, QWidget* parent);
  ~UserTrackingPage() override;

  void Refreshed(bool full) override;
  void ShowPage() override;
  RowTree& Tree() { return tree_; }
  RowTreeView& View() { return *view_; }
  QDateEdit& From() { return *from_; }
  QDateEdit& To() { return *to_; }
  QCheckBox& Now() { return *now_; }
  QGroupBox& Box() { return *box_; }
  QLabel& Combined() { return *combined_; }
  QMenu& Pop() { return *pop_; }
  // The heads read by the builds so far, and the builds (tests).
  uint64_t Reads() const { return reads_; }
  int Builds() const { return builds_; }

 private:
  void Rebuild();
  void ClearJumps();

  RowTree tree_;
  RowTreeModel model_{tree_};
  std::unique_ptr<ListViewBinding> binding_;
  RowTreeView* view_ = nullptr;
  QGroupBox* options_ = nullptr;
  QGroupBox* box_ = nullptr;
  QDateEdit* from_ = nullptr;
  QDateEdit* to_ = nullptr;
  QCheckBox* now_ = nullptr;
  QLabel* combined_ = nullptr;
  QMenu* pop_ = nullptr;
  QAction* stopHere_ = nullptr;
  bool loaded_ = false;
  bool busy_ = false;
  uint64_t reads_ = 0;
  int builds_ = 0;
};

}  // namespace qv
