// One QApplication for a benchmark process, on the off-screen platform, made on
// first use and kept until the process ends (fonts, images and widgets need
// it; no display is touched).
#pragma once

#include <QApplication>
#include <QtGlobal>

namespace qv::testing {

inline QApplication& OffscreenApplication() {
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "console_test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace qv::testing
