#include "console/framework/qt/qt_widget_adapters.h"

#include <QCalendarWidget>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <cmath>

#include "console/framework/menu_mnemonics.h"

namespace qv {

QString MenuCaption(const std::string& text) { return QString::fromStdString(EscapeMnemonics(text)); }

namespace {

const QDate kDayZero(1899, 12, 30);

}  // namespace

void QtRichTextSink::AddLine(std::string_view line) {
  QTextCursor cursor(edit_.document());
  cursor.movePosition(QTextCursor::End);
  QTextBlockFormat block;
  block.setTextIndent(firstIndent_);
  block.setLeftMargin(leftIndent_);
  block.setAlignment(alignment_);
  QTextCharFormat format;
  QFont font;
  if (!fontName_.isEmpty()) font.setFamilies({fontName_, QStringLiteral("Liberation Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(pointSize_ > 0 ? pointSize_ : 8);
  font.setBold(style_.bold);
  font.setItalic(style_.italic);
  font.setUnderline(style_.underline);
  format.setFont(font);
  format.setForeground(QColor(colour_.red, colour_.green, colour_.blue));
  if (empty_) {
    cursor.setBlockFormat(block);
    empty_ = false;
  } else {
    cursor.insertBlock(block);
  }
  QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
  if (bullet_) text.prepend(QStringLiteral("\u2022 "));
  cursor.insertText(text, format);
}

void QtRichTextSink::Clear() {
  edit_.clear();
  empty_ = true;
}

void QtRichTextSink::SetBackground(RichBackground background) {
  QPalette palette = edit_.palette();
  switch (background.role) {
    case RichBackgroundRole::kWindow:
      palette.setColor(QPalette::Base, edit_.style()->standardPalette().color(QPalette::Base));
      break;
    case RichBackgroundRole::kButtonFace:
      palette.setColor(QPalette::Base, edit_.style()->standardPalette().color(QPalette::Button));
      break;
    case RichBackgroundRole::kColour:
      palette.setColor(QPalette::Base,
                       QColor(background.colour.red, background.colour.green, background.colour.blue));
      break;
  }
  edit_.setPalette(palette);
}

void QtRichTextSink::ScrollToTop() {
  edit_.moveCursor(QTextCursor::Start);
  edit_.verticalScrollBar()->setValue(0);
}

QList<QWidget*> QtControlContainer::Children() const {
  return widget_.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

std::size_t QtControlContainer::ChildCount() const { return static_cast<std::size_t>(Children().size()); }

void QtControlContainer::SetChildEnabled(std::size_t index, bool enabled) {
  const QList<QWidget*> children = Children();
  if (index < static_cast<std::size_t>(children.size())) children[static_cast<qsizetype>(index)]->setEnabled(enabled);
}

QtDatePicker::QtDatePicker(QDateEdit& edit) : edit_(edit) { edit_.setCalendarPopup(true); }

QDate QtDatePicker::ToQDate(DateTime date) { return kDayZero.addDays(static_cast<qint64>(std::floor(date.Value()))); }

DateTime QtDatePicker::FromQDate(QDate date) { return DateTime(static_cast<double>(kDayZero.daysTo(date))); }

void QtDatePicker::SetWeekNumbers(bool show) {
  edit_.calendarWidget()->setVerticalHeaderFormat(show ? QCalendarWidget::ISOWeekNumbers
                                                       : QCalendarWidget::NoVerticalHeader);
}

void QtDatePicker::SetMinDate(DateTime limit) {
  minDate_ = limit;
  if (limit.Value() == 0) {
    edit_.clearMinimumDate();
  } else {
    edit_.setMinimumDate(ToQDate(limit));
  }
}

void QtDatePicker::SetMaxDate(DateTime limit) {
  maxDate_ = limit;
  if (limit.Value() == 0) {
    edit_.clearMaximumDate();
  } else {
    edit_.setMaximumDate(ToQDate(limit));
  }
}

void QtDatePicker::SetDate(DateTime date) { edit_.setDate(ToQDate(date)); }

void QtDatePicker::SetDropDownDate(DateTime date) { edit_.calendarWidget()->setSelectedDate(ToQDate(date)); }

void QtDatePicker::SetHint(const std::string& hint) { edit_.setToolTip(QString::fromStdString(hint)); }

void QtChoiceList::AddItem(const std::string& text, std::int64_t value) {
  box_.addItem(QString::fromStdString(text), QVariant::fromValue<qlonglong>(value));
}

std::int64_t QtChoiceList::ValueAt(int index) const { return box_.itemData(index).toLongLong(); }

}  // namespace qv
