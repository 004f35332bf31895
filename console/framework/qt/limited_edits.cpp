#include "console/framework/qt/limited_edits.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/base/utf16_units.h"

namespace qv {

namespace {

// QLineEdit's own maximum length when it has none.
constexpr int kNoMaxLength = 32767;
constexpr const char* kRefusalNoteName = "RefusalNote";

// A refusal said on a window: a label over the window's widgets beside the
// refused widget. Being a child of the window, not a window of its own
// (as a tool tip is), it never takes the focus; transparent for the mouse,
// a click on what it covers reaches the widget under it. It goes when the
// user types in the refused widget, the focus moves to another widget or
// the widget is hidden (another page chosen).
class RefusalNote : public QLabel {
 public:
  explicit RefusalNote(QWidget& window) : QLabel(&window) {
    setObjectName(QString::fromLatin1(kRefusalNoteName));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    setFrameShape(QFrame::Box);
    setMargin(3);
    hide();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
      // No widget at all: the window went to the back; the note stays.
      if (now != nullptr && target_ != nullptr && now != target_ && !target_->isAncestorOf(now)) Dismiss();
    });
  }

  static RefusalNote* Of(const QWidget& window) {
    for (QObject* child : window.children()) {
      if (auto* note = dynamic_cast<RefusalNote*>(child)) return note;
    }
    return nullptr;
  }

  void Say(QWidget& target, const QString& text) {
    Dismiss();
    target_ = &target;
    target.installEventFilter(this);
    if (auto* memo = qobject_cast<QPlainTextEdit*>(&target)) {
      edited_ = connect(memo, &QPlainTextEdit::textChanged, this, [this] { Dismiss(); });
    } else {
      auto* line = qobject_cast<QLineEdit*>(&target);
      if (line == nullptr) line = target.findChild<QLineEdit*>();  // a spin box's, a combo box's
      if (line != nullptr) edited_ = connect(line, &QLineEdit::textEdited, this, [this] { Dismiss(); });
    }
    setText(text);
    Place(target);
    show();
    raise();
  }

  void Dismiss() {
    disconnect(edited_);
    if (target_ != nullptr) target_->removeEventFilter(this);
    target_ = nullptr;
    hide();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == target_ && event->type() == QEvent::Hide) Dismiss();
    return false;
  }

 private:
  // Below the widget, else above it, within the window: as wide as its
  // text on one line, wrapped where the window is narrower.
  void Place(const QWidget& target) {
    const QWidget& window = *parentWidget();
    constexpr int kMargin = 4;
    const QMargins frame = contentsMargins();
    const int line = fontMetrics().horizontalAdvance(text()) + 2 * margin() + frame.left() + frame.right() + 2;
    const int wide = std::clamp(line, 1, std::max(window.width() - 2 * kMargin, 1));
    resize(wide, heightForWidth(wide));
    const QPoint top = target.mapTo(&window, QPoint(0, 0));
    int y = top.y() + target.height() + 1;
    if (y + height() > window.height()) y = std::max(top.y() - height() - 1, 0);
    const int x = std::clamp(top.x(), 0, std::max(window.width() - width(), 0));
    move(x, y);
  }

  QPointer<QWidget> target_;
  QMetaObject::Connection edited_;
};

// What a window's page stack does to show a page as the user's choice of
// it in the window's own list does.
class PageChooser : public QObject {
 public:
  PageChooser(QStackedWidget& stack, std::function<void(QWidget&)> choose)
      : QObject(&stack), choose_(std::move(choose)) {}
  static PageChooser* Of(const QStackedWidget& stack) {
    for (QObject* child : stack.children()) {
      if (auto* chooser = dynamic_cast<PageChooser*>(child)) return chooser;
    }
    return nullptr;
  }
  void Set(std::function<void(QWidget&)> choose) { choose_ = std::move(choose); }
  void Choose(QWidget& page) const { choose_(page); }

 private:
  std::function<void(QWidget&)> choose_;
};

// Whether what an edit inserts now is typed: a key press with a letter (or
// an input method's commit) is being handled. Anything else that inserts
// (the paste keys, the context menu's Paste, a middle click, a drop, the
// program's insert) is a paste. A combo box hands its edit the keys it
// gets: its presses are watched too.
class TypingWatch : public QObject {
 public:
  explicit TypingWatch(QWidget& widget) : QObject(&widget) {
    widget.installEventFilter(this);
    if (auto* combo = qobject_cast<QComboBox*>(widget.parentWidget())) combo->installEventFilter(this);
  }
  bool Typing() const { return typing_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress: {
        // The paste keys carry a letter too ("v" with Ctrl).
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        typing_ = !text.isEmpty() && QChar::isPrint(text.toUcs4().front()) &&
                  (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) == 0;
        break;
      }
      case QEvent::InputMethod:
        typing_ = !static_cast<QInputMethodEvent*>(event)->commitString().isEmpty();
        break;
      case QEvent::KeyRelease:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::ContextMenu:
      case QEvent::DragEnter:
      case QEvent::Drop:
        typing_ = false;
        break;
      default:
        break;
    }
    return false;
  }

 private:
  bool typing_ = false;
};

