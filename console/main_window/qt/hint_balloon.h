// HintBalloon: the main window's balloon hint, which repeats the details of
// a list selection beside the navigation pane while the pane shows another
// page. The console's balloon is a rich tooltip (title in bold over the
// text) at a point of the window, hidden after its time or on Hide. Tests
// put a recording balloon in its place.
//
// User-interface thread only.
#pragma once

#include <QPoint>
#include <string>

class QWidget;

namespace qv {

class HintBalloon {
 public:
  virtual ~HintBalloon() = default;
  // Shows the balloon at `at` in `window`'s coordinates, its tip pointing
  // right-down (pointsRight) or left-down, for `milliseconds`.
  virtual void Show(QWidget& window, QPoint at, bool pointsRight, const std::string& title, const std::string& text,
                    int milliseconds);
  virtual void Hide();
};

}  // namespace qv
