// TovaWindowBase: the base of every console tool and information window. A
// top-level QWidget that the window-kind registry owns (TovaWindow), holding
// the window contract:
//  - Entry (its registry entry, with its order record, group and instance
//    number), Status (0; -1 asks the registry to close it), Frozen (the
//    "Stick" item) and a refuse-close flag (set while a remote query runs:
//    the window refuses to close);
//  - the main window's busy count (SetBusy): one count taken once and given
//    back exactly once, however the window ends (its close, Status -1,
//    order 32767, CloseAllWindows; see BusyCountToken);
//  - HandleOrder: broadcasts and other groups' orders (bring to front by
//    instance number, hide all, show all, close, data changed, status text)
//    here; the window's own group goes to HandleOwnOrder unless the window
//    is frozen (then 0, so the registry opens another window of the kind);
//    the window shows itself when it first takes an order. A kind that
//    answers more orders overrides HandleOrder and hands the rest to this
//    one;
//  - close: hides it, sets Status -1, gives the busy count back and appends
//    (0, 32765) behind the orders waiting in its record (they still run), so
//    the next tick refreshes the registry, which disposes of it: it leaves
//    every list and is deleted later;
//  - disposal waits for modal loops: while a modal dialog or a pop-up menu
//    is open, a handler of the window may wait in its loop (the order timer
//    runs inside it) and go on with the window, its entry and its record
//    when it returns. The registry's refresh then keeps the window, hidden
//    (DeferDisposal), and the window asks for another refresh once no such
//    loop is open; a window disposed of all the same (CloseAllWindows at
//    exit) is deleted only then;
//  - hints: a window that asks for them shows the hint (tool tip) of the
//    control the mouse enters in its status bar (ShowHintInformation);
//  - keys: Escape closes where the window asks for it; Ctrl+C calls
//    CopyFocusedCell (by default the focused cell of a RowTreeView);
//  - Help opens "help/<page>.htm" under the program folder with the shell;
//  - copies: text with the footer to the clipboard, HTML as a named file in
//    the data folder (the program folder is read-only), every text escaped.
//
// User-interface thread only.
#pragma once