// The room of a field: its units as measured, and a count of characters
// (UTF-16 units) where the edit had a maximum length of its own.
struct FieldRoom {
  std::size_t room = 0;
  FieldMeasure measure;
  std::string_view unit = "bytes";
  bool whole = false;
  std::size_t characters = SIZE_MAX;
};

// A refused insertion: the size the text would have had, the room, the
// units, and whether it was pasted (not typed).
struct RefusedInsertion {
  std::size_t use = 0;
  std::size_t room = 0;
  std::string_view unit;
  bool pasted = false;
};

// Takes a text that fits into its field. What the user inserts (typed,
// pasted, dropped: an insertion the edit can undo) and does not fit is
// Invalid, which QLineEdit undoes, so the field stays as it was; the
// refusal is kept for the edit's inputRejected to say. A text the program
// set (setText clears the edit's undo steps) that does not fit is cut on a
// whole character, unless the field is kept whole: it then stays, Invalid,
// for the window to refuse.
class FieldValidator : public QValidator {
 public:
  FieldValidator(QLineEdit& edit, FieldRoom room)
      : QValidator(&edit), edit_(edit), room_(std::move(room)), typing_(new TypingWatch(edit)) {
    last_ = edit.text().toStdU16String();
    connect(&edit, &QLineEdit::textChanged, this, [this](const QString& text) { last_ = text.toStdU16String(); });
  }

  void SetRoom(FieldRoom room) { room_ = std::move(room); }
  std::size_t Characters() const { return room_.characters; }
  std::optional<RefusedInsertion> TakeRefusal() { return std::exchange(refused_, std::nullopt); }

  State validate(QString& input, int& pos) const override {
    std::u16string text = input.toStdU16String();
    auto cursor = static_cast<std::size_t>(std::clamp(pos, 0, static_cast<int>(text.size())));
    if (Fits(text, cursor)) return Acceptable;
    // The edit undoes a refused insertion only when the text before it was
    // acceptable; otherwise what it holds was set whole by the program.
    if (edit_.isUndoAvailable() && text != last_ && Fits(last_, last_.size())) {
      const bool pasted = !typing_->Typing();
      // The field's own room first: it is what the record keeps.
      const std::size_t use = room_.measure(text);
      refused_ = use > room_.room ? RefusedInsertion{use, room_.room, room_.unit, pasted}
                                  : RefusedInsertion{text.size(), room_.characters, "characters", pasted};
      return Invalid;
    }
    if (room_.whole) return Invalid;
    // Set by the program: cut from the end on whole characters, and half a
    // surrogate pair before the cursor goes too.
    while (cursor > 0 && !Fits(text, cursor)) {
      const std::size_t length =
          cursor >= 2 && IsLowSurrogate(text[cursor - 1]) && IsHighSurrogate(text[cursor - 2]) ? 2 : 1;
      text.erase(cursor - length, length);
      cursor -= length;
    }
    if (!Fits(text, cursor)) text = CutToMeasure(text, room_.room, Measure());
    input = QString::fromStdU16String(text);
    pos = static_cast<int>(std::min(cursor, text.size()));
    return Acceptable;
  }

  void fixup(QString& input) const override {
    if (!room_.whole) input = QString::fromStdU16String(CutToMeasure(input.toStdU16String(), room_.room, Measure()));
  }

 private:
  // The field's measure, a text of more characters than the edit takes
  // counting as more than the room.
  FieldMeasure Measure() const {
    return [this](std::u16string_view text) {
      return text.size() > room_.characters ? SIZE_MAX : room_.measure(text);
    };
  }

  bool Fits(std::u16string_view text, std::size_t cursor) const {
    const bool loneHigh = cursor > 0 && cursor <= text.size() && IsHighSurrogate(text[cursor - 1]) &&
                          (cursor == text.size() || !IsLowSurrogate(text[cursor]));
    return !loneHigh && text.size() <= room_.characters && room_.measure(text) <= room_.room;
  }

  QLineEdit& edit_;
  FieldRoom room_;
  const TypingWatch* typing_;
  std::u16string last_;  // the text as the edit last changed it
  mutable std::optional<RefusedInsertion> refused_;
};

