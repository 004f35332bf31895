#include "console/framework/qt/limited_edits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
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

// A number edit in a shown window, holding `start`; the value a window
// would store is the last one the edit reported.
struct NumberFixture {
  NumberFixture(int minimum, int maximum, int start) {
    auto* layout = new QVBoxLayout(&window);
    edit = MakeNumberEdit(&window, "Number", minimum, maximum);
    edit->setValue(start);
    stored = start;
    layout->addWidget(edit);
    window.show();
    QObject::connect(edit, &QSpinBox::valueChanged, &window, [this](int value) { stored = value; });
  }
  // Types `text` over the whole entry; `finish` ends the editing with Enter,
  // otherwise by leaving the edit.
  void Type(const QString& text, bool enter) {
    edit->selectAll();
    if (text.isEmpty()) {
      QTest::keyClick(edit, Qt::Key_Delete);
    } else {
      QTest::keyClicks(edit, text);
    }
    if (enter) {
      QTest::keyClick(edit, Qt::Key_Return);
    } else {
      QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
      QApplication::sendEvent(edit, &out);
    }
  }

  QWidget window;
  NumberEdit* edit = nullptr;
  int stored = 0;
};

TEST(NumberEditTest, WhatIsTypedIsStoredOrRefusedWithTheRange) {
  const struct {
    int minimum, maximum, start;
    QString typed;
    int stored;
    const char* refusal;  // nullptr: none
  } cases[] = {
      // Audit interval in hours: three digits, 745 and beyond refused whole.
      {1, 744, 24, "100", 100, nullptr},
      {1, 744, 24, "744", 744, nullptr},
      {1, 744, 24, "745", 24, "Enter a value between 1 and 744"},
      {1, 744, 24, "9999", 24, "Enter a value between 1 and 744"},
      {1, 744, 24, "0", 24, "Enter a value between 1 and 744"},
      {1, 744, 24, "", 24, "Enter a value between 1 and 744"},
      // Severity: two digits; a third refuses the entry, not cut to 15.
      {1, 99, 50, "150", 50, "Enter a value between 1 and 99"},
      {1, 99, 50, "15", 15, nullptr},
      // A letter is refused alone; the digits stay.
      {1, 744, 24, "12x", 12, "Enter a value between 1 and 744"},
      {0, 65535, 25, "65535", 65535, nullptr},
      {0, 65535, 25, "65536", 25, "Enter a value between 0 and 65535"},
  };
  for (const bool enter : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.typed.toStdString() + " in " + std::to_string(c.minimum) + ".." + std::to_string(c.maximum) +
                   (enter ? " with Enter" : " leaving the edit"));
      NumberFixture f(c.minimum, c.maximum, c.start);
      std::optional<QString> said;
      QObject::connect(f.edit, &NumberEdit::Refused, &f.window, [&said](const QString& text) { said = text; });
      f.Type(c.typed, enter);
      EXPECT_EQ(f.stored, c.stored);
      EXPECT_EQ(f.edit->value(), c.stored);
      EXPECT_EQ(f.edit->text(), QString::number(c.stored));
      if (c.refusal == nullptr) {
        EXPECT_FALSE(said.has_value());
      } else {
        EXPECT_EQ(said.value_or(QString()), QString::fromUtf8(c.refusal));
      }
    }
  }
}

// Apply reached by its Alt key while an entry outside the range stands in
// the edit reads the value from before the entry, never its start in range.
TEST(NumberEditTest, AnAltKeyActingOnAnEntryOutsideTheRangeReadsTheValueBefore) {
  const struct {
    const char* typed;
    int applied;
    bool refused;
  } cases[] = {{"745", 24, true}, {"0", 24, true}, {"100", 100, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    NumberFixture f(1, 744, 24);
    auto* apply = new QPushButton(QStringLiteral("&Apply"), &f.window);
    f.window.layout()->addWidget(apply);
    apply->show();
    // A button's Alt key presses it at once and clicks it a moment later:
    // the value is read as it is pressed.
    std::optional<int> applied;
    QObject::connect(apply, &QPushButton::pressed, &f.window, [&] { applied = f.edit->value(); });
    std::optional<QString> said;
    QObject::connect(f.edit, &NumberEdit::Refused, &f.window, [&said](const QString& text) { said = text; });
    f.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    f.edit->setFocus();
    f.edit->selectAll();
    QTest::keyClicks(f.edit, QString::fromLatin1(c.typed));
    QTest::keyClick(f.window.windowHandle(), Qt::Key_A, Qt::AltModifier);
    ASSERT_TRUE(applied.has_value());
    EXPECT_EQ(*applied, c.applied);
    EXPECT_EQ(f.stored, c.applied);
    EXPECT_EQ(said.value_or(QString()), c.refused ? QStringLiteral("Enter a value between 1 and 744") : QString());
  }
}

TEST(NumberEditTest, ASuffixIsNotCountedAsDigits) {
  NumberFixture f(0, 65535, 8);
  f.edit->setSuffix(QStringLiteral(" hours"));
  f.edit->selectAll();
  QTest::keyClicks(f.edit, QStringLiteral("12000"));
  QTest::keyClick(f.edit, Qt::Key_Return);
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

TEST(FieldLimitTest, TypingAndPastingStopOnAWholeLetterAtTheFieldsEnd) {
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
  for (const bool paste : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.typed.toStdString() + (paste ? " pasted" : " typed"));
      TextFixture f(c.room, c.units);
      if (paste) {
        f.edit->insert(c.typed);
      } else {
        test::TypeText(f.edit, c.typed);
      }
      EXPECT_EQ(f.edit->text(), c.kept);
    }
  }
}

TEST(FieldLimitTest, AnInsertionInTheMiddleIsCutNotTheTextAfterIt) {
  TextFixture f(8);
  f.edit->setText(QStringLiteral("abcdef"));
  f.edit->setCursorPosition(3);
  f.edit->insert(QString::fromUtf8("\xC3\xA9\xC3\xA9"));  // room for one of the two
  EXPECT_EQ(f.edit->text(), QString::fromUtf8("abc\xC3\xA9" "def"));
  // A narrower room cuts what the edit already holds, on a whole letter.
  LimitToField(*f.edit, 4);
  EXPECT_EQ(f.edit->text(), QStringLiteral("abc"));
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
  f.edit->insert(QStringLiteral("abcdef gh"));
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

// A memo keeps its lines within its field: typed, pasted in the middle
// (the insertion is cut, not the text after it) or set, on whole letters.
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
  EXPECT_EQ(memo.toPlainText(), QString::fromUtf8("abc\xE6\x9D\xB1" "def"));
  EXPECT_EQ(memo.textCursor().position(), 4) << "after what was taken";
  memo.setPlainText(QString(8, QChar(0x00E9)));
  EXPECT_EQ(memo.toPlainText(), QString(5, QChar(0x00E9)));
  LimitToField(memo, 5);  // a narrower room cuts what the memo holds
  EXPECT_EQ(memo.toPlainText(), QString(2, QChar(0x00E9)));
}

}  // namespace
}  // namespace qv
