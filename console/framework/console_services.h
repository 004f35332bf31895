// The desktop services that console windows use, as interfaces, so that the
// windows' logic runs in tests with recording fakes
// (tests/support/console_service_fakes.h) and in the console over Qt
// (console/framework/qt/qt_console_services.h):
//  - ShellService: opens a file or web address with the desktop's program
//    for it, and starts a program with an argument list (never through a
//    shell, so no text ever becomes a command line); it opens the HTML
//    pages the console writes (DocumentOpener).
//  - ClipboardService: plain text to the clipboard (ClipboardSink).
//  - MessageBoxService: a modal message box with OK, OK/Cancel, Yes/No or
//    Yes/Cancel.
//  - FileDialogService: choose a file to open or to save, or a folder.
//  - ColourDialogService: choose a colour, starting at a given one.
//  - PrintService: the print dialog, then a job of plain lines under a
//    title.
//  - TrayService: the notification-area icon with its tooltip, its
//    balloon hints, its menu and the clicks on it.
//  - DesktopAlertService: a short alert at the edge of the desktop.
//  - a Clock (platform/clock.h) for every date and time a window shows.
//  - post: runs a call later on the user-interface thread (a queued call),
//    for work a window hands to a thread of its own; safe from any thread.
//    Empty (qvdiag, most tests): such work runs at once on the caller's
//    thread.
//
// ConsoleServices bundles them; a window holds it by reference. The services
// are used on the user-interface thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/base/rich_text.h"
#include "common/presentation/html_engine.h"
#include "platform/clock.h"

namespace qv {

class ShellService : public DocumentOpener {
 public:
  // Opens `target` (a path or an address) with the desktop; false when the
  // desktop refused.
  virtual bool Open(const std::string& target) = 0;
  // Starts `program` with `arguments`, detached; false when it could not
  // start.
  virtual bool StartProgram(const std::string& program, const std::vector<std::string>& arguments) = 0;
  void OpenDocument(const std::string& path) override { Open(path); }
};

class ClipboardService : public ClipboardSink {
 public:
  virtual std::string Text() const = 0;
};

enum class MessageButtons { kOk, kOkCancel, kYesNo, kYesCancel };
// The button that ended the box: 1 OK, 2 Cancel, 6 Yes, 7 No.
enum class MessageResult { kOk = 1, kCancel = 2, kYes = 6, kNo = 7 };
enum class MessageIcon { kNone, kInformation, kWarning, kError, kQuestion };

class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  virtual MessageResult Show(const std::string& text, const std::string& caption, MessageButtons buttons,
                             MessageIcon icon) = 0;
};

class FileDialogService {
 public:
  virtual ~FileDialogService() = default;
  // `filter` as "Quorvantis Database|*.ydb"; nullopt when cancelled.
  virtual std::optional<std::string> OpenFileName(const std::string& caption, const std::string& filter,
                                                  const std::string& folder) = 0;
  virtual std::optional<std::string> SaveFileName(const std::string& caption, const std::string& filter,
                                                  const std::string& suggested) = 0;
  // An existing folder, starting in `folder` (empty: the dialog's choice);
  // nullopt when cancelled.
  virtual std::optional<std::string> FolderName(const std::string& caption, const std::string& folder) = 0;
};

class ColourDialogService {
 public:
  virtual ~ColourDialogService() = default;
  // The colour chosen, the dialog opened at `initial`; nullopt when
  // cancelled.
  virtual std::optional<RichColour> Colour(const RichColour& initial, const std::string& caption) = 0;
};

// One print job of plain text: `title` names the job and heads its first
// page, two points larger than the lines; each line below it at the left.
struct PrintJob {
  std::string title;
  std::vector<std::string> lines;
  // The dialog offers printing into a file.
  bool allowPrintToFile = false;
};

class PrintService {
 public:
  virtual ~PrintService() = default;
  // Runs the print dialog and, when it is confirmed, prints the job; false
  // when cancelled or when the job could not be printed.
  virtual bool Print(const PrintJob& job) = 0;
};

// A click on the notification-area icon: the left button, or the right one
// (which also pops the icon's menu up).
enum class TrayClick { kLeft, kRight };

struct TrayMenuItem {
  std::string caption;
  std::function<void()> run;
};

class TrayService {
 public:
  virtual ~TrayService() = default;
  virtual void ShowIcon(bool show) = 0;
  virtual bool IconShown() const = 0;
  virtual void SetToolTip(const std::string& text) = 0;
  // A balloon hint at the icon.
  virtual void ShowBalloon(const std::string& title, const std::string& text, MessageIcon icon,
                           int milliseconds) = 0;
  // Where the icon's clicks go (an empty handler: nowhere).
  virtual void SetClickHandler(std::function<void(TrayClick)> handler) { (void)handler; }
  // The icon's menu, in order; it pops up at the cursor on a right click.
  virtual void SetMenu(std::vector<TrayMenuItem> items) { (void)items; }
};

class DesktopAlertService {
 public:
  virtual ~DesktopAlertService() = default;
  virtual void ShowAlert(const std::string& title, const std::string& text) = 0;
};

struct ConsoleServices {
  ShellService* shell = nullptr;
  ClipboardService* clipboard = nullptr;
  MessageBoxService* messages = nullptr;
  FileDialogService* files = nullptr;
  TrayService* tray = nullptr;
  DesktopAlertService* alerts = nullptr;
  Clock* clock = nullptr;
  ColourDialogService* colours = nullptr;
  PrintService* printer = nullptr;
  std::function<void(std::function<void()>)> post;
};

}  // namespace qv
