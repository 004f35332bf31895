#include "console/framework/qt/limited_edits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QWidget>
#include <optional>
#include <string>
#include <string_view>

#include "tests/support/qt/type_text.h"

namespace qv {
namespace {

// A number edit holding `start` in an active window with a Save button
// that stores the edit's value once TakeNumbers has read it.
struct NumberFixture {
  NumberFixture(int minimum, int maximum, int start) {
    auto* layout = new QVBoxLayout(&window);
    edit = MakeNumberEdit(&window, "Number", minimum, maximum);
    edit->setValue(start);
    stored = start;
    layout->addWidget(edit);
    save = new QPushButton(QStringLiteral("&Save"), &window);
    layout->addWidget(save);
    QObject::connect(save, &QPushButton::clicked, &window, [this] {
      ++saves;
      if (TakeNumbers(window)) stored = edit->value();
    });
    QObject::connect(edit, &NumberEdit::Refused, &window, [this](const QString& text) { said = text; });
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
  }
  // Types `text` over the whole entry.
  void Type(const QString& text) {
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty()) {
      QTest::keyClick(edit, Qt::Key_Delete);
    } else {
      QTest::keyClicks(edit, text);
    }
  }

  QWidget window;
  NumberEdit* edit = nullptr;
  QPushButton* save = nullptr;
  int stored = 0;
  int saves = 0;
  std::optional<QString> said;
};

// The kinds of number fields: what is typed, then Save clicked with the
// mouse, stores the whole text's value or nothing, and says the range with
// what was typed still standing in the edit, which has the focus.
TEST(NumberEditTest, WhatIsTypedIsStoredWhenSaveIsClickedOrRefusedWithTheRange) {
  const struct {
    int minimum, maximum, start;
    QString typed;
    std::optional<int> stored;  // none: refused
  } cases[] = {
      // Audit interval in hours.
      {1, 744, 24, "-5", std::nullopt},
      {1, 744, 24, "0007", 7},
      {1, 744, 24, "12.5", std::nullopt},
      {1, 744, 24, "99999999", std::nullopt},
      {1, 744, 24, "0", std::nullopt},
      {1, 744, 24, "", std::nullopt},
      {1, 744, 24, "7x", std::nullopt},
      {1, 744, 24, " 7", 7},
      {1, 744, 24, "745", std::nullopt},
      {1, 744, 24, "744", 744},
      // A port.
      {1, 65535, 65000, "0", std::nullopt},
      {1, 65535, 65000, "0007", 7},
      {1, 65535, 65000, "99999999", std::nullopt},
      // An amount in whole currency units.
      {0, 0x7FFFFFFF, 100, "12.5", std::nullopt},
      {0, 0x7FFFFFFF, 100, "-5", std::nullopt},
      {0, 0x7FFFFFFF, 100, "0", 0},
      {0, 0x7FFFFFFF, 100, "99999999", 99999999},
      // A scan interval.
      {1, 65535, 60, "99999999", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.typed.toStdString() + "\" in " + std::to_string(c.minimum) + ".." + std::to_string(c.maximum));
    NumberFixture f(c.minimum, c.maximum, c.start);
    f.Type(c.typed);
    QTest::mouseClick(f.save, Qt::LeftButton);
    ASSERT_EQ(f.saves, 1);
    if (c.stored) {
      EXPECT_EQ(f.stored, *c.stored);
      EXPECT_EQ(f.edit->text(), QString::number(*c.stored));
      EXPECT_FALSE(f.said.has_value());
    } else {
      EXPECT_EQ(f.stored, c.start);
      EXPECT_EQ(f.edit->text(), c.typed);
      EXPECT_EQ(f.said.value_or(QString()), QString::fromStdString(NumberRangeRefusal({c.minimum, c.maximum})));
      EXPECT_TRUE(f.edit->hasFocus());
    }
  }
}

// Enter on a text that is no value of the range says the range and leaves
// the text as typed; so do leaving the edit and hiding it, which say
// nothing until a button reads the text.
TEST(NumberEditTest, AnEntryOutsideTheRangeStandsAsTypedUntilItIsRead) {
  NumberFixture f(1, 744, 24);
  f.Type(QStringLiteral("745"));
  QTest::keyClick(f.edit, Qt::Key_Return);
  EXPECT_EQ(f.said.value_or(QString()), QStringLiteral("Enter a value between 1 and 744"));
  EXPECT_EQ(f.edit->text(), QStringLiteral("745"));

  f.said.reset();
  f.Type(QStringLiteral("-5"));
  f.save->setFocus();
  f.edit->hide();
  f.edit->show();
  EXPECT_EQ(f.edit->text(), QStringLiteral("-5"));
  EXPECT_FALSE(f.said.has_value());
  QTest::mouseClick(f.save, Qt::LeftButton);
  EXPECT_EQ(f.stored, 24);
  EXPECT_EQ(f.said.value_or(QString()), QStringLiteral("Enter a value between 1 and 744"));
  f.said.reset();

  f.Type(QStringLiteral("0100"));
  QTest::keyClick(f.edit, Qt::Key_Return);
  EXPECT_FALSE(f.said.has_value());
  EXPECT_EQ(f.edit->value(), 100);
  EXPECT_EQ(f.edit->text(), QStringLiteral("100"));
  QTest::mouseClick(f.save, Qt::LeftButton);
  EXPECT_EQ(f.stored, 100);
}

// Save reached by its Alt key while an entry outside the range stands in
// the edit stores nothing and says the range.
TEST(NumberEditTest, AnAltKeyActingOnAnEntryOutsideTheRangeIsRefused) {
  const struct {
    const char* typed;
    int stored;
    bool refused;
  } cases[] = {{"745", 24, true}, {"0", 24, true}, {"100", 100, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    NumberFixture f(1, 744, 24);
    f.Type(QString::fromLatin1(c.typed));
    QTest::keyClick(f.window.windowHandle(), Qt::Key_S, Qt::AltModifier);
    // The button's key clicks it a moment later. (QTRY_COMPARE would
    // return from the test unseen by gtest when it fails.)
    ASSERT_TRUE(QTest::qWaitFor([&f] { return f.saves == 1; }));
    EXPECT_EQ(f.stored, c.stored);
    EXPECT_EQ(f.said.value_or(QString()), c.refused ? QStringLiteral("Enter a value between 1 and 744") : QString());
  }
}

// A refused edit on a page of a tab widget that is not shown comes to the
// front with the focus.
TEST(NumberEditTest, ARefusedEditOnAnotherTabComesToTheFront) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* tabs = new QTabWidget(&window);
  layout->addWidget(tabs);
  auto* first = new QWidget;
  auto* edit = MakeNumberEdit(first, "Number", 1, 99);
  (new QVBoxLayout(first))->addWidget(edit);
  tabs->addTab(first, QStringLiteral("First"));
  tabs->addTab(new QWidget, QStringLiteral("Second"));
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("150"));
  tabs->setCurrentIndex(1);
  EXPECT_EQ(edit->text(), QStringLiteral("150"));
  EXPECT_FALSE(TakeNumbers(window));
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_TRUE(edit->hasFocus());
  EXPECT_EQ(edit->Refusal(), QStringLiteral("Enter a value between 1 and 99"));
}

