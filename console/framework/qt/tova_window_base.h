// TovaWindowBase: the base of every console tool and information window. A
// top-level QWidget that the window-kind registry owns (TovaWindow), holding
// the window contract:
//  - Entry (its registry entry, with its order record, group and instance
//    number), Status (0; -1 asks the registry to close it), Frozen (the
//    "Stick" item), a busy flag (the window refuses to close while set) and
//    a once-flag (refuse the next close once, after a modal dialog that a
//    key handler opened ended without effect);
//  - HandleOrder: broadcasts and other groups' orders (bring to front by
//    instance number, hide all, show all, close, data changed, status text)
//    here; the window's own group goes to HandleOwnOrder unless the window
//    is frozen (then 0, so the registry opens another window of the kind);
//    the window shows itself when it first takes an order;
//  - close: hides it, sets Status -1 and replaces its record's order with
//    (0, 32765), so the next tick refreshes the registry, which disposes of
//    it: it leaves every list and is deleted later (it may sit in its own
//    dialog's loop);
//  - keys: Escape closes where the window asks for it; Ctrl+C calls
//    CopyFocusedCell (by default the focused cell of a RowTreeView);
//  - Help opens "help/<page>.htm" under the program folder with the shell;
//  - copies: text with the footer to the clipboard, HTML as "copy.html" in
//    the data folder (the program folder is read-only), every text escaped.
//
// User-interface thread only.
#pragma once

#include <QAction>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "console/framework/console_services.h"
#include "console/framework/tova_core.h"

namespace qv {

class HTMLEngine;

class TovaWindowBase : public QWidget, public TovaWindow {
  Q_OBJECT

 public:
  // Orders every window answers.
  static constexpr int32_t kCloseRefresh = 32765;
  static constexpr int32_t kDataChanged = 32766;
  static constexpr int32_t kCloseWindow = 32767;
  static constexpr int32_t kHideAll = 32003;
  static constexpr int32_t kShowAll = 32004;
  static constexpr int32_t kBringToFront = 18000;
  static constexpr int32_t kStatusText = 16385;

  TovaWindowBase(TovaActiveEditor& entry, ConsoleServices& services, QWidget* parent = nullptr);
  ~TovaWindowBase() override;

  // ---- TovaWindow ----
  int32_t HandleOrder(const TovaOrderItem& order) final;
  int32_t Status() const override { return status_; }
  std::string Caption() const override { return windowTitle().toStdString(); }
  void Dispose() override;

  TovaActiveEditor& Entry() { return entry_; }
  ConsoleServices& Services() { return services_; }
  bool Frozen() const { return frozen_; }
  void SetFrozen(bool frozen);
  void SetStatus(int32_t status) { status_ = status; }
  bool Busy() const { return busy_; }
  void SetBusy(bool busy) { busy_ = busy; }
  // Refuse the next close request once.
  void StayOpenOnce() { stayOnce_ = true; }
  void SetEscapeCloses(bool on) { escapeCloses_ = on; }
  // The "Stick" item; windows put it into their menus.
  QAction* StickAction() const { return stickAction_; }

  // Posts into the window's own record.
  void Post(int32_t group, int32_t command, OrderValue data = 0, OrderValue extra = 0);
  void Replace(int32_t group, int32_t command, OrderValue data = 0, OrderValue extra = 0);

  // Shows "Launching the help file" and opens help/<page>.htm.
  void OpenHelp(const std::string& page);
  // The text copy: `content`, the footer line of nine dashes, the product
  // name and the copy time, to the clipboard.
  void CopyAsText(const std::string& content);
  // The HTML copy: "copy.html" in the data folder, titled with the kind's
  // name; `write` adds the content (HTML; plain texts through HtmlText).
  // Opened with the shell when written; false when it could not be.
  bool CopyAsHtml(const std::function<void(HTMLEngine&)>& write);
  // The HTML copy of plain lines, each escaped.
  bool CopyLinesAsHtml(const std::vector<std::string>& lines);
  static std::string HtmlText(const std::string& text);
  // The footer of a text copy at `now`.
  static std::string CopyFooter(DateTime now);

 protected:
  // The window's own commands; positive when taken. The default takes none.
  virtual int32_t HandleOwnOrder(const TovaOrderItem& order);
  virtual void OnDataChanged(const TovaOrderItem&) {}
  virtual void OnStatusTextOrder(const TovaOrderItem&) {}
  // A status-bar text, where the window has a status bar.
  virtual void ShowStatusText(const std::string&) {}
  // Ctrl+C: by default the focused RowTreeView cell to the clipboard.
  virtual void CopyFocusedCell();

  void closeEvent(QCloseEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  TovaActiveEditor& entry_;
  ConsoleServices& services_;
  QAction* stickAction_ = nullptr;
  int32_t status_ = 0;
  bool frozen_ = false;
  bool busy_ = false;
  bool stayOnce_ = false;
  bool escapeCloses_ = false;
  bool shownOnce_ = false;
};

}  // namespace qv