#include <QAction>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/framework/busy_count_token.h"
#include "console/framework/console_services.h"
#include "console/framework/help_topics.h"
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
  // Asked before a close discards the changes a window has not applied.
  static constexpr const char* kUnappliedChangesQuestion =
      "The changes in this window have not been applied.\n\nClose the window and discard them?";

  TovaWindowBase(TovaActiveEditor& entry, ConsoleServices& services, QWidget* parent = nullptr);
  ~TovaWindowBase() override;

  // ---- TovaWindow ----
  // The common part (see the file notes); an override answers its own
  // additions and hands every other order to this one.
  int32_t HandleOrder(const TovaOrderItem& order) override;
  int32_t Status() const override { return status_; }
  std::string Caption() const override { return windowTitle().toStdString(); }
  // Gives the busy count back, hides the window and deletes it later (once
  // no modal loop is open).
  void Dispose() override;
  // While a modal dialog or a pop-up menu is open: true, the window hides
  // and posts (0, 32765) into its record once none is open.
  bool DeferDisposal() override;

  TovaActiveEditor& Entry() { return entry_; }
  ConsoleServices& Services() { return services_; }
  bool Frozen() const { return frozen_; }
  void SetFrozen(bool frozen);
  void SetStatus(int32_t status) { status_ = status; }
  // While set, the window refuses to close (a remote query runs).
  bool RefusesClose() const { return refuseClose_; }
  void SetRefuseClose(bool refuse) { refuseClose_ = refuse; }
  // Takes (on) or gives back (off) the window's one count of the main
  // window's busy counter; a second take or give-back does nothing.
  void SetBusy(bool on);
  bool BusyHeld() const { return busy_.Held(); }
  // Whether the window holds changes that the user made and did not apply
  // (or save); a close by the user asks before it discards them. None by
  // default.
  virtual bool HasUnappliedChanges() const { return false; }
  // Closes the window on its own decision or the console's (after a delete
  // or a merge was committed, the database unmounted): nothing is asked.
  void CloseDone();
  void SetEscapeCloses(bool on) { escapeCloses_ = on; }
  // Status-bar hints: while on, the mouse entering a control of the window
  // that has a hint (its tool tip) shows that hint through
  // ShowHintInformation. Off by default; the windows whose status bar
  // shows hints turn it on.
  void ShowHintsInStatusBar(bool on);
  bool HintsInStatusBar() const { return hintsInStatusBar_; }
  // A control's hint for the status bar; by default as a status text.
  virtual void ShowHintInformation(const std::string& hint) { ShowStatusText(hint); }
  // The "Stick" item; windows put it into their menus.
  QAction* StickAction() const { return stickAction_; }

  // Post into the window's own record; the payload, when given, is what
  // data points at (TovaOrder).
  void Post(int32_t group, int32_t command, OrderValue data = 0, OrderValue extra = 0,
            std::shared_ptr<void> payload = nullptr);
  void Replace(int32_t group, int32_t command, OrderValue data = 0, OrderValue extra = 0,
               std::shared_ptr<void> payload = nullptr);

  // Shows "Launching the help file" and opens the topic's page,
  // help/<page>.htm in the program folder.
  void OpenHelp(HelpTopic topic);
  // The text copy: `content`, the footer line of nine dashes, the product
  // name and the copy time, to the clipboard.
  void CopyAsText(const std::string& content);
  // The HTML copy: the page `fileName` (a plain file name such as
  // "copy_device.html") in the data folder, titled `title` (a plain text,
  // escaped here; windows pass their caption); `write` adds the content
  // (HTML; plain texts through HtmlText). Opened with the shell when
  // written; false when it could not be, or when `fileName` is not a plain
  // file name.
  bool CopyAsHtml(const std::string& fileName, const std::string& title,
                  const std::function<void(HTMLEngine&)>& write);
  // The HTML copy of plain lines, each escaped.
  bool CopyLinesAsHtml(const std::string& fileName, const std::string& title, const std::vector<std::string>& lines);
  // A plain text as HTML (TextTools::EscapeHtml).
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
  // Before a choice of the user's that would discard what
  // HasUnappliedChanges reports (another page or record chosen): asks
  // `question` (Yes/No, the caption as the title). True: go on (nothing
  // unapplied, "Yes", or nobody to ask); false: keep everything as it is
  // ("No", or the console ended the window while the question was open).
  bool MayDiscardUnapplied(const char* question);
  // Ctrl+C: by default the focused RowTreeView cell to the clipboard.
  virtual void CopyFocusedCell();

  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  class EscapeWatch;
  // Asks `question` about the unapplied changes; true: discard them.
  bool AskDiscard(const char* question);
  // Before the window shows the first time: one step from the newest shown
  // window of its kind (WindowCascade), so windows of a kind never open on
  // top of one another.
  void CascadeOverKind();
  // Runs `then` once no modal dialog or pop-up menu is open (polled by
  // modalWait_); a later call replaces a waiting one.
  void AfterModalLoops(std::function<void()> then);

  TovaActiveEditor& entry_;
  ConsoleServices& services_;
  QAction* stickAction_ = nullptr;
  EscapeWatch* escapeWatch_ = nullptr;
  QTimer* modalWait_ = nullptr;
  std::function<void()> afterModal_;
  int32_t status_ = 0;
  BusyCountToken busy_;
  bool frozen_ = false;
  bool refuseClose_ = false;
  bool closeDecided_ = false;  // CloseDone runs: nothing is asked
  bool escapeCloses_ = false;
  bool shownOnce_ = false;
  bool hintsInStatusBar_ = false;
};

}  // namespace qv
