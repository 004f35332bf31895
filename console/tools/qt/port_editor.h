// TTCPPortEditor: the TCP port editor, window kind 21 ("TCP Port Editor",
// group 21). It lists the mounted model's TCP port names (PortNameList)
// and adds, renames, locks and deletes entries through its entry dialog
// (TTCPPortEditorDialog); every change is made in the model, committed as
// "PortMap_0" and copied into the process-wide port-name table
// (SavePortEntry). A change the table or the commit writer refused is shown
// in a warning box; a change that went through tells the open windows that
// the data changed (32766), so that their port lists take it.
//
// Orders: while no database is mounted any order closes the window; (21, 1)
// reloads and shows it and is taken, so one editor serves every "TCP
// Ports" click while it is not stuck; other commands of group 21 are not
// taken.
//
// Escape closes the editor when nothing is on top of it (the entry dialog
// takes the Escape that cancels it).
//
// User-interface thread only.
#pragma once

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/framework/qt/tova_window_base.h"
#include "console/framework/send_check.h"
#include "console/lists/client_list_settings.h"
#include "console/lists/v_list_view_handler.h"
#include "console/tools/port_name_editor.h"

namespace qv {

class ClientSetupData;
class ListViewBinding;
class TTCPPortEditorDialog;

class TTCPPortEditor : public TovaWindowBase {
  Q_OBJECT

 public:
  static constexpr int kWidth = 475;
  static constexpr int kHeight = 400;
  static constexpr HelpTopic kHelpPage = HelpTopic::kPortEditor;
  // Shows the dialog modally and answers its result (QDialog::exec by
  // default; tests answer it themselves).
  using DialogRunner = std::function<int(TTCPPortEditorDialog&)>;

  TTCPPortEditor(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings);
  ~TTCPPortEditor() override;

  static WindowFactory Factory(ConsoleServices& services, ClientSetupData& settings);

  int32_t HandleOrder(const TovaOrderItem& order) override;

  // Fills the list again and selects the row of the same port as before
  // (none: the row that was selected).
  void Reload();
  // Edits the selected row's entry (`newPort` false) or a new one.
  void EditPort(bool newPort);
  void DeleteSelectedPort();
  void ContentListChange();
  void SetDialogRunner(DialogRunner runner) { runDialog_ = std::move(runner); }
  // "Help": panel 2 reads "Launching the help file" and the list's hint
  // stays away for the next 3 whole seconds.
  void Help1Click();
  // The list's hint "Known ports" in panel 2 (mouse moves over the list),
  // except within 3 whole seconds after the help was launched.
  void ShowStatusHint();

  // ---- controls (tests and the snapshot driver look at them) ----
  RowTreeView& List() { return *listView_; }
  RowTree& Tree() { return tree_; }
  QPushButton& EditButton() { return *edit_; }
  QLabel& LockedLabel() { return *lockedLabel_; }
  QLabel& OnlineLabel() { return *onlineLabel_; }
  QAction& PopEdit() { return *popEdit_; }
  QAction& PopDelete() { return *popDelete_; }
  std::string StatusText(int panel) const;
  bool SelectPort(std::uint32_t port);
  // The selected row's entry; null for none.
  const PortMappingEntry* SelectedEntry() const;

 protected:
  int32_t HandleOwnOrder(const TovaOrderItem& order) override;
  void ShowStatusText(const std::string& text) override;

 private:
  void BuildMenus();
  // Reload, selecting the row of `port` when the list shows it, else the
  // row that was selected: after a save the saved port stays selected.
  void ReloadSelecting(std::uint32_t port);
  void Refill(const std::vector<std::string>& wanted);
  void FilterPopPopup();
  void ShowChange(const PortChange& change);
  // Made before the delete question or the port dialog; after it, a
  // refusal (the window closed, the database mounted again or no longer
  // changeable) goes to panel 2 and nothing is sent.
  SendCheck CheckBeforeQuestion();
  bool RefusedAfterQuestion(const SendCheck& check);

  ClientSetupData& settings_;
  ClientListSettings listSettings_;
  VListViewHandler handler_;
  PortNameList rows_;
  RowTree tree_;
  RowTreeModel model_{tree_};
  std::unique_ptr<ListViewBinding> binding_;
  RowTreeView* listView_ = nullptr;
  QMenu* pop_ = nullptr;
  QAction* popEdit_ = nullptr;
  QAction* popDelete_ = nullptr;
  QPushButton* edit_ = nullptr;
  QLabel* lockedLabel_ = nullptr;
  QLabel* onlineLabel_ = nullptr;
  std::array<QLabel*, 3> panels_{};
  DialogRunner runDialog_;
  std::optional<std::chrono::steady_clock::time_point> helpLaunched_;
};

}  // namespace qv