// A window whose pages lie in a stack driven by a list of its own (as the
// information and settings windows' content trees drive theirs); the first
// page holds a tab widget, its second tab a number edit of 1 to 99.
struct PagedWindow {
  PagedWindow() {
    auto* layout = new QHBoxLayout(&window);
    list = new QListWidget(&window);
    list->addItems({QStringLiteral("First"), QStringLiteral("Second")});
    stack = new QStackedWidget(&window);
    layout->addWidget(list);
    layout->addWidget(stack, 1);
    tabs = new QTabWidget;
    tabs->addTab(new QWidget, QStringLiteral("Front"));
    auto* inner = new QWidget;
    edit = MakeNumberEdit(inner, "Number", 1, 99);
    (new QVBoxLayout(inner))->addWidget(edit);
    tabs->addTab(inner, QStringLiteral("Back"));
    stack->addWidget(tabs);
    stack->addWidget(new QWidget);
    QObject::connect(list, &QListWidget::currentRowChanged, stack, &QStackedWidget::setCurrentIndex);
    list->setCurrentRow(0);
    window.resize(500, 300);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  // Types `text` on the edit's page, then shows the other page.
  void TypeAndLeave(const QString& text) {
    tabs->setCurrentIndex(1);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    tabs->setCurrentIndex(0);
    list->setCurrentRow(1);
    ASSERT_FALSE(edit->isVisible());
  }

  QWidget window;
  QListWidget* list = nullptr;
  QStackedWidget* stack = nullptr;
  QTabWidget* tabs = nullptr;
  NumberEdit* edit = nullptr;
};

// A refused number on a page that is not shown: every page that holds it
// comes to the front, the outer one as the window's list chooses it (the
// list and the page agree), and the refusal shows beside the edit, with
// what was typed standing and the focus on it. Before, only a tab widget's
// page came forward and the refusal was a tool tip of a hidden edit.
TEST(NumberEditTest, ARefusedNumberBringsItsPagesForwardAsTheWindowChoosesThem) {
  for (const bool chooser : {true, false}) {
    SCOPED_TRACE(chooser ? "the stack's chooser selects the list's row" : "a stack without a chooser");
    PagedWindow w;
    if (chooser) SetPageChooser(*w.stack, [&w](QWidget& page) { w.list->setCurrentRow(w.stack->indexOf(&page)); });
    w.TypeAndLeave(QStringLiteral("150"));
    EXPECT_FALSE(TakeNumbers(w.window));
    EXPECT_EQ(w.stack->currentIndex(), 0);
    EXPECT_EQ(w.tabs->currentIndex(), 1);
    if (chooser) {
      EXPECT_EQ(w.list->currentRow(), 0) << "the list follows the page";
    }
    EXPECT_TRUE(w.edit->isVisible());
    EXPECT_TRUE(w.edit->hasFocus());
    EXPECT_EQ(w.edit->text(), QStringLiteral("150"));
    EXPECT_EQ(ShownRefusal(w.window), QStringLiteral("Enter a value between 1 and 99"));
    auto* note = w.window.findChild<QLabel*>(QStringLiteral("RefusalNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->geometry().intersects(w.window.rect()));
  }
}

// A typed text that is no value is a change the window has not applied,
// through the window's showing of its values, until it is read or dropped.
TEST(NumberEditTest, ATypedTextThatIsNoValueIsUnappliedUntilReadOrDropped) {
  NumberFixture f(1, 744, 24);
  EXPECT_FALSE(HoldsUntakenNumbers(f.window));
  f.Type(QStringLiteral("7x"));
  EXPECT_TRUE(HoldsUntakenNumbers(f.window));
  f.edit->ShowValue(30);  // a page shown again
  EXPECT_EQ(f.edit->text(), QStringLiteral("7x"));
  EXPECT_EQ(f.edit->value(), 30);
  EXPECT_TRUE(HoldsUntakenNumbers(f.window));
  f.edit->setEnabled(false);
  EXPECT_FALSE(HoldsUntakenNumbers(f.window)) << "a disabled edit is not read";
  f.edit->setEnabled(true);
  DropTypedNumbers(f.window);
  EXPECT_EQ(f.edit->text(), QStringLiteral("30"));
  EXPECT_FALSE(HoldsUntakenNumbers(f.window));
  EXPECT_TRUE(TakeNumbers(f.window));

  f.Type(QStringLiteral("0007"));  // a value: the edit's own
  EXPECT_FALSE(HoldsUntakenNumbers(f.window));
  f.edit->ShowValue(12);  // the program's value replaces a text that is one
  EXPECT_EQ(f.edit->text(), QStringLiteral("12"));
}

// The widget a click at `global` reaches, as a window system stacks the
// windows: a tool tip or a pop-up above the window, whichever covers the
// point; within a window, the widget there that takes the mouse.
QWidget* UnderPointer(QWidget& window, QPoint global) {
  QWidget* top = &window;
  for (QWidget* other : QApplication::topLevelWidgets()) {
    const bool above = other->windowType() == Qt::ToolTip || other->windowType() == Qt::Popup;
    if (other != &window && above && other->isVisible() && other->geometry().contains(global)) top = other;
  }
  QWidget* child = top->childAt(top->mapFromGlobal(global));
  return child != nullptr ? child : top;
}

// Whether a visible label saying `text` (a note or a tool tip) covers `global`.
bool CoveredBySaid(QPoint global, const QString& text) {
  for (QWidget* widget : QApplication::allWidgets()) {
    const auto* label = qobject_cast<QLabel*>(widget);
    if (label == nullptr || !label->isVisible() || label->text() != text) continue;
    if (QRect(label->mapToGlobal(QPoint(0, 0)), label->size()).contains(global)) return true;
  }
  return false;
}

// The refusal said beside the edit lies over the field below it; the
// user's next click there reaches that field, which takes the focus and
// the typing. Before, the tool tip took the click and the typing landed in
// the refused field.
TEST(NumberEditTest, TheRefusalTakesNeitherTheNextClickNorTheFocus) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setSpacing(0);
  auto* edit = MakeNumberEdit(&window, "Number", 1, 744);
  edit->setValue(24);
  auto* next = new QLineEdit(&window);
  auto* save = new QPushButton(QStringLiteral("&Save"), &window);
  layout->addWidget(edit);
  layout->addWidget(next);
  layout->addWidget(save);
  QObject::connect(save, &QPushButton::clicked, &window, [&window] { TakeNumbers(window); });
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("745"));
  QTest::mouseClick(save, Qt::LeftButton);
  QCoreApplication::processEvents();
  ASSERT_EQ(ShownRefusal(window), QStringLiteral("Enter a value between 1 and 744"));
  ASSERT_TRUE(edit->hasFocus());

  // A point of the field below that the refusal covers; the click there
  // reaches the widget the window system finds under the pointer.
  const QPoint point = next->mapToGlobal(QPoint(8, next->height() - 4));
  ASSERT_TRUE(CoveredBySaid(point, ShownRefusal(window))) << "the refusal lies over the field below";
  QWidget* under = UnderPointer(window, point);
  QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFromGlobal(point));
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
  EXPECT_EQ(next->text(), QStringLiteral("abc"));
  EXPECT_EQ(edit->text(), QStringLiteral("745"));
  EXPECT_TRUE(ShownRefusal(window).isEmpty()) << "the note goes with the focus";

