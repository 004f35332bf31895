// TovaCore: the console's window-kind registry. It knows the 22 window
// kinds (group, display name, a kind callback each), keeps the list of open
// windows (entries) with their order records, hands each order of a non-zero
// group to the open windows of that group and opens a window of the kind
// when none takes it, keeps the main window's "Window" menu equal to the
// open windows, and closes the windows that asked to be closed.
//
// Kinds register factories (RegisterFactory): a kind without one opens
// nothing, and an order for it answers -1 like a group no kind has. Kinds 0,
// 7 and 9 share one callback (the batch engine's) and with it one list and
// one factory.
//
// Records: the registry owns the main record and every entry's record; they
// form a chain from the main record, each new entry's record directly
// behind it. A closed window's record is only retired (unlinked, still
// alive, its next pointer intact) so that a drain walking the chain stays
// valid; PurgeRetired frees them after the drain. DrainOrders runs a whole
// drain: every record's waiting orders are taken before they run, group 0
// goes to the main window's handler, any other group to Dispatch and then
// Refresh; PurgeRetired last.
//
// Windows are reached through TovaWindow (the window contract). The
// registry owns them: a close calls Dispose, which destroys the window or,
// for a Qt window, schedules it. A window that asks to be closed while one
// of its handlers may still wait in a modal dialog's loop (the order timer
// runs in that loop) defers its disposal (DeferDisposal): Refresh then
// keeps it, with its entry and record, and disposes of it at a refresh
// after the loop, which the window asks for. So a handler that goes on with
// its window when the dialog returns finds the window, its entry and its
// record as they were.
//
// Thread-safety: none; the user-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/framework/tova_order.h"

namespace qv {

class TovaCore;
struct TovaActiveEditor;

// One open window as the registry sees it.
class TovaWindow {
 public:
  virtual ~TovaWindow() = default;
  // Answers the order: positive taken, 0 not taken, negative asks the
  // registry to refresh at once.
  virtual int32_t HandleOrder(const TovaOrderItem& order) = 0;
  // 0 while open; negative asks to be closed at the next refresh.
  virtual int32_t Status() const = 0;
  // The window's caption for the Window menu.
  virtual std::string Caption() const = 0;
  // False for the batch engine, which has no window (and no menu item).
  virtual bool HasWindow() const { return true; }
  // Ends the window: by default it is destroyed at once.
  virtual void Dispose() { delete this; }
  // Asked by Refresh before it disposes of the window (Status negative):
  // true keeps the window, its entry and its record for a later refresh,
  // which the window then asks for (a group-0 order into its record). A
  // kept window is not listed in the Window menu.
  virtual bool DeferDisposal() { return false; }
};

using WindowFactory = std::function<TovaWindow*(TovaActiveEditor& entry)>;

// The "Window" menu of the main window.
class WindowMenu {
 public:
  virtual ~WindowMenu() = default;
  virtual void Clear() = 0;
  // An item that, when clicked, answers its tag (the instance number).
  virtual void AddItem(const std::string& caption, int32_t tag) = 0;
  virtual void SetEnabled(bool enabled) = 0;
};

// One kind's callback: the kind's windows in opening order.
class KindCallback {
 public:
  // op 0: opens a window for the entry (the entry when created, else 0).
  int32_t Open(TovaActiveEditor& entry);
  // op 1: offers the order to the windows in list order; below the
  // broadcasts the first non-zero answer ends it.
  int32_t Deliver(const TovaOrderItem& order);
  // op 2: the Status of the entry's window; 0 when none.
  int32_t Status(const TovaActiveEditor& entry) const;
  // op -1: disposes of the entry's window and drops it; 1, -1 when none.
  int32_t Close(const TovaActiveEditor& entry);
  // Disposes of every window and empties the list.
  void CloseAll();

  WindowFactory factory;
  size_t WindowCount() const { return windows_.size(); }

 private:
  struct Held {
    const TovaActiveEditor* entry;
    TovaWindow* window;
  };
  std::vector<Held> windows_;
};

// One window kind.
struct TovaEditor {
  int32_t group = 0;
  int32_t kindId = 0;  // 255 + the kind's index
  std::string displayName;
  KindCallback* callback = nullptr;
};

// One open window.
struct TovaActiveEditor {
  int32_t kindId = 0;
  int32_t group = 0;
  int32_t instance = 0;
  TovaWindow* window = nullptr;  // null for the batch engine
  std::string displayName;
  KindCallback* callback = nullptr;
  TovaOrder* record = nullptr;  // owned by the registry
  // The main window's record (owned by the registry), for the orders that
  // must outlive the window's own record (BusyCountToken).
  TovaOrder* mainRecord = nullptr;
};

class TovaCore {
 public:
  static constexpr int kKindCount = 22;
  static constexpr int32_t kBatchGroup = 99;

  // Results of Dispatch.
  static constexpr int32_t kNotTaken = 0;
  static constexpr int32_t kBroadcastDone = 1;
  static constexpr int32_t kNoKind = -1;
  static constexpr int32_t kOpenFailed = -2;

  // The menu may be null (no menu kept); it is not owned.
  explicit TovaCore(WindowMenu* menu);
  ~TovaCore();
  TovaCore(const TovaCore&) = delete;
  TovaCore& operator=(const TovaCore&) = delete;

  // The factory of the kind at `kindIndex` (0..21); 0, 7 and 9 share one.
  void RegisterFactory(int kindIndex, WindowFactory factory);

  TovaOrder& MainRecord() { return *mainRecord_; }
  const std::vector<TovaEditor>& Kinds() const { return kinds_; }
  const std::vector<TovaActiveEditor*>& OpenWindows() const { return open_; }
  size_t RetiredCount() const { return retired_.size(); }

  // Gives the order to the open windows of `group` (0: every open window)
  // and opens a window of the kind when none takes it (see the file notes).
  int32_t Dispatch(int32_t group, const TovaOrderItem& order);
  // Closes the windows whose status is negative, except those that defer
  // their disposal, and rebuilds the menu; the number closed.
  int32_t Refresh();
  int32_t Attach(const TovaEditor& kind, TovaActiveEditor& entry);
  int32_t Detach(const TovaEditor& kind, TovaActiveEditor& entry);
  void PurgeRetired();
  // Disposes of every window of every kind, in the kinds' closing order; the
  // entries and records stay (the program ends next), their window pointers
  // cleared.
  void CloseAllWindows();

  // One drain of every record (see the file notes); the main window's
  // handler gets the group-0 orders.
  void DrainOrders(const std::function<void(const TovaOrderItem&)>& mainHandler);

  // The instance number given last, by any registry of the process
  // (numbers are never reused).
  static int32_t LastInstance();

 private:
  void BuildKindTable();
  TovaEditor* KindById(int32_t kindId);
  void DeleteEntry(TovaActiveEditor* entry);
  // Unlinks a record from the chain and keeps it until PurgeRetired.
  void RetireRecord(TovaOrder* record);

  WindowMenu* menu_;
  std::unique_ptr<TovaOrder> mainRecord_;
  std::vector<std::unique_ptr<KindCallback>> callbacks_;  // one per window class
  std::vector<TovaEditor> kinds_;
  std::vector<TovaActiveEditor*> open_;
  std::vector<std::unique_ptr<TovaOrder>> records_;  // the records of open entries
  std::vector<std::unique_ptr<TovaOrder>> retired_;
};

}  // namespace qv
