#include "console/framework/qt/menu_keys.h"

#include <QAction>
#include <QCalendarWidget>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <string>
#include <vector>

#include "console/framework/menu_mnemonics.h"

namespace qv {
namespace {

// The menu is given keys each time it is about to show; once hooked.
constexpr const char* kHooked = "qvMnemonicsHooked";

void GiveActions(const QList<QAction*>& actions) {
  std::vector<QAction*> items;
  std::vector<std::string> captions;
  for (QAction* action : actions) {
    // Separators and hidden items take no key; the visible ones share them.
    if (action->isSeparator() || !action->isVisible() || action->text().isEmpty()) continue;
    items.push_back(action);
    captions.push_back(action->text().toStdString());
  }
  const std::vector<std::string> keyed = WithMnemonics(captions);
  for (size_t i = 0; i < items.size(); ++i) {
    if (keyed[i] != captions[i]) items[i]->setText(QString::fromStdString(keyed[i]));
    if (QMenu* sub = items[i]->menu()) GiveMnemonics(*sub);
  }
}

}  // namespace

void GiveMnemonics(QMenuBar& bar) { GiveActions(bar.actions()); }

void GiveMnemonics(QMenu& menu) {
  if (!menu.property(kHooked).toBool()) {
    menu.setProperty(kHooked, true);
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&menu] { GiveActions(menu.actions()); });
  }
  GiveActions(menu.actions());
}

bool QtOwnMenu(const QMenu& menu) {
  for (const QObject* above = menu.parent(); above != nullptr; above = above->parent()) {
    if (qobject_cast<const QCalendarWidget*>(above) != nullptr) return true;
  }
  return false;
}

void KeepMnemonics(QWidget& window) {
  for (QMenuBar* bar : window.findChildren<QMenuBar*>()) GiveMnemonics(*bar);
  for (QMenu* menu : window.findChildren<QMenu*>()) {
    if (!QtOwnMenu(*menu)) GiveMnemonics(*menu);
  }
  // A right-click menu that Qt builds from a widget's own actions is one
  // menu of those actions: they get their keys as its items.
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    if (widget->contextMenuPolicy() == Qt::ActionsContextMenu) GiveActions(widget->actions());
  }
}

}  // namespace qv
