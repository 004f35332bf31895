// Alt+letter keys for a window's menus (MenuMnemonics): GiveMnemonics gives
// the items of one menu bar or menu keys that no other item of it has,
// keeping the keys their captions bring. KeepMnemonics does so for every
// menu bar and menu of a window now and again each time a menu is about to
// show, so the items a menu builds at run time (recent files, open windows,
// related records) get their keys as well, and so do the menus that come
// with them. The right-click menus that Qt builds from a widget's actions
// (Qt::ActionsContextMenu) get theirs from KeepMnemonics as well.
//
// User-interface thread only.
#pragma once

class QMenu;
class QMenuBar;
class QWidget;

namespace qv {

void GiveMnemonics(QMenuBar& bar);
// Also hooks the menu's submenus, so they are given keys when they show.
void GiveMnemonics(QMenu& menu);
// The menus of a calendar (its month list) are Qt's own; they keep theirs.
void KeepMnemonics(QWidget& window);
bool QtOwnMenu(const QMenu& menu);

}  // namespace qv
