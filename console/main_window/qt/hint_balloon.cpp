#include "console/main_window/qt/hint_balloon.h"

#include <QRect>
#include <QString>
#include <QToolTip>
#include <QWidget>

#include "console/framework/qt/plain_text_widgets.h"

namespace qv {

void HintBalloon::Show(QWidget& window, QPoint at, bool, const std::string& title, const std::string& text,
                       int milliseconds) {
  const QString shown = QStringLiteral("<b>") + RichTextOf(title) + QStringLiteral("</b><br/>") + RichTextOf(text);
  QToolTip::showText(window.mapToGlobal(at), shown, &window, QRect(), milliseconds);
}

void HintBalloon::Hide() { QToolTip::hideText(); }

}  // namespace qv
