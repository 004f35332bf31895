#include "console/framework/qt/limited_edits.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "common/base/utf16_units.h"

namespace qv {

namespace {

// Accepts a text that fits into its field; a longer one is cut on a whole
// character by fixup, which QLineEdit calls before it refuses an insertion.
// A field kept whole cuts nothing: a text that does not fit is Invalid,
// which QLineEdit undoes when it was typed or pasted and leaves standing
// when the program set it.
class FieldValidator : public QValidator {
 public:
  FieldValidator(QObject* parent, std::size_t room, FieldMeasure measure, bool whole)
      : QValidator(parent), room_(room), measure_(std::move(measure)), whole_(whole) {}

  void SetRoom(std::size_t room, FieldMeasure measure, bool whole) {
    room_ = room;
    measure_ = std::move(measure);
    whole_ = whole;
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
    if (measure_(text) <= room_ && !loneHigh()) return Acceptable;
    if (whole_) return Invalid;
    while (cursor > 0 && (measure_(text) > room_ || loneHigh())) {
      const std::size_t length =
          cursor >= 2 && IsLowSurrogate(text[cursor - 1]) && IsHighSurrogate(text[cursor - 2]) ? 2 : 1;
      text.erase(cursor - length, length);
      cursor -= length;
    }
    if (measure_(text) > room_) text = CutToMeasure(text, room_, measure_);
    input = QString::fromStdU16String(text);
    pos = static_cast<int>(std::min(cursor, text.size()));
    return Acceptable;
  }

  void fixup(QString& input) const override {
    if (!whole_) input = QString::fromStdU16String(CutToMeasure(input.toStdU16String(), room_, measure_));
  }

 private:
  std::size_t room_;
  FieldMeasure measure_;
  bool whole_;
};

void SetFieldValidator(QLineEdit& edit, std::size_t room, FieldMeasure measure, bool whole) {
  if (auto* own = dynamic_cast<FieldValidator*>(const_cast<QValidator*>(edit.validator()))) {
    own->SetRoom(room, std::move(measure), whole);
  } else {
    edit.setValidator(new FieldValidator(&edit, room, std::move(measure), whole));
  }
}

FieldMeasure UnitsMeasure(FieldUnits units) {
  return [units](std::u16string_view text) { return FieldUse(text, units); };
}

// Keeps a memo's text within its field: what an edit inserted (typed,
// pasted or set) that does not fit is cut from its end on whole characters.
class MemoLimit : public QObject {
 public:
  explicit MemoLimit(QPlainTextEdit& memo) : QObject(&memo), memo_(memo) {
    connect(memo.document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
      position_ = position;
      added_ = added;
    });
    connect(&memo, &QPlainTextEdit::textChanged, this, [this] { Keep(); });
  }

  // A new room holds for the whole text.
  void SetRoom(std::size_t room, FieldUnits units) {
    room_ = room;
    units_ = units;
    position_ = 0;
    added_ = static_cast<int>(memo_.toPlainText().size());
    Keep();
  }

 private:
  void Keep() {
    const std::u16string text = memo_.toPlainText().toStdU16String();
    if (cutting_ || FieldUse(text, units_) <= room_) return;
    // The document's counts may run one past its plain text (its last
    // paragraph's end).
    const std::size_t start = std::min(static_cast<std::size_t>(std::max(position_, 0)), text.size());
    const std::size_t end = std::min(start + static_cast<std::size_t>(std::max(added_, 0)), text.size());
    const std::size_t rest = FieldUse(text.substr(0, start) + text.substr(end), units_);
    std::u16string kept =
        rest < room_ ? CutToField(std::u16string_view(text).substr(start, end - start), room_ - rest, units_)
                     : std::u16string();
    cutting_ = true;
    QTextCursor cursor(memo_.document());
    if (rest > room_) {  // a smaller room: the text around the insertion is cut too
      kept = CutToField(text, room_, units_);
      cursor.select(QTextCursor::Document);
    } else {
      cursor.setPosition(static_cast<int>(start));
      cursor.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
    }
    cursor.insertText(QString::fromStdU16String(kept));
    memo_.setTextCursor(cursor);
    cutting_ = false;
  }

  QPlainTextEdit& memo_;
  std::size_t room_ = SIZE_MAX;
  FieldUnits units_ = FieldUnits::kUtf8Bytes;
  int position_ = 0;
  int added_ = 0;
  bool cutting_ = false;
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

void LimitToField(QLineEdit& edit, std::size_t room, FieldUnits units) { LimitToField(edit, room, UnitsMeasure(units)); }

void LimitToField(QLineEdit& edit, std::size_t room, FieldMeasure measure) {
  const std::u16string text = edit.text().toStdU16String();
  if (measure(text) > room) edit.setText(QString::fromStdU16String(CutToMeasure(text, room, measure)));
  SetFieldValidator(edit, room, std::move(measure), false);
}

void KeepWholeInField(QLineEdit& edit, std::size_t room, FieldUnits units) {
  SetFieldValidator(edit, room, UnitsMeasure(units), true);
}

void LimitToField(QPlainTextEdit& memo, std::size_t room, FieldUnits units) {
  MemoLimit* own = nullptr;
  for (QObject* child : memo.children()) {
    if ((own = dynamic_cast<MemoLimit*>(child)) != nullptr) break;
  }
  if (own == nullptr) own = new MemoLimit(memo);
  own->SetRoom(room, units);
}

}  // namespace qv
