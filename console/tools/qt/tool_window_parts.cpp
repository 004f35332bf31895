#include "console/tools/qt/tool_window_parts.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>

#include "console/framework/qt/elided_label.h"
#include "console/framework/qt/limited_edits.h"
#include "console/framework/qt/plain_text_widgets.h"

namespace qv {

QSpinBox* NamedSpin(QWidget* parent, const char* name, int minimum, int maximum, int value) {
  auto* spin = new NumberEdit(parent);
  spin->setObjectName(QString::fromLatin1(name));
  spin->setRange(minimum, maximum);
  spin->setValue(value);
  return spin;
}

void PlaceCentred(QWidget& window, int width, int height) {
  window.resize(width, height);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    window.move(screen->availableGeometry().center() - QPoint(width / 2, height / 2));
  }
}

std::array<QLabel*, 3> AddStatusPanels(QBoxLayout& layout, QWidget& owner, const char* name,
                                       const std::array<int, 3>& widths) {
  auto* bar = new QStatusBar(&owner);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setSizeGripEnabled(false);
  std::array<QLabel*, 3> panels{};
  for (std::size_t i = 0; i < panels.size(); ++i) {
    // A status text (a query's summary, a login's name) is cut with its
    // tooltip: it never widens the window under the user's pointer.
    panels[i] = new ElidedLabel(bar);
    panels[i]->setMinimumWidth(widths[i]);
    bar->addWidget(panels[i], i + 1 == panels.size() ? 1 : 0);
  }
  layout.addWidget(bar);
  return panels;
}

}  // namespace qv
