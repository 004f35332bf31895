#include "console/framework/qt/drop_down_list.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace qv {

QRect DropDownGeometry(const QRect& anchor, QSize size, const QRect& area) {
  const int width = std::min(size.width(), area.width());
  const int below = area.bottom() - anchor.bottom();  // the room under the button
  const int above = anchor.top() - area.top();        // and over it
  int height = size.height();
  int top = anchor.bottom() + 1;
  if (height > below) {
    if (above > below) {
      height = std::min(height, above);
      top = anchor.top() - height;
    } else {
      height = below;
    }
  }
  const int left = std::clamp(anchor.left(), area.left(), area.right() + 1 - width);
  return {left, top, width, height};
}

DropDownList::DropDownList(QWidget* parent) : QListView(parent) {
  setWindowFlags(Qt::Popup);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setUniformItemSizes(true);
  const auto choose = [this](const QModelIndex& index) {
    if (!isVisible()) return;  // the click's activation after the click chose
    hide();
    if (index.isValid()) emit chosen(index.row());
  };
  connect(this, &QAbstractItemView::clicked, this, choose);
  connect(this, &QAbstractItemView::activated, this, choose);
}

void DropDownList::DropFrom(const QWidget& anchor, QSize size) {
  const QRect button(anchor.mapToGlobal(QPoint(0, 0)), anchor.size());
  const QScreen* screen = anchor.screen() != nullptr ? anchor.screen() : QGuiApplication::primaryScreen();
  setGeometry(screen != nullptr ? DropDownGeometry(button, size, screen->availableGeometry())
                                : QRect(button.bottomLeft() + QPoint(0, 1), size));
  show();
}

}  // namespace qv