  // Typing in the refused edit ends its note too.
  QTest::mouseClick(save, Qt::LeftButton);
  QCoreApplication::processEvents();
  ASSERT_FALSE(ShownRefusal(window).isEmpty());
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_TRUE(ShownRefusal(window).isEmpty());
}

TEST(NumberEditTest, ASuffixIsNotCountedAsDigits) {
  NumberFixture f(0, 65535, 8);
  f.edit->setSuffix(QStringLiteral(" hours"));
  f.Type(QStringLiteral("12000"));
  QTest::mouseClick(f.save, Qt::LeftButton);
  EXPECT_EQ(f.stored, 12000);
  EXPECT_TRUE(f.edit->Refusal().isEmpty());
}

// A line edit limited to a field of `room` bytes.
struct TextFixture {
  explicit TextFixture(std::size_t room, FieldUnits units = FieldUnits::kUtf8Bytes) {
    auto* layout = new QVBoxLayout(&window);
    edit = new QLineEdit(&window);
    layout->addWidget(edit);
    LimitToField(*edit, room, units);
    window.show();
  }
  QWidget window;
  QLineEdit* edit = nullptr;
};

TEST(FieldLimitTest, TypingStopsOnAWholeLetterAtTheFieldsEnd) {
  const QString bee = QString::fromUtf8("\xF0\x9F\x90\x9D");  // four bytes, two units
  const struct {
    std::size_t room;
    FieldUnits units;
    QString typed;
    QString kept;
  } cases[] = {
      {16, FieldUnits::kUtf8Bytes, QStringLiteral("Customer 1234567890"), QStringLiteral("Customer 1234567")},
      // Seven two-byte letters fill 14 bytes; the eighth would straddle 16.
      {15, FieldUnits::kUtf8Bytes, QString(8, QChar(0x00E9)), QString(7, QChar(0x00E9))},
      {16, FieldUnits::kUtf8Bytes, QString(8, QChar(0x00E9)), QString(8, QChar(0x00E9))},
      {6, FieldUnits::kUtf8Bytes, QStringLiteral("ab") + bee + bee, QStringLiteral("ab") + bee},
      {3, FieldUnits::kUtf16Units, QStringLiteral("a") + bee + bee, QStringLiteral("a") + bee},
      {2, FieldUnits::kUtf16Units, QStringLiteral("a") + bee, QStringLiteral("a")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    TextFixture f(c.room, c.units);
    test::TypeText(f.edit, c.typed);
    EXPECT_EQ(f.edit->text(), c.kept);
    EXPECT_TRUE(ShownRefusal(f.window).isEmpty()) << "a letter that does not fit is just not taken";
  }
}

// A paste that would not fit is refused whole: the field keeps what it
// held (never the paste cut to a different address, never an empty box)
// and the refusal beside it says the size the text would have had and the
// room, whether the room is the field's bytes or the edit's characters.
// Pasted by the keys, or inserted as a drop and the context menu's Paste
// insert. Before, the paste was cut on a whole letter, or dropped in
// silence where the text is of use only whole.
TEST(FieldLimitTest, APasteThatWouldNotFitIsRefusedWholeAndSaysItsSize) {
  const QString mail = QString(308, QLatin1Char('a')) + QStringLiteral("@example.org");  // 320
  const struct {
    const char* field;
    std::size_t room;
    FieldUnits units;
    int maxLength;  // 0: none
    bool whole;
    QString held;
    int cursor;  // -1: all of it selected
    QString pasted;
    QString kept;
    QString said;
  } cases[] = {
      {"a query", 255, FieldUnits::kUtf8Bytes, 0, true, {}, -1, QString(256, QLatin1Char('q')), {},
       QStringLiteral("Not pasted: 256 bytes, this field holds 255")},
      {"a mail address", 319, FieldUnits::kUtf8Bytes, 319, false, QStringLiteral("anna@office"), -1, mail,
       QStringLiteral("anna@office"), QStringLiteral("Not pasted: 320 bytes, this field holds 319")},
      {"a device name", 127, FieldUnits::kUtf8Bytes, 0, false, {}, -1, QString(64, QChar(0x6771)), {},
       QStringLiteral("Not pasted: 192 bytes, this field holds 127")},
      {"a customer number", 16, FieldUnits::kUtf8Bytes, 15, false, {}, -1, QStringLiteral("1234567890123456"), {},
       QStringLiteral("Not pasted: 16 characters, this field holds 15")},
      {"a login name", 20, FieldUnits::kUtf16Units, 0, false, QStringLiteral("admin"), 5,
       QString(16, QLatin1Char('x')), QStringLiteral("admin"), QStringLiteral("Not pasted: 21 characters, this field holds 20")},
      {"in the middle", 8, FieldUnits::kUtf8Bytes, 0, false, QStringLiteral("abcdef"), 3, QString(2, QChar(0x00E9)),
       QStringLiteral("abcdef"), QStringLiteral("Not pasted: 10 bytes, this field holds 8")},
      {"one that fits", 16, FieldUnits::kUtf8Bytes, 15, false, QStringLiteral("abc"), 3, QStringLiteral("defgh"),
       QStringLiteral("abcdefgh"), {}},
  };
  for (const bool keys : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.field) + (keys ? ", Ctrl+V" : ", inserted"));
      QWidget window;
      auto* layout = new QVBoxLayout(&window);
      auto* edit = new QLineEdit(&window);
      layout->addWidget(edit);
      layout->addStretch(1);
      if (c.maxLength > 0) edit->setMaxLength(c.maxLength);
      if (c.whole) {
        KeepWholeInField(*edit, c.room, c.units);
      } else {
        LimitToField(*edit, c.room, c.units);
      }
      edit->setText(c.held);
      window.resize(400, 200);
      window.show();
      if (c.cursor < 0) {
        edit->selectAll();
      } else {
        edit->setCursorPosition(c.cursor);
      }
      if (keys) {
        QGuiApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
      } else {
        edit->insert(c.pasted);
      }
      EXPECT_EQ(edit->text(), c.kept);
      EXPECT_EQ(ShownRefusal(window), c.said);
    }
  }
}

