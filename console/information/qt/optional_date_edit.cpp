#include "console/information/qt/optional_date_edit.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QKeyEvent>

#include "common/base/time_tag.h"
#include "console/framework/qt/qt_widget_adapters.h"

namespace qv {
namespace {

// Turns a first step from the empty control into today, and opens the
// calendar on today's month rather than on the stand-in day's.
class OptionalDateFilter : public QObject {
 public:
  explicit OptionalDateFilter(QDateEdit& edit) : QObject(&edit), edit_(edit) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (edit_.date() != edit_.minimumDate()) return false;
    const QDate today = QDate::currentDate();
    if (watched != &edit_) {
      if (event->type() == QEvent::Show) {
        if (auto* calendar = qobject_cast<QCalendarWidget*>(watched)) calendar->setCurrentPage(today.year(), today.month());
      }
      return false;
    }
    if (event->type() == QEvent::Wheel) {
      edit_.setDate(today);
      return true;
    }
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
        edit_.setDate(today);
        return true;
      default:
        // A typed digit edits today's date from its first field.
        if (!key->text().isEmpty() && key->text().front().isDigit()) {
          edit_.setDate(today);
          edit_.setCurrentSectionIndex(0);
        }
        return false;
    }
  }

 private:
  QDateEdit& edit_;
};

}  // namespace

void MakeOptionalDate(QDateEdit& edit) {
  const QDate first = QtDatePicker::ToQDate(TimeTag::Earliest());
  edit.setDateRange(first.addDays(-1), QtDatePicker::ToQDate(TimeTag::Latest()));
  // A blank, not an empty string: an empty special text would show the day.
  edit.setSpecialValueText(QStringLiteral(" "));
  auto* filter = new OptionalDateFilter(edit);
  edit.installEventFilter(filter);
  if (QCalendarWidget* calendar = edit.calendarWidget()) calendar->installEventFilter(filter);
  edit.setDate(edit.minimumDate());
}

void ShowOptionalDate(QDateEdit& edit, const std::optional<DateTime>& date) {
  edit.setDate(date ? QtDatePicker::ToQDate(*date) : edit.minimumDate());
}

std::optional<DateTime> OptionalDateOf(const QDateEdit& edit, const QDate& date) {
  if (!date.isValid() || date == edit.minimumDate()) return std::nullopt;
  return QtDatePicker::FromQDate(date);
}

}  // namespace qv
