// TPreferences: the settings window (kind 11). The content tree on the left
// (IndexList), the pages in a QStackedWidget, "Apply" and "Close", the
// status bar with the "Read only" mark, the menus "Options", "Client",
// "Service", "Database", "Information" and "Help", and the 1000-ms
// AutoUpdater. The logic is SettingsFrame's; this class draws it.
//
// Orders of group 11 select the page whose tag is the command (the data is
// the page's parameter) and are always taken (1), so that the registry never
// opens a second, hidden window for the same click; while frozen the base
// answers 0. 1308 ("Add Devices") selects "_Discovery"; 1306 asks for the
// port editor ({21, 1}) and, in a window created for it, closes it unshown.
// A page whose caption begins with "_" holds the main window busy through
// the base's busy token; the orders pages leave are posted behind it. Data
// changed (32766, also after the console took over a new model) renews the
// rows the pages read from the model (the devices' names of the name
// boxes) and shows the active page again.
//
// "Apply" reads the numbers of the active page whole and saves that page
// only (a refused number is said beside its edit and in the status bar),
// and choosing a page loads it afresh, dropping what was typed on the pages:
// edits of the active page that "Apply" did not save would be lost when
// another page is chosen (the tree, a group menu, an order) or the same
// page is chosen again. The window asks first (kUnappliedPageQuestion):
// "Yes" discards them and shows the chosen page, "No" stays on the page
// with the edits.
//
// User-interface thread only.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <map>
#include <memory>

#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/framework/qt/tova_window_base.h"
#include "console/framework/row_tree.h"
#include "console/settings/qt/settings_page_widget.h"
#include "console/settings/settings_frame.h"

namespace qv {

class ClientSetupData;

class TPreferences : public TovaWindowBase {
 public:
  static constexpr int32_t kKind = 11;
  // Asked before a chosen page replaces the active page's unapplied edits.
  static constexpr const char* kUnappliedPageQuestion =
      "The changes on this page have not been applied.\n\nShow the chosen page and discard them?";
  static WindowFactory Factory(ConsoleServices& services, ClientSetupData& settings);

  TPreferences(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings);
  ~TPreferences() override;

  SettingsFrame& Frame() { return frame_; }
  QStackedWidget& PageStack() { return *stack_; }
  RowTreeView& IndexList() { return *indexView_; }
  QPushButton& ApplyButton() { return *apply_; }
  QLabel& StatusLabel() { return *readOnly_; }
  QString StatusText() const { return status_->text(); }
  // Clicks "Apply" as the user does.
  void ApplyClick();
  // Chooses the content tree's entry of `tag` as a click does (asking about
  // unapplied edits); false when no page was shown.
  bool ChooseEntry(int32_t tag);
  // The active page holds edits "Apply" did not save, a number typed that
  // is no value among them.
  bool HasUnappliedChanges() const override;
  // A control's hint: the status text, not sticky (a sticky page status
  // stands for its time).
  void ShowHintInformation(const std::string& hint) override;

 protected:
  int32_t HandleOwnOrder(const TovaOrderItem& order) override;
  void OnDataChanged(const TovaOrderItem& order) override;

 private:
  void BuildMenus();
  void IndexListChange(RowTree::RowId row);
  // Whether the page of `tag` may replace the active one: it can be shown
  // and the user lets its unapplied edits go.
  bool MayChoose(int32_t tag);
  // The tree's selection on the active page's entry.
  void SelectActiveRow();
  // Shows the active page: its widgets, "Apply", the mark, the caption, the
  // busy hold, the status text.
  void ShowActive();
  void Refresh();
  void PostOrders();
  void ShowStatus();

  ClientSetupData& settings_;
  SettingsFrame frame_;
  std::map<int, std::unique_ptr<SettingsPageWidget>> widgets_;
  std::map<int, QWidget*> pageWidgets_;
  RowTree indexTree_;
  RowTreeModel indexModel_{indexTree_};
  RowTreeView* indexView_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QPushButton* apply_ = nullptr;
  QLabel* readOnly_ = nullptr;
  QLabel* status_ = nullptr;
  QTimer* autoUpdater_ = nullptr;
  bool selecting_ = false;
  int ordersTaken_ = 0;
};

}  // namespace qv
