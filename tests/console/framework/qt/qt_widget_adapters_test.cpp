#include "console/framework/qt/qt_widget_adapters.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>

#include "console/framework/qt/qt_console_services.h"

namespace qv {
namespace {

TEST(QtWidgetAdaptersTest, RichTextLinesKeepTheirFormatting) {
  QTextEdit edit;
  QtRichTextSink sink(edit);
  TextTools::AddRichLine(sink, "Heading", 12, true, false, RichColour::Black(), "Arial");
  sink.SetLeftIndent(10);
  TextTools::AddRichLine(sink, "__Bullet", 8, false, true, RichColour::Red(), "Arial");
  sink.SetLeftIndent(0);
  TextTools::AddRichLine(sink, "\tIndented", 8, false, false, RichColour::Green(), "Arial");
  QTextDocument* document = edit.document();
  ASSERT_EQ(document->blockCount(), 3);
  const QTextBlock heading = document->firstBlock();
  EXPECT_EQ(heading.text(), "Heading");
  EXPECT_TRUE(heading.begin().fragment().charFormat().font().bold());
  EXPECT_EQ(heading.begin().fragment().charFormat().font().pointSize(), 12);
  const QTextBlock bullet = heading.next();
  EXPECT_EQ(bullet.text(), QString::fromUtf8("\u2022 Bullet"));
  EXPECT_EQ(bullet.blockFormat().leftMargin(), 10);
  EXPECT_TRUE(bullet.begin().fragment().charFormat().font().italic());
  EXPECT_EQ(bullet.begin().fragment().charFormat().foreground().color(), QColor(255, 0, 0));
  const QTextBlock indented = bullet.next();
  EXPECT_EQ(indented.text(), "Indented");
  EXPECT_EQ(indented.blockFormat().textIndent(), 10);
  EXPECT_EQ(indented.blockFormat().leftMargin(), 0);
  sink.Clear();
  TextTools::AddRichLine(sink, "again", 8, false, false, RichColour::Black(), "Arial");
  EXPECT_EQ(edit.document()->blockCount(), 1);
}

TEST(QtWidgetAdaptersTest, ChildrenChoicesAndDates) {
  QWidget panel;
  auto* first = new QPushButton(&panel);
  auto* second = new QPushButton(&panel);
  new QPushButton(first);  // a grandchild is not a child
  QtControlContainer container(panel);
  ASSERT_EQ(container.ChildCount(), 2u);
  EnableChildControls(container, false);
  EXPECT_FALSE(first->isEnabled());
  EXPECT_FALSE(second->isEnabled());

  QComboBox box;
  QtChoiceList choices(box);
  choices.AddItem("one", 10);
  choices.AddItem("two", 1ll << 40);
  choices.SetSelectedIndex(1);
  EXPECT_EQ(choices.ValueAt(1), 1ll << 40);
  EXPECT_EQ(box.currentText(), "two");

  QDateEdit edit;
  QtDatePicker picker(edit);
  const DateTime now = *DateTime::FromDate(2024, 6, 1);
  SetupDatePicker(picker, true, *DateTime::FromDate(2020, 1, 10), *DateTime::FromDate(2030, 1, 1),
                  *DateTime::FromDate(2024, 3, 5), now);
  EXPECT_EQ(edit.date(), QDate(2024, 3, 5));
  EXPECT_EQ(edit.minimumDate(), QDate(2020, 1, 9));
  EXPECT_EQ(edit.maximumDate(), QDate(2024, 3, 6));
  EXPECT_EQ(edit.toolTip(), "Acceptable range: 2020-01-09 -> 2024-03-06");
  EXPECT_EQ(edit.calendarWidget()->verticalHeaderFormat(), QCalendarWidget::ISOWeekNumbers);
  EXPECT_EQ(QtDatePicker::FromQDate(QDate(1899, 12, 31)).Value(), 1.0);
}

TEST(QtConsoleServicesTest, FileFiltersInQtsForm) {
  EXPECT_EQ(QtFileDialogService::QtFilter("Quorvantis Database|*.ydb"), "Quorvantis Database (*.ydb)");
  EXPECT_EQ(QtFileDialogService::QtFilter("Lists|*.txt;*.xml|All|*"), "Lists (*.txt *.xml);;All (*)");
}

}  // namespace
}  // namespace qv
