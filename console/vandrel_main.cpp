// vandrel: the console program. It shows the main window (the settings
// loaded, the mount thread started, the 50-ms order timer running); the
// other windows plug in by kind.
//
// SIGTERM and SIGINT close the main window as its "Exit" does, so a logout
// saves the settings too: the handler writes one byte into a pipe that the
// user-interface thread watches. To standard error the program writes one
// line per take-over of a mounted database
// ("mounted=1 path=P devices=N users=N events=N") and at the end
// "exit=0 settings=R" (R the settings save's answer).
//
//   vandrel [--exit-after MS [--grab FILE]]
// With --exit-after the program ends by itself after MS milliseconds,
// first writing a picture of the main window to FILE when asked; it prints
// "platform=NAME" at start and "grab=FILE width=N height=N" after the grab.
#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include <unistd.h>

#include "common/settings/registry_settings_adapter.h"
#include "console/main_window/qt/quorvantis_main_window.h"
#include "console/framework/qt/leak_suppressions.h"
#include "platform/heap_tuning.h"

namespace {

int signalPipe[2] = {-1, -1};

void OnTerminate(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

int Usage() {
  std::cerr << "usage: vandrel [--exit-after MS [--grab FILE]]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  qv::KeepFreedMemoryForReuse();  // windows refill large lists at every poll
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
    qv::TQuorvantis window;
    window.takeOverLine = [](const std::string& line) { std::cerr << line << std::endl; };
    std::unique_ptr<QSocketNotifier> terminate;
    if (::pipe(signalPipe) == 0) {
      terminate = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
      QObject::connect(terminate.get(), &QSocketNotifier::activated, &window, [&window] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(signalPipe[0], &byte, 1);
        window.close();
        QCoreApplication::quit();
      });
      struct sigaction action {};
      action.sa_handler = OnTerminate;
      sigemptyset(&action.sa_mask);
      sigaction(SIGTERM, &action, nullptr);
      sigaction(SIGINT, &action, nullptr);
    }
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
    window.close();
    window.Exit();
    std::cerr << "exit=" << result << " settings=" << static_cast<int>(window.SaveAnswer()) << std::endl;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  } catch (const std::exception& error) {
    std::cerr << "vandrel: " << error.what() << "\n";
    result = 1;
  }
  return result;
}
