#include "console/framework/qt/menu_keys.h"

#include <QAction>
#include <QCalendarWidget>
#include <QMenu>
#include <QMenuBar>
#include <QVariant>
#include <QWidget>
#include <string>
#include <vector>

#include "console/framework/menu_mnemonics.h"

namespace qv {
namespace {

// The menu is given keys each time it is about to show; once hooked.
constexpr const char* kHooked = "qvMnemonicsHooked";
// An item this code gave a key: the caption it had, and the caption with
// the key. While the item still shows the latter, its key is not its own:
// where an item shows later (or its caption changed) and no letter of its
// own is free, the keys are given again, so it takes one from a neighbour
// that has others rather than a letter behind it ("TCP Ports (J)").
// An item shared by several menus (a window's "Stick" in its menu bar and
// in a right-click menu) is given again only by the menu that gave it its
// key; the others keep that key as it stands.
constexpr const char* kCaptionBefore = "qvCaptionBeforeKey";
constexpr const char* kCaptionKeyed = "qvCaptionKeyed";
constexpr const char* kKeyedBy = "qvCaptionKeyedBy";

std::string CaptionToKey(const QAction& action, const QObject& owner) {
  const QString text = action.text();
  if (action.property(kCaptionKeyed).toString() == text &&
      action.property(kKeyedBy).value<QObject*>() == &owner) {
    return action.property(kCaptionBefore).toString().toStdString();
  }
  return text.toStdString();
}

// `owner` is the menu bar, menu or widget whose items `actions` are.
void GiveActions(const QList<QAction*>& actions, QObject& owner) {
  std::vector<QAction*> items;
  std::vector<std::string> shown;     // the captions as they stand
  std::vector<std::string> captions;  // without the keys this list gave
  for (QAction* action : actions) {
    // Separators and hidden items take no key; the visible ones share them.
    if (action->isSeparator() || !action->isVisible() || action->text().isEmpty()) continue;
    items.push_back(action);
    shown.push_back(action->text().toStdString());
    captions.push_back(CaptionToKey(*action, owner));
  }
  // The keys as they stand are kept unless giving them again lets more
  // items have a letter of their own (one shown since, or renamed).
  const auto behind = [&captions](const std::vector<std::string>& keyed) {
    int count = 0;
    for (size_t i = 0; i < keyed.size(); ++i) {
      if (keyed[i].find(" (&") != std::string::npos && captions[i].find(" (&") == std::string::npos) ++count;
    }
    return count;
  };
  const std::vector<std::string> kept = WithMnemonics(shown);
  const std::vector<std::string> again = WithMnemonics(captions);
  const std::vector<std::string>& keyed = behind(again) < behind(kept) ? again : kept;
  for (size_t i = 0; i < items.size(); ++i) {
    QAction& item = *items[i];
    const QString text = QString::fromStdString(keyed[i]);
    const bool given = keyed[i] != captions[i];
    if (given) {
      item.setProperty(kCaptionBefore, QString::fromStdString(captions[i]));
      item.setProperty(kCaptionKeyed, text);
      item.setProperty(kKeyedBy, QVariant::fromValue(&owner));
    } else if (item.property(kKeyedBy).value<QObject*>() == &owner) {
      for (const char* name : {kCaptionBefore, kCaptionKeyed, kKeyedBy}) item.setProperty(name, QVariant());
    }
    if (item.text() != text) item.setText(text);
    if (QMenu* sub = item.menu()) GiveMnemonics(*sub);
  }
}

}  // namespace

void GiveMnemonics(QMenuBar& bar) { GiveActions(bar.actions(), bar); }

void GiveMnemonics(QMenu& menu) {
  if (!menu.property(kHooked).toBool()) {
    menu.setProperty(kHooked, true);
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&menu] { GiveActions(menu.actions(), menu); });
  }
  GiveActions(menu.actions(), menu);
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
    if (widget->contextMenuPolicy() == Qt::ActionsContextMenu) GiveActions(widget->actions(), *widget);
  }
}

}  // namespace qv
