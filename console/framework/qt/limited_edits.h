// The edits that take what their stored value holds (the rules in
// console/framework/edit_limits.h), shared by every window:
//  - NumberEdit, a spin box read whole. What is typed stands as typed until
//    it is read: a text that is no number of the range ("-5", "7x", 745 of
//    1..744) is never cut, stripped or put back to the last value in range,
//    not on leaving the edit, nor on a page change. Enter on such a text,
//    and Take (which every button that acts calls first, by TakeNumbers),
//    refuse it: the edit says the range beside itself and takes the focus
//    with its text selected; what was refused is never stored.
//  - LimitToField, for a line edit or a memo: it takes no more than `room`
//    units of the record field its text goes to; a longer insertion (typed
//    or pasted) is cut on a whole character. KeepWholeInField, for a text
//    of use only whole: nothing is cut, a longer text is refused.
// User-interface thread only.
#pragma once

#include <QSpinBox>
#include <QString>
#include <QValidator>
#include <cstddef>
#include <optional>

#include "console/framework/edit_limits.h"

class QLineEdit;
class QPlainTextEdit;

namespace qv {

class NumberEdit : public QSpinBox {
  Q_OBJECT

 public:
  explicit NumberEdit(QWidget* parent = nullptr);

  // The refusal last said, empty before the first one.
  const QString& Refusal() const { return refusal_; }

  // Reads the whole text: its value, now the edit's (valueChanged when it
  // differs), or none after the refusal is said and the edit, on its page,
  // took the focus.
  std::optional<int> Take();

  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;

 signals:
  // A typed value was refused; `text` names the range.
  void Refused(const QString& text);

 protected:
  int valueFromText(const QString& text) const override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  NumberRead Read(const QString& input) const;
  // Puts back `entry` when the spin box replaced it by its last value in
  // range, as it does on leaving the edit and on a hide or a show.
  void KeepStanding(const QString& entry);
  void Refuse();

  QString refusal_;
  std::optional<QString> typed_;  // the text as the user last typed it
};

// Takes every enabled number edit of `window` (Take), in order; false when
// one was refused, which then has the focus. Every button that stores or
// acts on the numbers of its window calls it first.
bool TakeNumbers(QWidget& window);

// A new NumberEdit of `parent` named `name` with the range [minimum, maximum].
NumberEdit* MakeNumberEdit(QWidget* parent, const char* name, int minimum, int maximum);

// Makes `edit` take no more than `room` units of a field counted in `units`;
// called again, the new room holds. A maximum length in characters that the
// edit has stays in force as well. What stands in the edit is cut to the
// room now, and so is a text the program sets later (setText), so that the
// edit shows what will be stored.
void LimitToField(QLineEdit& edit, std::size_t room, FieldUnits units = FieldUnits::kUtf8Bytes);
// The same for a field that keeps the text in a form of its own: what the
// text takes of the room is `measure`'s answer.
void LimitToField(QLineEdit& edit, std::size_t room, FieldMeasure measure);
// For an edit whose text is of use only whole (a query, an object id, an
// entry picked from a combo box's list): typed letters stop at the field's
// end as with LimitToField, but a longer text is never cut: a paste that
// would not fit is refused, and a text the program sets (a combo box's
// pick, a completion) stays whole, for the window to refuse when it takes
// it.
void KeepWholeInField(QLineEdit& edit, std::size_t room, FieldUnits units = FieldUnits::kUtf8Bytes);
// The same for a memo: its text (lines joined by "\n") takes no more than
// `room`; whatever is inserted, typed, pasted or set, is cut on a whole
// character.
void LimitToField(QPlainTextEdit& memo, std::size_t room, FieldUnits units = FieldUnits::kUtf8Bytes);

}  // namespace qv
