#include "console/framework/qt/elided_label.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QTextDocument>
#include <QWidget>
#include <string>

#include "console/framework/qt/elided_title.h"
#include "console/framework/qt/plain_text_widgets.h"

namespace qv {
namespace {

// What the user reads of a tooltip.
QString ReadTip(const QString& tip) {
  if (!Qt::mightBeRichText(tip)) return tip;
  QTextDocument document;
  document.setHtml(tip);
  return document.toPlainText();
}

QString LongName() { return QString(300, QLatin1Char('w')); }

TEST(ElidedLabelTest, ALongTextNeitherWidensTheWindowNorGetsLost) {
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  auto* label = new ElidedLabel(&window, LongName());
  layout->addWidget(label);
  window.resize(300, 40);
  window.show();
  // The window's least width is a few characters, not the whole text.
  EXPECT_LT(window.minimumSizeHint().width(), 200);
  EXPECT_EQ(window.width(), 300);
  // Cut where it is drawn; the text, the copy and the tooltip keep it all.
  EXPECT_TRUE(label->Elided());
  ASSERT_EQ(label->ShownLines().size(), 1);
  EXPECT_TRUE(label->ShownLines()[0].endsWith(QChar(0x2026)));
  EXPECT_LE(label->fontMetrics().horizontalAdvance(label->ShownLines()[0]), label->contentsRect().width());
  EXPECT_EQ(label->text(), LongName());
  EXPECT_EQ(ReadTip(label->ShownToolTip()), LongName());
  // With room the text shows whole, without a tooltip of its own; the size
  // hint asks for that room.
  window.resize(label->sizeHint().width() + 40, 40);
  EXPECT_FALSE(label->Elided());
  EXPECT_TRUE(label->ShownToolTip().isEmpty());
}

TEST(ElidedLabelTest, LinesAreCutEachAndTheHintStaysBelowTheText) {
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  auto* label = new ElidedLabel(&window, QStringLiteral("<b>short</b>\n") + LongName());
  label->setToolTip(PlainToolTip(QStringLiteral("Processor <load>")));
  layout->addWidget(label);
  window.resize(250, 80);
  window.show();
  const QStringList lines = label->ShownLines();
  ASSERT_EQ(lines.size(), 2);
  // Plain text: the markup is characters, and the short line is whole.
  EXPECT_EQ(lines[0], QStringLiteral("<b>short</b>"));
  EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
  const QString tip = ReadTip(label->ShownToolTip());
  EXPECT_TRUE(tip.startsWith(QStringLiteral("<b>short</b>\n") + LongName())) << tip.toStdString();
  EXPECT_TRUE(tip.endsWith(QStringLiteral("Processor <load>"))) << tip.toStdString();
}

TEST(ElidedLabelTest, GroupBoxTitlesAreCutToAWidthEveryWindowHas) {
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  auto* box = new QGroupBox(&window);
  layout->addWidget(box);
  SetElidedTitle(*box, QStringLiteral("System of ") + LongName());
  EXPECT_LT(window.minimumSizeHint().width(), 600);
  EXPECT_TRUE(box->title().endsWith(QChar(0x2026)));
  EXPECT_EQ(ReadTip(box->toolTip()), QStringLiteral("System of ") + LongName());
  // A short title stays as it is, its "&" a character, and drops the tip.
  SetElidedTitle(*box, QStringLiteral("R&D"));
  EXPECT_EQ(box->title(), QStringLiteral("R&&D"));
  EXPECT_TRUE(box->toolTip().isEmpty());
}

}  // namespace
}  // namespace qv
