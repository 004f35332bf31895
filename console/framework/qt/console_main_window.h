// ConsoleMainWindow: the console's main window frame. It creates the
// window-kind registry (its "Window" menu a QtWindowMenu), the settings
// object ClientSetupData (whose mount thread starts at once) and the desktop
// services, registers the batch engine for kinds 0, 7 and 9 (its jobs'
// status windows TWMI_Status windows), and runs the
// order timer: every 50 ms the timer stops itself, drains every order record
// (group 0 here, the other groups through the registry), polls the database
// front, and starts again, so a tick that opens a modal dialog is never
// re-entered.
//
// Group-0 commands from 16384 on are answered here: 32765 refreshes the
// registry; 32766 and 32767 reach every open window first; any other is
// given to every window, then the registry refreshes. 80 opens the web
// address its order carries. HandleMainOrder is the hook for the main
// window's own commands below 16384.
//
// Closing the window closes every registry window and shuts the settings
// object down (saving the settings; a mount thread that does not end within
// its bound is left behind).
//
// User-interface thread only.
#pragma once

#include <QMainWindow>
#include <QMenu>
#include <QTimer>
#include <memory>

#include "console/framework/client_setup_data.h"
#include "console/framework/qt/qt_console_services.h"
#include "console/framework/qt/qt_window_menu.h"
#include "console/framework/tova_core.h"

namespace qv {

class ConsoleMainWindow : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int kTickMs = 50;
  static constexpr int32_t kOpenWebAddress = 80;

  // `services` replaces the Qt desktop services (tests hand in recording
  // ones); it must outlive the window.
  explicit ConsoleMainWindow(ClientSetupOptions options = {}, ConsoleServices* services = nullptr,
                             QWidget* parent = nullptr);
  ~ConsoleMainWindow() override;

  TovaCore& Core() { return *core_; }
  ClientSetupData& Settings() { return *settings_; }
  ConsoleServices& Services() { return services_ ? *services_ : qtServices_.Bundle(); }
  QMenu& WindowMenuItem() { return *windowMenu_; }
  QTimer& OrderTimer() { return timer_; }
  // One tick of the order timer.
  virtual void Tick();
  // Closes every window and shuts the settings object down; once.
  void Exit();
  bool Exited() const { return exited_; }
  // The settings save's answer at exit (0 before it).
  uint8_t SaveAnswer() const { return saveAnswer_; }

 protected:
  // The main window's own group-0 commands below 16384; the default does
  // nothing.
  virtual void HandleMainOrder(const TovaOrderItem& order);
  void closeEvent(QCloseEvent* event) override;

 private:
  void RunGroupZero(const TovaOrderItem& order);

  QtConsoleServices qtServices_;
  ConsoleServices* services_ = nullptr;
  QMenu* windowMenu_ = nullptr;
  std::unique_ptr<QtWindowMenu> windowMenuAdapter_;
  std::unique_ptr<TovaCore> core_;
  std::unique_ptr<ClientSetupData> settings_;
  QTimer timer_;
  bool exited_ = false;
  uint8_t saveAnswer_ = 0;
};

}  // namespace qv
