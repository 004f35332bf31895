// Drives a console window's Escape key and its closes as a user does, for
// the tests of every window kind (TovaWindowBase):
//  - PressEscape sends the key where the desktop sends it: to the modal
//    dialog when one is open, else to the window the user works in, whose
//    open pop-up (a drop-down list, a menu, a calendar, a completer) Qt
//    hands it to first;
//  - ExpectEscapeClosesOnlyTheList opens a drop-down list with a click and
//    presses Escape: the list closes, the window stays;
//  - ExpectEscapeClosesOnlyWhatOpens presses Escape in the pop-up or modal
//    dialog that `open` opens (a modal loop returns once it ended): it
//    closes, the window stays;
//  - ExpectClosesAskAboutUnappliedChanges closes a window that holds an
//    unapplied change by each way a user closes it (Escape, its Close
//    control, the window manager's close): "No" keeps it open with the
//    change intact, "Yes" closes it.
// A window kind's test makes its change through its controls first, opens
// its pop-ups over that change, then closes.
// The recording message boxes (console_service_fakes.h) answer the question.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <string>

#include "console/framework/qt/tova_window_base.h"
#include "tests/support/console_service_fakes.h"

namespace qv::test {

inline void PressEscape(QWidget& window) {
  QWidget* modal = QApplication::activeModalWidget();
  QWidget* target = modal != nullptr ? modal : window.window();
  if (target->windowHandle() == nullptr) {
    QTest::keyClick(target, Qt::Key_Escape);
    return;
  }
  QTest::keyClick(target->windowHandle(), Qt::Key_Escape);
}

// The window is shown and open: not closed, not asked to close.
inline bool WindowStaysOpen(const TovaWindowBase& window) { return window.isVisible() && window.Status() == 0; }

inline void ExpectEscapeClosesOnlyWhatOpens(TovaWindowBase& window, const std::function<void()>& open) {
  const auto onTop = [] { return QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr; };
  // Polls from inside the pop-up's or the dialog's loop, and after `open`
  // returned for a pop-up that opens without a loop of its own.
  bool pressed = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!onTop()) return;
    poll.stop();
    pressed = true;
    PressEscape(window);
  });
  poll.start();
  open();
  for (int wait = 0; wait < 500 && !pressed; ++wait) QTest::qWait(10);
  poll.stop();
  ASSERT_TRUE(pressed) << "nothing opened on top of the window";
  QCoreApplication::processEvents();
  EXPECT_FALSE(onTop()) << "Escape closes what is on top";
  EXPECT_TRUE(WindowStaysOpen(window));
}

inline void ExpectEscapeClosesOnlyTheList(TovaWindowBase& window, QComboBox& list) {
  SCOPED_TRACE("the drop-down list " + list.objectName().toStdString());
  ASSERT_TRUE(list.isVisible() && list.isEnabled()) << "the list must be on the page shown";
  ExpectEscapeClosesOnlyWhatOpens(window, [&] { QTest::mouseClick(&list, Qt::LeftButton); });
  EXPECT_FALSE(list.view()->isVisible());
}

// The window holds an unapplied change that `intact` sees; `closeControl`
// clicks the window's "Close" button or menu item. Each way of closing asks
// and "No" keeps the window and the change; "Yes" at last closes it.
inline void ExpectClosesAskAboutUnappliedChanges(TovaWindowBase& window, RecordingMessages& messages,
                                                 const std::function<bool()>& intact,
                                                 const std::function<void()>& closeControl) {
  ASSERT_TRUE(window.HasUnappliedChanges()) << "the edit is a change to apply";
  ASSERT_TRUE(intact());
  const struct {
    const char* way;
    std::function<void()> close;
  } ways[] = {
      {"Escape", [&] { PressEscape(window); }},
      {"Close", closeControl},
      {"window manager", [&] { window.close(); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    const std::size_t asked = messages.shown.size();
    messages.answers = {MessageResult::kNo};
    way.close();
    ASSERT_EQ(messages.shown.size(), asked + 1) << "the close asks";
    EXPECT_EQ(messages.shown.back().text, TovaWindowBase::kUnappliedChangesQuestion);
    EXPECT_EQ(messages.shown.back().buttons, MessageButtons::kYesNo);
    EXPECT_TRUE(WindowStaysOpen(window)) << "\"No\" keeps the window";
    EXPECT_TRUE(intact()) << "\"No\" keeps the change";
    EXPECT_TRUE(window.HasUnappliedChanges());
  }
  messages.answers = {MessageResult::kYes};
  const std::size_t asked = messages.shown.size();
  PressEscape(window);
  EXPECT_EQ(messages.shown.size(), asked + 1);
  EXPECT_FALSE(window.isVisible()) << "\"Yes\" closes";
  EXPECT_EQ(window.Status(), -1);
}

// The menu item or action of the window with that text (with or without
// its Alt+letter mark); null when none.
inline QAction* FindAction(QWidget& window, const QString& text) {
  for (QAction* action : window.findChildren<QAction*>()) {
    if (action->text() == text || action->iconText() == text) return action;
  }
  return nullptr;
}

}  // namespace qv::test
