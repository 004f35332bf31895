#include "console/main_window/qt/hint_balloon.h"

#include <QRect>
#include <QString>
#include <QToolTip>
#include <QWidget>

namespace qv {
namespace {

// Plain text as tooltip rich text: escaped, line feeds kept as breaks.
QString Paragraphs(const std::string& text) {
  return QString::fromStdString(text).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
}

}  // namespace

void HintBalloon::Show(QWidget& window, QPoint at, bool, const std::string& title, const std::string& text,
                       int milliseconds) {
  const QString shown = QStringLiteral("<b>") + Paragraphs(title) + QStringLiteral("</b><br/>") + Paragraphs(text);
  QToolTip::showText(window.mapToGlobal(at), shown, &window, QRect(), milliseconds);
}

void HintBalloon::Hide() { QToolTip::hideText(); }

}  // namespace qv