void SetFieldValidator(QLineEdit& edit, FieldRoom room) {
  auto* own = dynamic_cast<FieldValidator*>(const_cast<QValidator*>(edit.validator()));
  // The edit's own maximum length would cut a paste before the rule sees
  // it: the rule holds it from now on.
  room.characters = own != nullptr ? own->Characters() : SIZE_MAX;
  if (edit.maxLength() < kNoMaxLength) {
    room.characters = static_cast<std::size_t>(edit.maxLength());
    edit.setMaxLength(kNoMaxLength);
  }
  if (own != nullptr) {
    own->SetRoom(std::move(room));
    return;
  }
  own = new FieldValidator(edit, std::move(room));
  QObject::connect(&edit, &QLineEdit::inputRejected, own, [own, &edit] {
    const std::optional<RefusedInsertion> refused = own->TakeRefusal();
    if (refused && refused->pasted) {
      ShowRefusal(edit, QString::fromStdString(PasteRefusal(refused->use, refused->room, refused->unit)));
    }
  });
  edit.setValidator(own);
}

FieldMeasure UnitsMeasure(FieldUnits units) {
  return [units](std::u16string_view text) { return FieldUse(text, units); };
}

// Keeps a memo's text within its field. What the user inserts (typed,
// pasted, dropped: an edit the memo can undo) that does not fit is taken
// back whole, the memo left as it was, and a paste is said; a text the
// program sets is cut from its end on whole characters.
class MemoLimit : public QObject {
 public:
  explicit MemoLimit(QPlainTextEdit& memo) : QObject(&memo), memo_(memo), typing_(new TypingWatch(memo)) {
    kept_ = memo.toPlainText().toStdU16String();
    connect(memo.document(), &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
      position_ = position;
      removed_ = removed;
      added_ = added;
    });
    connect(&memo, &QPlainTextEdit::textChanged, this, [this] { Keep(false); });
  }

  // A new room holds for the whole text.
  void SetRoom(std::size_t room, FieldUnits units) {
    room_ = room;
    units_ = units;
    Keep(true);
  }

 private:
  void Keep(bool programs) {
    if (restoring_) return;
    const std::u16string text = memo_.toPlainText().toStdU16String();
    if (FieldUse(text, units_) <= room_) {
      kept_ = text;
      return;
    }
    restoring_ = true;
    QTextCursor cursor(memo_.document());
    const bool users = !programs && memo_.document()->isUndoAvailable() && FieldUse(kept_, units_) <= room_;
    if (users) {
      // The document's counts may run one past its plain text (its last
      // paragraph's end).
      const std::size_t start = std::min(static_cast<std::size_t>(std::max(position_, 0)), text.size());
      const std::size_t end = std::min(start + static_cast<std::size_t>(std::max(added_, 0)), text.size());
      const std::u16string_view before(kept_);
      const std::u16string removed(before.substr(std::min(start, before.size()),
                                                 static_cast<std::size_t>(std::max(removed_, 0))));
      const bool exact = text.substr(0, start) + removed + text.substr(end) == kept_;
      // One step with the insertion: an undo has nothing to bring back.
      cursor.joinPreviousEditBlock();
      if (exact) {
        cursor.setPosition(static_cast<int>(start));
        cursor.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
        cursor.insertText(QString::fromStdU16String(removed));
        // What the paste would have replaced is selected again.
        cursor.setPosition(static_cast<int>(start), QTextCursor::KeepAnchor);
      } else {
        cursor.select(QTextCursor::Document);
        cursor.insertText(QString::fromStdU16String(kept_));
        cursor.setPosition(static_cast<int>(std::min(start, kept_.size())));
      }
      cursor.endEditBlock();
      memo_.setTextCursor(cursor);
      restoring_ = false;
      if (!typing_->Typing()) {
        ShowRefusal(memo_, QString::fromStdString(PasteRefusal(FieldUse(text, units_), room_, FieldUnitWord(units_))));
      }
      return;
    }
    kept_ = CutToField(text, room_, units_);
    cursor.select(QTextCursor::Document);
    cursor.insertText(QString::fromStdU16String(kept_));
    memo_.setTextCursor(cursor);
    restoring_ = false;
  }

  QPlainTextEdit& memo_;
  const TypingWatch* typing_;
  std::size_t room_ = SIZE_MAX;
  FieldUnits units_ = FieldUnits::kUtf8Bytes;
  std::u16string kept_;  // the text as it last fitted
  int position_ = 0;
  int removed_ = 0;
  int added_ = 0;
  bool restoring_ = false;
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

bool NumberEdit::HoldsUntakenText() const {
  const QString text = lineEdit()->text();
  if (typed_ != text) return false;
  if (!specialValueText().isEmpty() && text == specialValueText()) return false;
  const NumberRead read = Read(text);
  return !read.value || *read.value != value();
}

