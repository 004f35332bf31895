// InformationPane: the navigation pane's first page. Its rich text shows the
// details of what the user selects in a list, a column's statistic or,
// while nothing is selected, rotating statistics of the device and user
// lists; the lists' hints and balloons repeat it.
//
// User-interface thread only.
#pragma once

class QWidget;

namespace qv {

class TQuorvantis;

class InformationPane {
 public:
  InformationPane(TQuorvantis& window, QWidget& page);
  ~InformationPane();

  // The database information written afresh (after a mount or new data).
  void RewriteInformation();
  // Step 0 from the order timer, -1 or +1 from the arrow buttons.
  void RotateInformation(int step);
  // True while the pane shows something the user chose.
  bool Pinned() const { return pinned_; }
  void SetPinned(bool pinned) { pinned_ = pinned; }

 private:
  TQuorvantis& window_;
  QWidget& page_;
  bool pinned_ = false;
};

}  // namespace qv
