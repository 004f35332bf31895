#include "console/framework/qt/plain_text_widgets.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>
#include <string>

namespace qv {
namespace {

// What the user reads of a tooltip or label text that Qt takes as rich
// text when it looks like markup.
QString Shown(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  QTextDocument document;
  document.setHtml(text);
  return document.toPlainText();
}

TEST(PlainTextWidgetsTest, TooltipsShowTheTextAsItIs) {
  for (const char* text : {"Disk C", "<b>x</b>", "<img src=q>", "pc <i>1</i> & \"two\" 'three'",
                           "<b>  two blanks\nand a second line", "a<br>b", "&lt;b&gt;"}) {
    EXPECT_EQ(Shown(PlainToolTip(std::string(text))).toStdString(), text);
  }
  // A text Qt reads as plain stays as it was.
  EXPECT_EQ(PlainToolTip(QStringLiteral("5 < 6 & 7")), QStringLiteral("5 < 6 & 7"));
}

TEST(PlainTextWidgetsTest, OutsideTextsInsideRichTextShowTheirCharacters) {
  // A bold caption with a name, as a deliberately rich label draws it.
  QWidget parent;
  QLabel label(QStringLiteral("<b>Device:</b> ") + RichTextOf("<img src=q> & <b>x</b>\nline 2"), &parent);
  EXPECT_EQ(Shown(label.text()), QStringLiteral("Device: <img src=q> & <b>x</b>\nline 2"));
  // A plain label keeps showing later texts as they are.
  QLabel* plain = PlainLabel(&parent, QStringLiteral("first"));
  plain->setText(QStringLiteral("<b>x</b>"));
  EXPECT_EQ(plain->textFormat(), Qt::PlainText);
}

TEST(PlainTextWidgetsTest, AppendedLinesKeepTheFormatInForceAndTheirCharacters) {
  QTextEdit edit;
  edit.setFontWeight(QFont::Bold);
  AppendPlainLine(edit, QStringLiteral("<b>x</b>"));
  edit.setFontWeight(QFont::Normal);
  AppendPlainLine(edit, QStringLiteral("<img src=q>"));
  EXPECT_EQ(edit.toPlainText(), QStringLiteral("<b>x</b>\n<img src=q>"));
  QTextCursor cursor(edit.document());
  cursor.setPosition(1);
  EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
  cursor.setPosition(edit.document()->lastBlock().position() + 1);
  EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Normal);
}

}  // namespace
}  // namespace qv
