#include "console/framework/qt/help_key.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QWidget>

namespace qv {

QAction* HelpKeyItem(QWidget& window) {
  const QKeySequence f1(Qt::Key_F1);
  for (QAction* action : window.findChildren<QAction*>()) {
    // The window's own item, not one of a dialog that sits on the window.
    if (action->shortcut() != f1) continue;
    // Menus are windows of their own to Qt, yet part of the window.
    const QObject* owner = action->parent();
    while (owner != nullptr && owner != &window) {
      const auto* widget = qobject_cast<const QWidget*>(owner);
      if (widget != nullptr && widget->isWindow() && qobject_cast<const QMenu*>(widget) == nullptr) break;
      owner = owner->parent();
    }
    if (owner == &window) return action;
  }
  for (QAction* action : window.actions()) {
    if (action->shortcut() == f1) return action;
  }
  return nullptr;
}

void AddHelpKey(QWidget& dialog) {
  auto* key = new QShortcut(QKeySequence(Qt::Key_F1), &dialog);
  key->setContext(Qt::WindowShortcut);
  QObject::connect(key, &QShortcut::activated, &dialog, [&dialog] {
    for (QWidget* above = dialog.parentWidget(); above != nullptr; above = above->parentWidget()) {
      QWidget* window = above->window();
      if (QAction* help = HelpKeyItem(*window)) {
        help->trigger();
        return;
      }
      above = window;
    }
  });
}

}  // namespace qv
