#include "console/framework/qt/limited_edits.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <string>

#include "common/base/utf16_units.h"

namespace qv {

namespace {

// Accepts a text that fits into its field; a longer one is cut on a whole
// character by fixup, which QLineEdit calls before it refuses an insertion.
class FieldValidator : public QValidator {
 public:
  FieldValidator(QObject* parent, std::size_t room, FieldUnits units) : QValidator(parent), room_(room), units_(units) {}

  void SetRoom(std::size_t room, FieldUnits units) {
    room_ = room;
    units_ = units;
  }

  // An insertion (typed or pasted, ending at the cursor) that does not fit
  // is cut from its end on whole characters; so is half a surrogate pair
  // that a maximum length in characters left behind.
  State validate(QString& input, int& pos) const override {
    std::u16string text = input.toStdU16String();
    auto cursor = static_cast<std::size_t>(std::clamp(pos, 0, static_cast<int>(text.size())));
    const auto loneHigh = [&] {
      return cursor > 0 && IsHighSurrogate(text[cursor - 1]) && (cursor == text.size() || !IsLowSurrogate(text[cursor]));
    };
    if (FieldUse(text, units_) <= room_ && !loneHigh()) return Acceptable;
    while (cursor > 0 && (FieldUse(text, units_) > room_ || loneHigh())) {
      const std::size_t length =
          cursor >= 2 && IsLowSurrogate(text[cursor - 1]) && IsHighSurrogate(text[cursor - 2]) ? 2 : 1;
      text.erase(cursor - length, length);
      cursor -= length;
    }
    if (FieldUse(text, units_) > room_) text = CutToField(text, room_, units_);
    input = QString::fromStdU16String(text);
    pos = static_cast<int>(std::min(cursor, text.size()));
    return Acceptable;
  }

  void fixup(QString& input) const override {
    input = QString::fromStdU16String(CutToField(input.toStdU16String(), room_, units_));
  }

 private:
  std::size_t room_;
  FieldUnits units_;
};

}  // namespace

NumberEdit::NumberEdit(QWidget* parent) : QSpinBox(parent) {
  // A keystroke the validator refuses: beyond the digits the range needs,
  // the whole entry is refused; anything else (a letter) is only told.
  // The line edit says so with the refused text still in place.
  connect(lineEdit(), &QLineEdit::inputRejected, this, [this] {
    const QString body = Body(lineEdit()->text());
    const bool number = !body.isEmpty() && std::all_of(body.begin(), body.end(), [](QChar c) {
      return c.isDigit() || c == QLatin1Char('-');
    });
    if (number && body.size() > NumberDigits(Range())) {
      Overflowed();
    } else {
      Refuse();
    }
  });
  connect(this, &QAbstractSpinBox::editingFinished, this, [this] { editing_ = false; });
}

NumberRange NumberEdit::Range() const { return {minimum(), maximum()}; }

QString NumberEdit::Body(const QString& input) const {
  QString body = input;
  if (!prefix().isEmpty() && body.startsWith(prefix())) body.remove(0, prefix().size());
  if (!suffix().isEmpty() && body.endsWith(suffix())) body.chop(suffix().size());
  return body.trimmed();
}

QValidator::State NumberEdit::validate(QString& input, int& pos) const {
  if (!specialValueText().isEmpty() && input == specialValueText()) return QValidator::Acceptable;
  switch (JudgeNumberText(Body(input).toStdString(), Range())) {
    case NumberTyped::kAcceptable:
      return QSpinBox::validate(input, pos);
    case NumberTyped::kIntermediate:
      return QValidator::Intermediate;
    case NumberTyped::kInvalid:
      break;
  }
  return QValidator::Invalid;
}

void NumberEdit::fixup(QString& input) const {
  // Called when the editing ends on a text that is no value of the range:
  // the value from before the editing comes back, and the user is told.
  if (JudgeNumberText(Body(input).toStdString(), Range()) == NumberTyped::kAcceptable) return;
  Refuse();
  input = prefix() + textFromValue(editing_ ? before_ : value()) + suffix();
}

bool NumberEdit::event(QEvent* event) {
  // An Alt key (a button's or a menu's) acts without the editing ending; an
  // entry that is no value of the range is refused first, as on leaving the
  // edit, so that what acts never reads the last value in range (74 of a
  // typed 745).
  if (event->type() == QEvent::ShortcutOverride && editing_ &&
      (static_cast<QKeyEvent*>(event)->modifiers() & Qt::AltModifier) != 0 &&
      JudgeNumberText(Body(lineEdit()->text()).toStdString(), Range()) != NumberTyped::kAcceptable) {
    Overflowed();
    editing_ = false;
  }
  return QSpinBox::event(event);
}

void NumberEdit::keyPressEvent(QKeyEvent* event) {
  if (!editing_) {
    before_ = value();
    editing_ = true;
  }
  QSpinBox::keyPressEvent(event);
}

void NumberEdit::Refuse() const {
  refusal_ = QString::fromStdString(NumberRangeRefusal(Range()));
  auto* self = const_cast<NumberEdit*>(this);
  // Shown once the event that refused has ended: a refusal on leaving the
  // edit would otherwise be hidden at once by the focus moving on.
  QTimer::singleShot(0, self, [self] {
    if (self->isVisible()) QToolTip::showText(self->mapToGlobal(QPoint(0, self->height())), self->refusal_, self);
  });
  emit self->Refused(refusal_);
}

void NumberEdit::Overflowed() {
  Refuse();
  setValue(editing_ ? before_ : value());
  selectAll();
}

NumberEdit* MakeNumberEdit(QWidget* parent, const char* name, int minimum, int maximum) {
  auto* edit = new NumberEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setRange(minimum, maximum);
  return edit;
}

void LimitToField(QLineEdit& edit, std::size_t room, FieldUnits units) {
  if (auto* own = dynamic_cast<FieldValidator*>(const_cast<QValidator*>(edit.validator()))) {
    own->SetRoom(room, units);
  } else {
    edit.setValidator(new FieldValidator(&edit, room, units));
  }
  if (FieldUse(edit.text().toStdU16String(), units) > room) {
    edit.setText(QString::fromStdU16String(CutToField(edit.text().toStdU16String(), room, units)));
  }
}

}  // namespace qv
