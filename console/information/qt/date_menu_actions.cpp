#include "console/information/qt/date_menu_actions.h"

#include <QList>

#include "console/information/date_menu.h"

namespace qv {

void ClearDateActions(QMenu& menu, QAction& stopHere) {
  const QList<QAction*> actions = menu.actions();
  for (QAction* action : actions) {
    if (action == &stopHere) break;
    menu.removeAction(action);
    if (QMenu* sub = action->menu()) sub->deleteLater();
    if (action->parent() == &menu) action->deleteLater();
  }
}

void FillDateActions(QMenu& menu, QAction& stopHere, const DateMenu& dates, std::function<void(int64_t node)> picked) {
  ClearDateActions(menu, stopHere);
  for (const DateMenu::Month& month : dates.Months()) {
    auto* sub = new QMenu(QString::fromStdString(month.caption), &menu);
    sub->menuAction()->setData(month.tag);
    for (const DateMenu::Item& item : month.items) {
      QAction* action = sub->addAction(QString::fromStdString(item.caption));
      action->setData(QVariant::fromValue<qlonglong>(item.node));
      const int64_t node = item.node;
      QObject::connect(action, &QAction::triggered, &menu, [picked, node] {
        if (picked) picked(node);
      });
    }
    menu.insertMenu(&stopHere, sub);
  }
}

}  // namespace qv
