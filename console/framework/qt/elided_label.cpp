#include "console/framework/qt/elided_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <algorithm>

#include "console/framework/qt/plain_text_widgets.h"

namespace qv {

ElidedLabel::ElidedLabel(QWidget* parent, const QString& text) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
}

QSize ElidedLabel::minimumSizeHint() const {
  const QSize whole = QLabel::sizeHint();
  const QMargins margins = contentsMargins();
  const int least = fontMetrics().averageCharWidth() * kMinimumCharacters + margins.left() + margins.right() +
                    2 * margin();
  return {std::min(whole.width(), least), whole.height()};
}

QStringList ElidedLabel::LinesAt(int width) const {
  QStringList lines = text().split(QLatin1Char('\n'));
  const QFontMetrics metrics = fontMetrics();
  for (QString& line : lines) line = metrics.elidedText(line, Qt::ElideRight, std::max(width, 0));
  return lines;
}

QStringList ElidedLabel::ShownLines() const { return LinesAt(contentsRect().width() - 2 * margin()); }

bool ElidedLabel::Elided() const { return ShownLines() != text().split(QLatin1Char('\n')); }

QString ElidedLabel::ShownToolTip() const {
  if (!Elided()) return toolTip();
  QString tip = PlainToolTip(text());
  if (toolTip().isEmpty()) return tip;
  // Both as rich text: the whole text, then the hint as it was set.
  if (!Qt::mightBeRichText(tip)) tip = RichTextOf(text().toStdString());
  const QString hint = Qt::mightBeRichText(toolTip()) ? toolTip() : RichTextOf(toolTip().toStdString());
  return QStringLiteral("<p>") + tip + QStringLiteral("</p><p>") + hint + QStringLiteral("</p>");
}

bool ElidedLabel::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip && Elided()) {
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), ShownToolTip(), this);
    return true;
  }
  return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
  if (!Elided()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  drawFrame(&painter);
  const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(),
                        ShownLines().join(QLatin1Char('\n')), foregroundRole());
}

}  // namespace qv
