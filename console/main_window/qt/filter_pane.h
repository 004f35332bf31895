// FilterPane: the navigation pane's "Filters" page and the status bar's
// "Filter" panel. It keeps the three filter texts of each filterable list,
// follows the active page (which list is current, which mask and grouping
// apply), switches mask bits from its menu and the lists' pop-up, moves the
// event feed's date range, and colours a filtered list.
//
// User-interface thread only.
#pragma once

#include <array>
#include <string>

class QMenu;
class QStatusBar;
class QWidget;

namespace qv {

class TQuorvantis;

class FilterPane {
 public:
  // The filterable lists; kNoList on the dashboard and the hidden page.
  enum List { kNoList = -1, kComputerList = 0, kUserList = 1, kMonitorList = 2, kInformationList = 3 };
  struct Texts {
    std::string domain;  // the domain, monitor or event text
    std::string device;
    std::string user;
  };

  FilterPane(TQuorvantis& window, QWidget& page, QStatusBar& statusBar);
  ~FilterPane();

  // Brings the page, the current list and its colour in line with the active
  // page; keepCurrent false on a page change.
  void UpdateFilterPane(bool keepCurrent);
  List CurrentList() const { return current_; }
  // The texts typed for a list (the edits' texts for the current one).
  Texts TextsOf(List list) const;
  // Fills the lists' pop-up submenu "Filter" for the active page.
  void FillFilterMenu(QMenu& target);

 private:
  TQuorvantis& window_;
  QWidget& page_;
  QStatusBar& statusBar_;
  List current_ = kNoList;
  std::array<Texts, 4> texts_;
};

}  // namespace qv
