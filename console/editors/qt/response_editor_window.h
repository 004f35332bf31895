// TResponseEditor: the console window of kind 13, "Response Wizard", over
// the widget-free ResponseEditor (console/editors/response_editor.h). The
// Overview lists the responses and templates with the details of the
// selected one; New, Copy, Edit and a template start the wizard's pages
// (Name, Trigger, Email or Process, Targets) in one QStackedWidget whose
// widgets carry the control names of the editor's page state. "Import" and
// "Export" read and write response files through the console's file
// dialogs.
//
// Reached by the order {13, 1} ("Responses", "Response Wizard", ResWiz).
// Escape closes the window unless the Escape guard is set (set before a
// file dialog opens; any key release clears it). Closing mid-edit gives the
// main window's busy count back before the closed order.
//
// User-interface thread only.
#pragma once

#include <memory>
#include <string>

#include "console/editors/response_editor.h"
#include "console/framework/qt/tova_window_base.h"
#include "console/lists/client_list_settings.h"

class QAction;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTextEdit;

namespace qv {

class ClientSetupData;
class ListViewBinding;
class RowTreeModel;
class RowTreeView;
class VListViewHandler;

class TResponseEditor : public TovaWindowBase {
  Q_OBJECT

 public:
  TResponseEditor(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings);
  ~TResponseEditor() override;

  static WindowFactory Factory(ConsoleServices& services, ClientSetupData& settings);

  int32_t HandleOrder(const TovaOrderItem& order) override;
  ResponseEditor& Editor() { return *editor_; }

  // The buttons and menu items as a user presses them.
  void NextClick();
  void PreviousClick();
  void CancelClick();
  void NewClick();
  void EditClick(bool copy);
  void DeleteClick();
  void ImportClick();
  void ExportClick();
  void AddAddressClick();
  void DeleteAddressClick();
  void BrowseProgramClick();
  void BrowseFolderClick();
  // Set before a file dialog opens: the Escape that closes the dialog does
  // not close the window.
  void SetEscapeGuard() { escapeGuard_ = true; }
  // Selects the response's row in the tree (as a click); false when none.
  bool SelectResponse(std::int16_t id);
  // Shows the page the editor is on, its widgets filled from the state.
  void ShowEditorPage();

  QStackedWidget& Pages() { return *pages_; }
  QPushButton& NextButton() { return *nextButton_; }
  QLabel& StatusPanel(int index) { return *panels_[index < 0 || index > 3 ? 0 : index]; }
  QGroupBox& DetailsBox() { return *detailsBox_; }
  QListWidget& AddressList() { return *addressList_; }
  QAction& ImportAction() { return *importAction_; }

 protected:
  int32_t HandleOwnOrder(const TovaOrderItem& order) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void ShowStatusText(const std::string& text) override;

 private:
  class Host;
  class TargetModel;
  void BuildMenus();
  QWidget* BuildOverview();
  QWidget* BuildNamePage();
  QWidget* BuildTriggerPage();
  QWidget* BuildEmailPage();
  QWidget* BuildProcessPage();
  QWidget* BuildTargetPage();
  void LoadPage();
  void StorePage();
  void Sync();
  void EnableServerFields();

  ClientSetupData& settings_;
  ClientListSettings listSettings_;
  std::unique_ptr<Host> host_;
  std::unique_ptr<ResponseEditor> editor_;
  std::unique_ptr<VListViewHandler> handler_;
  std::unique_ptr<RowTreeModel> treeModel_;
  std::unique_ptr<ListViewBinding> treeBinding_;
  std::unique_ptr<TargetModel> targetModel_;
  std::unique_ptr<ListViewBinding> targetBinding_;
  QStackedWidget* pages_ = nullptr;
  QLabel* headline_ = nullptr;
  RowTreeView* deviceList_ = nullptr;
  QTextEdit* details_ = nullptr;
  QGroupBox* detailsBox_ = nullptr;
  QPushButton* nextButton_ = nullptr;
  QPushButton* prevButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QLabel* panels_[4] = {nullptr, nullptr, nullptr, nullptr};
  QMenu* templatesMenu_ = nullptr;
  QMenu* filterMenu_ = nullptr;
  QAction* newAction_ = nullptr;
  QAction* copyAction_ = nullptr;
  QAction* editAction_ = nullptr;
  QAction* deleteAction_ = nullptr;
  QAction* importMenu_ = nullptr;
  QAction* importAction_ = nullptr;
  QAction* exportAction_ = nullptr;
  QListWidget* addressList_ = nullptr;
  QWidget* serverBox_ = nullptr;
  RowTreeView* targetView_ = nullptr;
  QGroupBox* targetBox_ = nullptr;
  QLabel* revisionLabel_ = nullptr;
  bool escapeGuard_ = false;
  bool loading_ = false;
};

}  // namespace qv
