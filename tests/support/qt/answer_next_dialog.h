// Answers the modal dialog of type T that the next call opens, as a user
// would: `answer` gets the dialog once it is the active modal widget.
// Each attempt that finds no dialog schedules the next one; no attempt
// keeps itself alive, so nothing outlives the answer.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

namespace qv::test {

template <typename T>
void AnswerNextDialog(std::function<void(T&)> answer, int delayMs = 0) {
  QTimer::singleShot(delayMs, [answer] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      answer(*dialog);
      return;
    }
    AnswerNextDialog<T>(answer, 10);
  });
}

}  // namespace qv::test
