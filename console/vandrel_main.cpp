// vandrel: the console program. It starts with the main window frame (the
// "Window" menu, the 50-ms order timer, the settings loaded and the mount
// thread started); the windows plug in by kind.
//
//   vandrel [--exit-after MS [--grab FILE]]
// With --exit-after the program ends by itself after MS milliseconds,
// first writing a picture of the main window to FILE when asked; it prints
// "platform=NAME" at start and "grab=FILE width=N height=N" after the grab.
#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "common/settings/registry_settings_adapter.h"
#include "console/framework/qt/console_main_window.h"
#include "console/framework/qt/leak_suppressions.h"

namespace {

int Usage() {
  std::cerr << "usage: vandrel [--exit-after MS [--grab FILE]]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  long exitAfter = -1;
  std::string grab;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--exit-after" && i + 1 < argc) {
      char* end = nullptr;
      exitAfter = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || exitAfter < 0) return Usage();
    } else if (argument == "--grab" && i + 1 < argc) {
      grab = argv[++i];
    } else {
      return Usage();
    }
  }
  if (!grab.empty() && exitAfter < 0) return Usage();

  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvantis Server Monitoring"));
  QApplication::setApplicationDisplayName(QStringLiteral("Quorvantis Server Monitoring"));
  std::cout << "platform=" << QGuiApplication::platformName().toStdString() << std::endl;
  int result = 0;
  try {
    qv::InstallRegistrySettings();
    qv::ConsoleMainWindow window;
    window.show();
    if (exitAfter >= 0) {
      QTimer::singleShot(static_cast<int>(exitAfter), &window, [&window, &grab] {
        if (!grab.empty()) {
          const QPixmap picture = window.grab();
          const bool saved = picture.save(QString::fromStdString(grab), "PNG");
          std::cout << "grab=" << (saved ? grab : std::string()) << " width=" << picture.width()
                    << " height=" << picture.height() << std::endl;
        }
        window.close();
        QCoreApplication::quit();
      });
    }
    result = application.exec();
    window.Exit();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  } catch (const std::exception& error) {
    std::cerr << "vandrel: " << error.what() << "\n";
    result = 1;
  }
  return result;
}
