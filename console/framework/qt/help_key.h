// F1 in a dialog: the help page of the window the dialog belongs to, as
// that window's own F1 (its "Help" item) opens it. A dialog without a page
// of its own calls AddHelpKey once it has its parent.
//
// User-interface thread only.
#pragma once

class QAction;
class QWidget;

namespace qv {

// The item of `window` (or of its menus) that F1 triggers; null when none.
QAction* HelpKeyItem(QWidget& window);
// F1 in `dialog` triggers the F1 item of the nearest window above it.
void AddHelpKey(QWidget& dialog);

}  // namespace qv
