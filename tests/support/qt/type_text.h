// Types a text into a widget as a keyboard and an input method send it: one
// key event per character, a surrogate pair in one event, so that letters
// beyond ASCII reach the widget as the user's do (QTest::keyClicks maps
// each character to a key of an ASCII keyboard and stops on the others).
#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

namespace qv::test {

inline void TypeText(QWidget* widget, const QString& text) {
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, length), Qt::NoModifier);
    i += length;
  }
}

}  // namespace qv::test
