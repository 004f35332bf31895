// TMonitorEditor: the console window of kind 12, "Monitor Wizard", over the
// widget-free MonitorEditor (console/editors/monitor_editor.h), on the frame
// it shares with the response editor (editor_window_frame.h). The
// Overview lists the monitors and templates with the details of the
// selected one; New, Copy, Edit and a template start the wizard's pages
// (one QStackedWidget; the buttons move between them), whose widgets carry
// the control names of the editor's page state and are copied to and from
// it around every page change.
//
// Reached by the order {12, 1} ("Monitors", "Monitor Wizard", MonWiz, the
// device window's "Monitor wizard"). Escape and closing are the frame's
// (EditorWindowFrame): a close mid-edit asks first.
//
// User-interface thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/editors/monitor_editor.h"
#include "console/editors/qt/editor_window_frame.h"

class QAction;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;

namespace qv {

class RowTreeView;
class TSelectForm;

class TMonitorEditor : public EditorWindowFrame {
  Q_OBJECT

 public:
  TMonitorEditor(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings);
  ~TMonitorEditor() override;

  static WindowFactory Factory(ConsoleServices& services, ClientSetupData& settings);

  MonitorEditor& Editor() { return *editor_; }

  // Selects the monitor's row in the tree (as a click); false when none.
  bool SelectMonitor(std::int16_t id) { return SelectRecord(id); }
  // "Export", "Import" and "Import as template" (monitor files through the
  // console's file dialogs).
  void ExportClick() override;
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
  TSelectForm* PortForm() { return portForm_; }
  QListWidget& RangeList() { return *rangeList_; }

 protected:
  std::vector<QWidget*> BuildWizardPages() override;
  void AddLeadingOptions(QMenu& options) override;
  void AddImportItems(QMenu& import) override;
  void AddToDetails(QVBoxLayout& box) override;
  void SyncExtra() override;
  void SyncOverviewExtra() override;
  bool KeepDetails() const override;
  void LoadPage() override;
  void StorePage() override;
  void closeEvent(QCloseEvent* event) override;
  void OnStatusTextOrder(const TovaOrderItem& order) override;

 private:
  class Host;
  QWidget* BuildNamePage();
  QWidget* BuildPortPage();
  QWidget* BuildQueryPage();
  QWidget* BuildDiskMemoryPage();
  QWidget* BuildUserPage();
  QWidget* BuildEventPage();
  void ShowTestState();

  MonitorEditor* editor_ = nullptr;  // kept by the frame
  QPushButton* testButton_ = nullptr;
  QPushButton* testTargetsButton_ = nullptr;
  QWidget* testPopup_ = nullptr;
  std::vector<std::uint32_t> testIds_;  // the popup's rows' device ids
  QMenu* optionsMenu_ = nullptr;
  QAction* offlineAction_ = nullptr;
  QGroupBox* portsBox_ = nullptr;
  QGroupBox* rangeBox_ = nullptr;
  QListWidget* rangeList_ = nullptr;
  TSelectForm* portForm_ = nullptr;  // a child of the window
  QWidget* loginRow_ = nullptr;
  QWidget* queryRow_ = nullptr;
  QLabel* oidLabel_ = nullptr;
  QLabel* nameSpaceLabel_ = nullptr;
};

}  // namespace qv
