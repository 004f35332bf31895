// The main of the Qt tests: the offscreen platform unless another is set
// (before the QApplication exists, so that listing the tests needs no
// display), C.UTF-8 texts and a fixed time zone, then GoogleTest.
#include <QApplication>
#include <QCoreApplication>
#include <clocale>
#include <cstdlib>
#include <ctime>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include "console/framework/qt/leak_suppressions.h"

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  setenv("TZ", "UTC", 1);
  tzset();
  std::setlocale(LC_ALL, "C.UTF-8");
  testing::InitGoogleMock(&argc, argv);
  QApplication application(argc, argv);
  const int result = RUN_ALL_TESTS();
  // Windows that a test closed go by deferred deletes; run them before the
  // leak check at exit.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return result;
}
