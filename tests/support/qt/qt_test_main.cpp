// The main of the Qt tests: the offscreen platform unless another is set
// (before the QApplication exists, so that listing the tests needs no
// display) with one screen of the smallest desktop the console is laid out
// for, 1366 x 768, so a window that opens or grows past it shows in the
// tests; C.UTF-8 texts and a fixed time zone, then GoogleTest.
#include <QApplication>
#include <QCoreApplication>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include "console/framework/qt/leak_suppressions.h"

namespace {

// The offscreen platform's screens come from a file; an empty path when it
// could not be written (the platform's own 800 x 600 screen then).
std::string WriteScreenConfiguration() {
  char path[] = "/tmp/qv-offscreen-XXXXXX";
  const int file = mkstemp(path);
  if (file < 0) return {};
  const std::string text =
      R"({"screens": [{"name": "Desktop", "x": 0, "y": 0, "width": 1366, "height": 768, "logicalDpi": 96,)"
      R"( "logicalBaseDpi": 96, "dpr": 1}]})";
  const bool written = write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(file);
  if (!written) {
    unlink(path);
    return {};
  }
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  std::string screens;
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
    screens = WriteScreenConfiguration();
    const std::string platform = screens.empty() ? "offscreen" : "offscreen:configfile=" + screens;
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
  }
  setenv("LC_ALL", "C.UTF-8", 1);
  setenv("TZ", "UTC", 1);
  tzset();
  std::setlocale(LC_ALL, "C.UTF-8");
  testing::InitGoogleMock(&argc, argv);
  QApplication application(argc, argv);
  // The platform read the file as it started.
  if (!screens.empty()) unlink(screens.c_str());
  const int result = RUN_ALL_TESTS();
  // Windows that a test closed go by deferred deletes; run them before the
  // leak check at exit.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return result;
}
