// TMonitorEditor: the console window of kind 12, "Monitor Wizard", over the
// widget-free MonitorEditor (console/editors/monitor_editor.h). The
// Overview lists the monitors and templates with the details of the
// selected one; New, Copy, Edit and a template start the wizard's pages
// (one QStackedWidget; the buttons move between them), whose widgets carry
// the control names of the editor's page state and are copied to and from
// it around every page change.
//
// Reached by the order {12, 1} ("Monitors", "Monitor Wizard", MonWiz, the
// device window's "Monitor wizard"). Escape closes the window unless the
// Escape guard is set (set before a file dialog opens; any key release
// clears it). Closing mid-edit gives the main window's busy count back
// before the closed order.
//
// User-interface thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/editors/monitor_editor.h"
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
class TSelectForm;
class VListViewHandler;

class TMonitorEditor : public TovaWindowBase {
  Q_OBJECT

 public:
  TMonitorEditor(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings);
  ~TMonitorEditor() override;

  static WindowFactory Factory(ConsoleServices& services, ClientSetupData& settings);

  int32_t HandleOrder(const TovaOrderItem& order) override;
  MonitorEditor& Editor() { return *editor_; }

  // The buttons and menu items as a user presses them.
  void NextClick();
  void PreviousClick();
  void CancelClick();
  void NewClick();
  void EditClick(bool copy);
  void DeleteClick();
  // Selects the monitor's row in the tree (as a click); false when none.
  bool SelectMonitor(std::int16_t id);
  // Set before a file dialog opens: the Escape that closes the dialog does
  // not close the window.
  void SetEscapeGuard() { escapeGuard_ = true; }
  // "Export", "Import" and "Import as template" (monitor files through the
  // console's file dialogs).
  void ExportClick();
  void ImportClick(bool asTemplate);
  // "Test" (deviceId 0) and a device of the test list; the pop-up list of
  // test targets (a list view over a sorted name model: a menu of tens of
  // thousands of items takes seconds to build).
  void TestClick(std::uint32_t deviceId);
  void ShowTestTargets();
  QWidget* TestTargetsPopup() { return testPopup_; }
  // The once-a-second check that ends a test whose request was released.
  void CheckTest();

  RowTreeView& MonitorTreeView() { return *deviceList_; }
  RowTreeView& TargetTreeView() { return *targetView_; }
  QStackedWidget& Pages() { return *pages_; }
  QPushButton& NextButton() { return *nextButton_; }
  QLabel& StatusPanel(int index) { return *panels_[index < 0 || index > 3 ? 0 : index]; }
  QGroupBox& DetailsBox() { return *detailsBox_; }
  TSelectForm* PortForm() { return portForm_; }
  QListWidget& RangeList() { return *rangeList_; }

 protected:
  int32_t HandleOwnOrder(const TovaOrderItem& order) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void ShowStatusText(const std::string& text) override;
  void OnStatusTextOrder(const TovaOrderItem& order) override;

 private:
  class Host;
  class TargetModel;
  void BuildMenus();
  QWidget* BuildOverview();
  QWidget* BuildNamePage();
  QWidget* BuildPortPage();
  QWidget* BuildQueryPage();
  QWidget* BuildDiskMemoryPage();
  QWidget* BuildUserPage();
  QWidget* BuildEventPage();
  QWidget* BuildTargetPage();
  // The editor's state into the current page's widgets, and back.
  void LoadPage();
  void StorePage();
  void Sync();
  void ShowDetails();
  void ShowTestState();
  void FocusControl(const std::string& name);

  ClientSetupData& settings_;
  ClientListSettings listSettings_;
  std::unique_ptr<Host> host_;
  std::unique_ptr<MonitorEditor> editor_;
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
  QPushButton* testButton_ = nullptr;
  QPushButton* testTargetsButton_ = nullptr;
  QWidget* testPopup_ = nullptr;
  std::vector<std::uint32_t> testIds_;  // the popup's rows' device ids
  QMenu* optionsMenu_ = nullptr;
  QAction* offlineAction_ = nullptr;
  QAction* importAction_ = nullptr;
  QAction* importTemplateAction_ = nullptr;
  QAction* exportAction_ = nullptr;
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
  QAction* obsoleteAction_ = nullptr;
  QGroupBox* portsBox_ = nullptr;
  QGroupBox* rangeBox_ = nullptr;
  QListWidget* rangeList_ = nullptr;
  TSelectForm* portForm_ = nullptr;  // a child of the window
  RowTreeView* targetView_ = nullptr;
  QGroupBox* targetBox_ = nullptr;
  QWidget* loginRow_ = nullptr;
  QWidget* queryRow_ = nullptr;
  QLabel* oidLabel_ = nullptr;
  QLabel* nameSpaceLabel_ = nullptr;
  QLabel* revisionLabel_ = nullptr;
  bool escapeGuard_ = false;
  bool loading_ = false;
};

}  // namespace qv
