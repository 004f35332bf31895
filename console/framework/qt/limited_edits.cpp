#include "console/framework/qt/limited_edits.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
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
  connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) { typed_ = text; });
}

NumberRead NumberEdit::Read(const QString& input) const {
  QString body = input;
  if (!prefix().isEmpty() && body.startsWith(prefix())) body.remove(0, prefix().size());
  if (!suffix().isEmpty() && body.endsWith(suffix())) body.chop(suffix().size());
  return ReadNumberText(body.toStdString(), {minimum(), maximum()});
}

QValidator::State NumberEdit::validate(QString& input, int&) const {
  if (!specialValueText().isEmpty() && input == specialValueText()) return QValidator::Acceptable;
  // Whatever is typed stands; a text that is no value of the range is only
  // not yet a value.
  return Read(input).value ? QValidator::Acceptable : QValidator::Intermediate;
}

void NumberEdit::fixup(QString&) const {}

int NumberEdit::valueFromText(const QString& text) const {
  if (!specialValueText().isEmpty() && text == specialValueText()) return minimum();
  return static_cast<int>(Read(text).value.value_or(value()));
}

void NumberEdit::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && !(!specialValueText().isEmpty() && lineEdit()->text() == specialValueText()) &&
      !Read(lineEdit()->text()).value) {
    Refuse();
    selectAll();
    event->accept();
    return;
  }
  QSpinBox::keyPressEvent(event);
}

void NumberEdit::focusOutEvent(QFocusEvent* event) {
  const QString entry = lineEdit()->text();
  QSpinBox::focusOutEvent(event);
  KeepStanding(entry);
}

void NumberEdit::hideEvent(QHideEvent* event) {
  const QString entry = lineEdit()->text();
  QSpinBox::hideEvent(event);
  KeepStanding(entry);
}

void NumberEdit::showEvent(QShowEvent* event) {
  const QString entry = lineEdit()->text();
  QSpinBox::showEvent(event);
  KeepStanding(entry);
}

void NumberEdit::KeepStanding(const QString& entry) {
  // Only what the user typed is put back, never a text from before the
  // edit held its first value.
  if (typed_ != entry || lineEdit()->text() == entry || Read(entry).value) return;
  if (!specialValueText().isEmpty() && entry == specialValueText()) return;
  const QSignalBlocker quiet(lineEdit());
  lineEdit()->setText(entry);
}

std::optional<int> NumberEdit::Take() {
  // A text the user did not type is the program's showing of the value.
  if (typed_ != lineEdit()->text()) return value();
  if (!specialValueText().isEmpty() && lineEdit()->text() == specialValueText()) return value();
  const NumberRead read = Read(lineEdit()->text());
  if (read.value) {
    typed_.reset();
    setValue(static_cast<int>(*read.value));
    return value();
  }
  // A page of a tab widget comes to the front.
  for (QWidget* page = this; page != nullptr && !page->isWindow(); page = page->parentWidget()) {
    auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
    if (auto* tabs = stack != nullptr ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr) {
      tabs->setCurrentWidget(page);
    }
  }
  setFocus(Qt::OtherFocusReason);
  selectAll();
  Refuse();
  return std::nullopt;
}

void NumberEdit::Refuse() {
  refusal_ = QString::fromStdString(NumberRangeRefusal({minimum(), maximum()}));
  // Shown once the event that refused has ended: a refusal on a button's
  // click would otherwise be hidden at once by the focus moving.
  QTimer::singleShot(0, this, [this] {
    if (isVisible()) QToolTip::showText(mapToGlobal(QPoint(0, height())), refusal_, this);
  });
  emit Refused(refusal_);
}

bool TakeNumbers(QWidget& window) {
  for (NumberEdit* edit : window.findChildren<NumberEdit*>()) {
    if (edit->isEnabled() && !edit->Take()) return false;
  }
  return true;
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
