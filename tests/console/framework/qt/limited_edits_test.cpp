#include "console/framework/qt/limited_edits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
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
    QTRY_COMPARE(f.saves, 1);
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
