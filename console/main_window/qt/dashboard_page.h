// DashboardPage: the main window's first page. Two headlines with rich-text
// summaries of devices and users, and the tree of monitoring events, task
// deadlines, notifications and a newer-database warning. It also composes
// the counts text (the hidden page's status text and the tray tip's second
// part) and the status texts of the device and user pages.
//
// User-interface thread only.
#pragma once

#include <string>

class QWidget;

namespace qv {

class TQuorvantis;

class DashboardPage {
 public:
  DashboardPage(TQuorvantis& window, QWidget& page);
  ~DashboardPage();

  // FillDashboard, the window caption, then the counts text.
  void UpdateCountsText();
  void FillDashboard();
  const std::string& CountsText() const { return countsText_; }

 private:
  TQuorvantis& window_;
  QWidget& page_;
  std::string countsText_;
};

}  // namespace qv
