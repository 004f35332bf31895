// A list's pop-up menu reached and used by the keyboard, as a user does:
// PressMenuKey sends the request the desktop's platform makes of the Menu
// key (a keyboard context-menu event to the widget with the focus, at its
// cursor rectangle: a list's current row), which the offscreen platform
// does not make; ChooseFromPopUp runs whatever opens the menu (the Menu
// key, Shift+F10, a right-click; it may wait inside the menu) and picks the
// item at `path` (a submenu's caption, then its item) with the arrow keys
// and Return, so the item runs once its menu has closed.
#pragma once

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace qv::test {

inline void PressMenuKey(QWidget& widget) {
  const QPoint at = widget.inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
  QContextMenuEvent request(QContextMenuEvent::Keyboard, at, widget.mapToGlobal(at));
  QApplication::sendEvent(&widget, &request);
}

// Empty when the item was chosen; else what went wrong.
inline std::string ChooseFromPopUp(const std::function<void()>& open, const std::vector<QString>& path) {
  bool chosen = false;
  std::size_t step = 0;
  std::string fault;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr || !menu->isVisible()) return;
    QAction* item = nullptr;
    for (QAction* action : menu->actions()) {
      if (action->text().remove(QLatin1Char('&')) == path[step]) item = action;
    }
    if (item == nullptr || !item->isEnabled()) {
      fault = (item == nullptr ? "no item " : "disabled item ") + path[step].toStdString();
      poll.stop();
      menu->close();
      return;
    }
    menu->setActiveAction(item);
    if (++step < path.size()) {
      QTest::keyClick(menu, Qt::Key_Right);  // its submenu opens on top
      return;
    }
    poll.stop();
    chosen = true;
    QTest::keyClick(menu, Qt::Key_Return);
  });
  poll.start();
  open();
  // Waits for the menu, however busy the machine; the bound only ends a
  // run whose menu never opens.
  (void)QTest::qWaitFor([&] { return chosen || !fault.empty(); }, 60000);
  poll.stop();
  if (!fault.empty()) return fault;
  if (!chosen) return "no pop-up menu opened";
  QCoreApplication::processEvents();
  return {};
}

}  // namespace qv::test
