// The edits that take what their stored value holds (the rules in
// console/framework/edit_limits.h), shared by every window:
//  - NumberEdit, a spin box read whole. What is typed stands as typed until
//    it is read: a text that is no number of the range ("-5", "7x", 745 of
//    1..744) is never cut, stripped or put back to the last value in range,
//    not on leaving the edit, nor on a page change, nor when the window
//    shows its values again. Enter on such a text, and Take (which every
//    button that acts calls first, by TakeNumbers), refuse it: the page that
//    holds the edit comes to the front, the edit takes the focus with its
//    text selected and the refusal, naming the range, shows beside it; what
//    was refused is never stored. Until it is read or dropped, such a text
//    is a change the window has not applied (HoldsUntakenNumbers).
//  - LimitToField, for a line edit or a memo: it takes no more than `room`
//    units of the record field its text goes to. A typed letter that would
//    not fit is not taken; a paste or a drop that would not fit is refused
//    whole, the field left as it was, and the refusal says the size beside
//    the field ("Not pasted: 320 bytes, this field holds 255"). A text the
//    program sets is cut on a whole character, so that the edit shows what
//    will be stored. KeepWholeInField, for a text of use only whole: the
//    same, but nothing is cut, a longer text set by the program stays whole.
//  - ShowRefusal: a refusal said beside its widget, on the widget's window.
//    It never takes the focus or a click (the click reaches the widget
//    under it) and goes when the user types in the refused widget, moves the
//    focus elsewhere or the widget is hidden.
// User-interface thread only.
#pragma once

#include <QSpinBox>
#include <QString>
#include <QValidator>
#include <cstddef>
#include <functional>
#include <optional>

#include "console/framework/edit_limits.h"

class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;

namespace qv {

class NumberEdit : public QSpinBox {
  Q_OBJECT

 public:
  explicit NumberEdit(QWidget* parent = nullptr);

  // The refusal last said, empty before the first one.
  const QString& Refusal() const { return refusal_; }

  // Reads the whole text: its value, now the edit's (valueChanged when it
  // differs), or none after the refusal is said and the edit, its page
  // brought to the front (BringForward), took the focus.
  std::optional<int> Take();
  // Whether a text the user typed stands in the edit that is not its value
  // (a text Take refuses): a change its window has not applied.
  bool HoldsUntakenText() const;
  // The program shows `value`: the edit takes it, while a text the user
  // typed that is no value stays standing, to be read when a button acts.
  void ShowValue(int value);
  // Drops a text the user typed (the window discarded its changes): the
  // edit shows its value.
  void DropTyped();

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
// Whether an enabled number edit of `root` holds a typed text that is no
// value (NumberEdit::HoldsUntakenText).
bool HoldsUntakenNumbers(const QWidget& root);
// Drops the typed texts of every number edit of `root` (DropTyped).
void DropTypedNumbers(QWidget& root);

// Brings every page that holds `widget` to the front, the outermost first:
// a page of a QStackedWidget through the chooser its window gave the stack
// (SetPageChooser), so that the list or tree that drives the stack selects
// the page too, else through the stack's tab widget, else the stack alone;
// and scrolls the widget into view where a scroll area holds it.
void BringForward(QWidget& widget);
// `choose` shows `page` of `stack` as the window's own list or tree of pages
// does when the user picks its entry; called again, the new chooser holds.
void SetPageChooser(QStackedWidget& stack, std::function<void(QWidget& page)> choose);

// Says `text` beside `widget` (below it, else above), over the other
// widgets of its window, in place of a refusal said before on that window.
void ShowRefusal(QWidget& widget, const QString& text);
// The refusal shown on `window` now; empty when none is.
QString ShownRefusal(const QWidget& window);

// A new NumberEdit of `parent` named `name` with the range [minimum, maximum].
NumberEdit* MakeNumberEdit(QWidget* parent, const char* name, int minimum, int maximum);

// Makes `edit` take no more than `room` units of a field counted in `units`;
// called again, the new room holds. A maximum length in characters that the
// edit has (setMaxLength before this call) stays in force as well, held by
// the same rule: the edit itself no longer cuts a paste to it. What stands
// in the edit is cut to the room now, and so is a text the program sets
// later (setText), so that the edit shows what will be stored; what the
// user types, pastes or drops is taken whole or refused.
void LimitToField(QLineEdit& edit, std::size_t room, FieldUnits units = FieldUnits::kUtf8Bytes);
// The same for a field that keeps the text in a form of its own: what the
// text takes of the room is `measure`'s answer, counted in `units`.
void LimitToField(QLineEdit& edit, std::size_t room, FieldMeasure measure,
                  FieldUnits units = FieldUnits::kUtf8Bytes);
// For an edit whose text is of use only whole (a query, an object id, an
// entry picked from a combo box's list): typed letters, pastes and drops
// are taken or refused as with LimitToField, but a longer text is never
// cut: a text the program sets (a combo box's pick, a completion) stays
// whole, for the window to refuse when it takes it.
void KeepWholeInField(QLineEdit& edit, std::size_t room, FieldUnits units = FieldUnits::kUtf8Bytes);
// The same for a memo: its text (lines joined by "\n") takes no more than
// `room`. A typed letter that would not fit is not taken, a paste or a drop
// is refused whole (the memo left as it was) and said; a text the program
// sets is cut on a whole character.
void LimitToField(QPlainTextEdit& memo, std::size_t room, FieldUnits units = FieldUnits::kUtf8Bytes);

}  // namespace qv