// A combo box's edit and a memo go through the same rule.
TEST(FieldLimitTest, ACombosEditAndAMemoRefuseAPasteThatWouldNotFit) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* combo = new QComboBox(&window);
  combo->setEditable(true);
  KeepWholeInField(*combo->lineEdit(), 255);
  auto* memo = new QPlainTextEdit(&window);
  LimitToField(*memo, 10);
  layout->addWidget(combo);
  layout->addWidget(memo);
  window.show();

  QGuiApplication::clipboard()->setText(QString(256, QLatin1Char('q')));
  QTest::keyClick(combo->lineEdit(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(combo->currentText().isEmpty());
  EXPECT_EQ(ShownRefusal(window), QStringLiteral("Not pasted: 256 bytes, this field holds 255"));

  memo->setPlainText(QStringLiteral("abcdef"));
  QTextCursor cursor = memo->textCursor();
  cursor.setPosition(3);
  memo->setTextCursor(cursor);
  QGuiApplication::clipboard()->setText(QString(2, QChar(0x6771)));  // six bytes: 12 in all
  QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("abcdef"));
  EXPECT_EQ(ShownRefusal(window), QStringLiteral("Not pasted: 12 bytes, this field holds 10"));
  EXPECT_EQ(memo->textCursor().position(), 3);
  QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("abcdef")) << "an undo brings back no part of it";
  // A paste over a selection keeps the selected text, selected, when it is
  // refused.
  cursor.setPosition(1);
  cursor.setPosition(4, QTextCursor::KeepAnchor);
  memo->setTextCursor(cursor);
  QGuiApplication::clipboard()->setText(QString(3, QChar(0x6771)));  // "a" + 9 + "ef": 12
  QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("abcdef"));
  QGuiApplication::clipboard()->setText(QStringLiteral("xyz"));
  QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("axyzef"));
}

