#include "console/framework/qt/qt_window_menu.h"

#include "console/framework/menu_mnemonics.h"

namespace qv {

QtWindowMenu::QtWindowMenu(QMenu& menu, std::function<void(int32_t)> onClick)
    : menu_(menu), onClick_(std::move(onClick)) {}

void QtWindowMenu::Clear() { menu_.clear(); }

void QtWindowMenu::AddItem(const std::string& caption, int32_t tag) {
  // A window's caption (a device's name) shows as it is, an "&" in it too;
  // the menu gives the items their keys as it opens.
  QAction* action = menu_.addAction(QString::fromStdString(EscapeMnemonics(caption)));
  action->setData(tag);
  QObject::connect(action, &QAction::triggered, &menu_, [this, tag] {
    if (onClick_) onClick_(tag);
  });
}

void QtWindowMenu::SetEnabled(bool enabled) { menu_.setEnabled(enabled); }

QtBatchTimer::QtBatchTimer() {
  timer_.setInterval(BatchControl::kTickMs);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (engine_) engine_->Tick();
  });
}

}  // namespace qv