void NumberEdit::ShowValue(int shown) {
  const QString entry = lineEdit()->text();
  setValue(shown);
  KeepStanding(entry);
}

void NumberEdit::DropTyped() {
  typed_.reset();
  const QSignalBlocker quiet(this);
  setValue(value());  // writes the value's text over the typed one
}

std::optional<int> NumberEdit::Take() {
  // A text the user did not type is the program's showing of the value.
  if (typed_ != lineEdit()->text()) return value();
  if (!specialValueText().isEmpty() && lineEdit()->text() == specialValueText()) return value();
  const QString entry = lineEdit()->text();
  const NumberRead read = Read(entry);
  if (read.value) {
    typed_.reset();
    setValue(static_cast<int>(*read.value));
    return value();
  }
  // The page that holds the edit comes to the front, however the window
  // chooses its pages; what was typed stays standing through its showing.
  BringForward(*this);
  KeepStanding(entry);
  setFocus(Qt::OtherFocusReason);
  selectAll();
  Refuse();
  return std::nullopt;
}

void NumberEdit::Refuse() {
  refusal_ = QString::fromStdString(NumberRangeRefusal({minimum(), maximum()}));
  ShowRefusal(*this, refusal_);
  emit Refused(refusal_);
}

bool TakeNumbers(QWidget& window) {
  for (NumberEdit* edit : window.findChildren<NumberEdit*>()) {
    if (edit->isEnabled() && !edit->Take()) return false;
  }
  return true;
}

bool HoldsUntakenNumbers(const QWidget& root) {
  const QList<NumberEdit*> edits = root.findChildren<NumberEdit*>();
  return std::any_of(edits.begin(), edits.end(),
                     [](const NumberEdit* edit) { return edit->isEnabled() && edit->HoldsUntakenText(); });
}

void DropTypedNumbers(QWidget& root) {
  for (NumberEdit* edit : root.findChildren<NumberEdit*>()) edit->DropTyped();
}

void BringForward(QWidget& widget) {
  std::vector<QWidget*> pages;  // the innermost first
  for (QWidget* page = &widget; page != nullptr && !page->isWindow(); page = page->parentWidget()) {
    if (qobject_cast<QStackedWidget*>(page->parentWidget()) != nullptr) pages.push_back(page);
  }
  for (auto page = pages.rbegin(); page != pages.rend(); ++page) {
    auto* stack = static_cast<QStackedWidget*>((*page)->parentWidget());
    if (stack->currentWidget() == *page) continue;
    if (const PageChooser* chooser = PageChooser::Of(*stack)) {
      chooser->Choose(**page);
    } else if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) {
      tabs->setCurrentWidget(*page);
    } else {
      stack->setCurrentWidget(*page);
    }
  }
  for (QWidget* holder = widget.parentWidget(); holder != nullptr && !holder->isWindow();
       holder = holder->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(holder)) area->ensureWidgetVisible(&widget);
  }
}

void SetPageChooser(QStackedWidget& stack, std::function<void(QWidget& page)> choose) {
  if (PageChooser* chooser = PageChooser::Of(stack)) {
    chooser->Set(std::move(choose));
  } else {
    new PageChooser(stack, std::move(choose));
  }
}

void ShowRefusal(QWidget& widget, const QString& text) {
  QWidget& window = *widget.window();
  RefusalNote* note = RefusalNote::Of(window);
  if (note == nullptr) note = new RefusalNote(window);
  note->Say(widget, text);
}

QString ShownRefusal(const QWidget& window) {
  const RefusalNote* note = RefusalNote::Of(window);
  return note != nullptr && note->isVisible() ? note->text() : QString();
}

NumberEdit* MakeNumberEdit(QWidget* parent, const char* name, int minimum, int maximum) {
  auto* edit = new NumberEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setRange(minimum, maximum);
  return edit;
}

void LimitToField(QLineEdit& edit, std::size_t room, FieldUnits units) {
  SetFieldValidator(edit, {room, UnitsMeasure(units), FieldUnitWord(units), false});
  const std::u16string text = edit.text().toStdU16String();
  if (FieldUse(text, units) > room) edit.setText(QString::fromStdU16String(CutToField(text, room, units)));
}

void LimitToField(QLineEdit& edit, std::size_t room, FieldMeasure measure, FieldUnits units) {
  SetFieldValidator(edit, {room, measure, FieldUnitWord(units), false});
  const std::u16string text = edit.text().toStdU16String();
  if (measure(text) > room) edit.setText(QString::fromStdU16String(CutToMeasure(text, room, measure)));
}

void KeepWholeInField(QLineEdit& edit, std::size_t room, FieldUnits units) {
  SetFieldValidator(edit, {room, UnitsMeasure(units), FieldUnitWord(units), true});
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
