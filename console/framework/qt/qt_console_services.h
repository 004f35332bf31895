// The console's desktop services over Qt (see console_services.h): the
// shell over QDesktopServices and QProcess::startDetached (a program and its
// argument list, never a shell), the clipboard over QClipboard, message
// boxes over QMessageBox, file dialogs over QFileDialog, the tray over
// QSystemTrayIcon (its balloon hints with showMessage), the desktop alert as
// a small frameless window at the desktop's lower right that closes itself.
//
// QtConsoleServices owns one of each and bundles them with the system clock.
// User-interface thread only; create it after the QApplication.
#pragma once

#include <QIcon>
#include <memory>

#include "console/framework/console_services.h"

class QMenu;
class QSystemTrayIcon;

namespace qv {

class QtShellService : public ShellService {
 public:
  bool Open(const std::string& target) override;
  bool StartProgram(const std::string& program, const std::vector<std::string>& arguments) override;
};

class QtClipboardService : public ClipboardService {
 public:
  void SetText(std::string_view text) override;
  std::string Text() const override;
};

class QtMessageBoxService : public MessageBoxService {
 public:
  MessageResult Show(const std::string& text, const std::string& caption, MessageButtons buttons,
                     MessageIcon icon) override;
};

class QtFileDialogService : public FileDialogService {
 public:
  std::optional<std::string> OpenFileName(const std::string& caption, const std::string& filter,
                                          const std::string& folder) override;
  std::optional<std::string> SaveFileName(const std::string& caption, const std::string& filter,
                                          const std::string& suggested) override;
  // "Quorvantis Database|*.ydb" as Qt writes it: "Quorvantis Database (*.ydb)".
  static QString QtFilter(const std::string& filter);
};

class QtTrayService : public TrayService {
 public:
  explicit QtTrayService(const QIcon& icon = {});
  ~QtTrayService() override;
  void ShowIcon(bool show) override;
  bool IconShown() const override;
  void SetToolTip(const std::string& text) override;
  void ShowBalloon(const std::string& title, const std::string& text, MessageIcon icon, int milliseconds) override;
  void SetClickHandler(std::function<void(TrayClick)> handler) override;
  void SetMenu(std::vector<TrayMenuItem> items) override;
  QSystemTrayIcon* Icon() const { return icon_.get(); }

 private:
  std::unique_ptr<QSystemTrayIcon> icon_;
  std::unique_ptr<QMenu> menu_;
  std::function<void(TrayClick)> clicked_;
};

class QtDesktopAlertService : public DesktopAlertService {
 public:
  void ShowAlert(const std::string& title, const std::string& text) override;
  // How long an alert stays.
  int milliseconds = 5000;
};

class QtConsoleServices {
 public:
  QtConsoleServices();
  ConsoleServices& Bundle() { return bundle_; }

  QtShellService shell;
  QtClipboardService clipboard;
  QtMessageBoxService messages;
  QtFileDialogService files;
  QtTrayService tray;
  QtDesktopAlertService alerts;

 private:
  ConsoleServices bundle_;
};

}  // namespace qv
