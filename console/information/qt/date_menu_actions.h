// A DateMenu put into a pop-up menu: its month items (submenus) go in front
// of the menu's separator `stopHere`, in the DateMenu's order; the items of
// the last build (everything in front of the separator) go first. A click on
// a date item calls `picked` with the item's node.
//
// User-interface thread only.
#pragma once

#include <QAction>
#include <QMenu>
#include <cstdint>
#include <functional>

namespace qv {

class DateMenu;

void FillDateActions(QMenu& menu, QAction& stopHere, const DateMenu& dates, std::function<void(int64_t node)> picked);
// Deletes every item in front of `stopHere`.
void ClearDateActions(QMenu& menu, QAction& stopHere);

}  // namespace qv
