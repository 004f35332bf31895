// The console's desktop services over Qt (see console_services.h): the
// shell over QDesktopServices and QProcess::startDetached (a program and its
// argument list, never a shell), the clipboard over QClipboard, message
// boxes over QMessageBox, file and folder dialogs over QFileDialog, the
// colour dialog over QColorDialog, printing over QPrintDialog and QPrinter
// (Qt PrintSupport), the tray over
// QSystemTrayIcon (its balloon hints with showMessage), the desktop alert as
// a small frameless window at the desktop's lower right that closes itself.
//
// QtConsoleServices owns one of each and bundles them with the system clock.
// User-interface thread only; create it after the QApplication.
#pragma once

#include <QIcon>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "console/framework/console_services.h"

class QMenu;
class QPagedPaintDevice;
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

// The dialogs open over the window they belong to (the modal dialog on top,
// else the active window, else `owner`, the console's main window), centred
// on it rather than on the screen.
class QtMessageBoxService : public MessageBoxService {
 public:
  QPointer<QWidget> owner;
  MessageResult Show(const std::string& text, const std::string& caption, MessageButtons buttons,
                     MessageIcon icon) override;
};

class QtFileDialogService : public FileDialogService {
 public:
  QPointer<QWidget> owner;  // as for the message boxes
  std::optional<std::string> OpenFileName(const std::string& caption, const std::string& filter,
                                          const std::string& folder) override;
  std::optional<std::string> SaveFileName(const std::string& caption, const std::string& filter,
                                          const std::string& suggested) override;
  std::optional<std::string> FolderName(const std::string& caption, const std::string& folder) override;
  // "Quorvantis Database|*.ydb" as Qt writes it: "Quorvantis Database (*.ydb)".
  static QString QtFilter(const std::string& filter);
};

class QtColourDialogService : public ColourDialogService {
 public:
  QPointer<QWidget> owner;  // as for the message boxes
  std::optional<RichColour> Colour(const RichColour& initial, const std::string& caption) override;
};

// Prints on the printer that the dialog chose, at its full resolution; the
// positions are the printer's pixels: the title at (10, 10), line i at
// (20, 120 + i line heights). A line that would end below the page starts
// a new page, where the lines go on from 120 again.
class QtPrintService : public PrintService {
 public:
  static constexpr int kTitleX = 10, kTitleY = 10;
  static constexpr int kLineX = 20, kFirstLineY = 120;

  bool Print(const PrintJob& job) override;
  // Paints the job onto a printer or PDF writer (begun and ended here); the
  // number of pages, 0 when the device could not be painted on.
  static int PaintJob(QPagedPaintDevice& device, const PrintJob& job);
};

class QtTrayService : public TrayService {
 public:
  // Without an icon the tray shows the application's (ApplicationIcon).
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

// One alert at a time, in the screen's bottom-right corner: a new alert
// takes the place of the one still showing, which would otherwise lie under
// it at the same spot.
class QtDesktopAlertService : public DesktopAlertService {
 public:
  void ShowAlert(const std::string& title, const std::string& text) override;
  // How long an alert stays.
  int milliseconds = 5000;

 private:
  QPointer<QWidget> shown_;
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
  QtColourDialogService colours;
  QtPrintService printer;

 private:
  ConsoleServices bundle_;
};

}  // namespace qv
