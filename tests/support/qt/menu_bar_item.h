// Finds an item of a window's main menu as a user reaches it: along the
// captions from the menu bar down, e.g. {"Options", "Copy", "HTML"}; a
// caption matches with or without its Alt+letter mark ("&Options").
#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <initializer_list>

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
      QString caption = action->text();
      caption.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QChar(1), QLatin1Char('&'));
      if (caption == QString::fromLatin1(text) || action->text() == QString::fromLatin1(text)) found = action;
    }
    if (found == nullptr) return nullptr;
    if (found->menu() != nullptr) actions = found->menu()->actions();
  }
  return found;
}

}  // namespace qv::test
