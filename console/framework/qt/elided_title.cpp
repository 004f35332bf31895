#include "console/framework/qt/elided_title.h"

#include <QFontMetrics>
#include <QGroupBox>

#include "console/framework/qt/plain_text_widgets.h"

namespace qv {

QString ElidedTitleText(const QString& title, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(title) <= width) return title;
  return metrics.elidedText(title, Qt::ElideRight, width);
}

void SetElidedTitle(QGroupBox& box, const QString& title) {
  const QFontMetrics metrics = box.fontMetrics();
  const QString shown = ElidedTitleText(title, metrics, metrics.averageCharWidth() * kTitleCharacters);
  // "&" in a title marks a shortcut: a name's own "&" stays a character.
  QString escaped = shown;
  escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
  box.setTitle(escaped);
  box.setToolTip(shown == title ? QString() : PlainToolTip(title));
}

}  // namespace qv
