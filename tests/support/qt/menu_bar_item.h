// Finds an item of a window's main menu as a user reaches it: along the
// captions from the menu bar down, e.g. {"Options", "Copy", "HTML"}; a
// caption matches with or without its Alt+letter mark ("&Options").
#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <initializer_list>
#include <string>

#include "console/framework/menu_mnemonics.h"

namespace qv::test {

// The item at the end of `path`; null when a caption is missing.
inline QAction* MenuBarItem(QWidget& window, std::initializer_list<const char*> path) {
  auto* bar = window.findChild<QMenuBar*>();
  if (bar == nullptr) return nullptr;
  QList<QAction*> actions = bar->actions();
  QAction* found = nullptr;
  for (const char* text : path) {
    found = nullptr;
    for (QAction* action : actions) {
      const std::string caption = action->text().toStdString();
      if (WithoutMnemonic(caption) == text || caption == text) found = action;
    }
    if (found == nullptr) return nullptr;
    if (found->menu() != nullptr) actions = found->menu()->actions();
  }
  return found;
}

}  // namespace qv::test
