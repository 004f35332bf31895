#include "console/framework/qt/plain_text_widgets.h"

#include <QLabel>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "common/base/text_tools.h"

namespace qv {

QLabel* PlainLabel(QWidget* parent, const QString& text) { return ShowPlain(new QLabel(text, parent)); }

QLabel* ShowPlain(QLabel* label) {
  label->setTextFormat(Qt::PlainText);
  return label;
}

QString RichTextOf(std::string_view text) {
  return QString::fromStdString(TextTools::EscapeHtml(text)).replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
}

QString PlainToolTip(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  // Blanks and line feeds as the text has them.
  return QStringLiteral("<p style=\"white-space:pre-wrap\">") +
         QString::fromStdString(TextTools::EscapeHtml(text.toStdString())) + QStringLiteral("</p>");
}

QString PlainToolTip(std::string_view text) {
  return PlainToolTip(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void AppendPlainLine(QTextEdit& edit, const QString& line) {
  const QTextCursor current = edit.textCursor();
  QTextCursor end(edit.document());
  end.movePosition(QTextCursor::End);
  if (edit.document()->isEmpty()) {
    end.setBlockFormat(current.blockFormat());
    end.setCharFormat(current.charFormat());
  } else {
    end.insertBlock(current.blockFormat(), current.charFormat());
  }
  end.insertText(line);
}

}  // namespace qv