// A text the program sets is cut on a whole letter to what the field
// holds, and so is what the edit holds when its room narrows.
TEST(FieldLimitTest, ATextTheProgramSetsIsCutToTheRoom) {
  TextFixture f(8);
  f.edit->setText(QString::fromUtf8("abc\xC3\xA9\xC3\xA9" "def"));
  EXPECT_EQ(f.edit->text(), QString::fromUtf8("abc\xC3\xA9\xC3\xA9" "d"));
  LimitToField(*f.edit, 4);
  EXPECT_EQ(f.edit->text(), QStringLiteral("abc"));
  EXPECT_TRUE(ShownRefusal(f.window).isEmpty());
}

// A field that keeps its text in a form of its own: here quoted when it
// holds a blank, as a joined list keeps an entry. The quotes count: a
// blank takes three bytes, and what would not fit with them is not taken.
TEST(FieldLimitTest, AMeasuredFieldCountsTheFormItKeepsTheTextIn) {
  TextFixture f(6);
  LimitToField(*f.edit, 6, [](std::u16string_view text) {
    return FieldUse(text, FieldUnits::kUtf8Bytes) + (text.find(u' ') != std::u16string_view::npos ? 2 : 0);
  });
  test::TypeText(f.edit, QStringLiteral("ab cd"));
  EXPECT_EQ(f.edit->text(), QStringLiteral("ab c"));  // "ab c" in quotes: 6
  f.edit->clear();
  f.edit->insert(QStringLiteral("abcd g"));  // 8 with its quotes
  EXPECT_EQ(f.edit->text(), QString());
  EXPECT_EQ(ShownRefusal(f.window), QStringLiteral("Not pasted: 8 bytes, this field holds 6"));
  f.edit->insert(QStringLiteral("abcdef"));
  EXPECT_EQ(f.edit->text(), QStringLiteral("abcdef"));
}

