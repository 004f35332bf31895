// TTrackIP: the address tracker, window kind 5 ("Address Tracker", group
// 5): which devices held an address, back to a date. On its left "Search
// for" (the address, IP or MAC, the date, "Only online devices", "Search"),
// on its right the results (ResultList: address rows with the devices
// under them), a status bar of two panels.
//
// A search runs in slices from a zero-interval timer (AddressTracker::Step)
// rather than pumping window messages inside a loop: a click, an order or a
// take-over of the model runs between two slices, never inside a walk. The
// window holds the main window's busy count while it searches ({0, 1000}
// and {0, 1001} are posted behind whatever waits); "Abort" ends the walk
// after the slice; further clicks while stopping are ignored; the window
// refuses to close while a search runs.
//
// "Options" > "Copy" writes the search the results came from (address,
// date, IP or MAC, as they were when it started, whatever has been typed
// since) and the result tree to the clipboard or an HTML page; an address
// refused by its message box searches nothing and empties status panel 1;
// the result tree's pop-up collapses or expands it; status panel 1 takes the
// window's notes ("Launching the help file").
//
// User-interface thread only.
#pragma once

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>

#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/framework/qt/tova_window_base.h"
#include "console/lists/client_list_settings.h"
#include "console/lists/v_list_view_handler.h"
#include "console/tracker/address_tracker.h"

namespace qv {

class ClientSetupData;
class ListViewBinding;

class TTrackIP : public TovaWindowBase {
  Q_OBJECT

 public:
  static constexpr int kWidth = 543;
  static constexpr int kHeight = 445;
  static constexpr int kSlice = 16;  // devices per timer slice
  static constexpr HelpTopic kHelpPage = HelpTopic::kAddress;

  TTrackIP(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings);
  ~TTrackIP() override;

  // The registry's factory of kind 5.
  static WindowFactory Factory(ConsoleServices& services, ClientSetupData& settings);

  // "Search" / "Abort".
  void Button1Click();
  bool Searching() const { return tracker_.Running() || stopping_; }
  // Runs the timer's slices until the search ends (tests, snapshots).
  void RunToEnd();
  std::string StatusText(int panel) const;
  // "Copy" > "Clipboard" (false) or "HTML" (true); false when the page could
  // not be written.
  bool Copy1Click(bool html);
  QMenu& ResultPopup() { return *resultPopup_; }
  RowTreeView& ResultView() { return *resultView_; }

  QLineEdit& Address() { return *address_; }
  QButtonGroup& SearchWhat() { return *searchWhat_; }
  QDateEdit& Date() { return *date_; }
  QCheckBox& OnlyOnline() { return *onlyOnline_; }
  QAction& SearchAudit() { return *searchAudit_; }
  QPushButton& SearchButton() { return *button_; }
  RowTree& Results() { return results_; }

 protected:
  int32_t HandleOwnOrder(const TovaOrderItem& order) override;
  void closeEvent(QCloseEvent* event) override;
  void ShowStatusText(const std::string& text) override;

 private:
  void Slice();
  void Finish();

  // The search the results belong to, as the copy heads them: the address
  // as typed, the date's text and "IP" or "MAC". None before the first
  // search: the copy then heads the results with the controls.
  struct SearchHeading {
    std::string address, date, what;
  };
  SearchHeading ShownHeading() const;

  ClientSetupData& settings_;
  ClientListSettings listSettings_;
  VListViewHandler handler_;
  AddressTracker tracker_;
  RowTree results_;
  RowTreeModel resultModel_{results_};
  std::unique_ptr<ListViewBinding> binding_;
  RowTreeView* resultView_ = nullptr;
  QLineEdit* address_ = nullptr;
  QButtonGroup* searchWhat_ = nullptr;
  QDateEdit* date_ = nullptr;
  QCheckBox* onlyOnline_ = nullptr;
  QAction* searchAudit_ = nullptr;
  QPushButton* button_ = nullptr;
  QMenu* resultPopup_ = nullptr;
  QLabel* panels_[2] = {nullptr, nullptr};
  QTimer timer_;
  bool stopping_ = false;
  std::optional<SearchHeading> searched_;
};

}  // namespace qv