// A text of use only whole (a query) is never cut: typing stops at the
// field's end, a paste that would not fit is refused, and a text the
// program sets stays whole and is marked as not acceptable.
TEST(FieldLimitTest, AFieldKeptWholeRefusesWhatWouldNotFitInsteadOfCuttingIt) {
  TextFixture f(6);
  KeepWholeInField(*f.edit, 6);
  test::TypeText(f.edit, QStringLiteral("abcd") + QString(2, QChar(0x00E9)));
  EXPECT_EQ(f.edit->text(), QStringLiteral("abcd") + QChar(0x00E9));
  f.edit->clear();
  f.edit->insert(QStringLiteral("abc"));
  f.edit->insert(QStringLiteral("defg"));
  EXPECT_EQ(f.edit->text(), QStringLiteral("abc")) << "the paste refused whole";
  f.edit->setText(QStringLiteral("SELECT a FROM b"));
  EXPECT_EQ(f.edit->text(), QStringLiteral("SELECT a FROM b"));
  EXPECT_FALSE(f.edit->hasAcceptableInput());
}

// A memo keeps its lines within its field: typing stops on a whole letter,
// a paste in the middle that would not fit is refused whole (the text
// after it untouched), and a text the program sets is cut.
TEST(FieldLimitTest, AMemoKeepsItsTextWithinItsField) {
  QPlainTextEdit memo;
  LimitToField(memo, 10);
  QTest::keyClicks(&memo, QStringLiteral("abc"));
  QTest::keyClick(&memo, Qt::Key_Return);
  test::TypeText(&memo, QString(4, QChar(0x00E9)));  // "abc\n" and three of them: 10 bytes
  EXPECT_EQ(memo.toPlainText(), QStringLiteral("abc\n") + QString(3, QChar(0x00E9)));
  memo.setPlainText(QStringLiteral("abcdef"));
  QTextCursor cursor = memo.textCursor();
  cursor.setPosition(3);
  memo.setTextCursor(cursor);
  memo.insertPlainText(QString::fromUtf8("\xE6\x9D\xB1\xE6\x9D\xB1"));  // room for one of the two
  EXPECT_EQ(memo.toPlainText(), QStringLiteral("abcdef"));
  EXPECT_EQ(memo.textCursor().position(), 3) << "where the paste was";
  memo.insertPlainText(QString::fromUtf8("\xE6\x9D\xB1"));
  EXPECT_EQ(memo.toPlainText(), QString::fromUtf8("abc\xE6\x9D\xB1" "def"));
  memo.setPlainText(QString(8, QChar(0x00E9)));
  EXPECT_EQ(memo.toPlainText(), QString(5, QChar(0x00E9)));
  LimitToField(memo, 5);  // a narrower room cuts what the memo holds
  EXPECT_EQ(memo.toPlainText(), QString(2, QChar(0x00E9)));
}

}  // namespace
}  // namespace qv
