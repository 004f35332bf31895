// EditorWindowFrame: the window frame the monitor and the response editor
// share, over their widget-free rules (console/editors/editor_rules.h): the
// headline, the page stack (the Overview first, the Targets page last, the
// editor's wizard pages between), the wizard buttons Previous, Next and
// Cancel, the status bar of four panels, the menus (Options with New, Copy,
// Edit, Delete, the Import sub-menu and Close; Filter; Templates; Help),
// the overview tree with its pop-up menu and the details box, the target
// tree, the busy hold and closing.
// The pages' widgets carry the control names of the rules' page state and
// are copied to and from it around every page change (LoadPage, StorePage).
//
// An editor derives, makes its host (EditorFrameHost or a subclass) and its
// rules and hands them to BuildFrame from its constructor; the hooks below
// add what is its own.
//
// Escape closes the window when nothing is on top of it (TovaWindowBase).
// An edit started (a wizard page open) and not saved is an unapplied
// change: a close asks before it drops it. Closing mid-edit gives the main
// window's busy count back before the closed order; with no database
// mounted any order closes the window without asking.
//
// User-interface thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/editors/editor_rules.h"
#include "console/framework/qt/tova_window_base.h"
#include "console/lists/client_list_settings.h"

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTextEdit;
class QVBoxLayout;

namespace qv {

class ClientSetupData;
class ListViewBinding;
class RowTreeModel;
class RowTreeView;
class VListViewHandler;

// The console as an editor's rules see it.
class EditorFrameHost : public MonitorEditorHost {
 public:
  EditorFrameHost(TovaWindowBase& window, ClientSetupData& settings, ClientListSettings& lists)
      : window_(window), settings_(settings), lists_(lists) {}
  EngineData* Model() override;
  bool IsChangeDenied() const override;
  int Commit(const std::string& kind, const void* data, int length, const FieldMark* mark) override;
  void MonitorsChanged() override;
  void SetBusy(bool on) override { window_.SetBusy(on); }
  void Post(int group, int command, const std::string& payload) override;
  MessageBoxService& Messages() override { return *window_.Services().messages; }
  // SendCheck over the console's mount and this window's close.
  std::function<std::string()> BeforeQuestion() override;
  DateTime Now() const override;
  void FillHistory(ChoiceList& box, const std::string& selected, int list) override;
  ListSettings* Lists() override { return &lists_; }

 protected:
  TovaWindowBase& window_;
  ClientSetupData& settings_;
  ClientListSettings& lists_;
};

// The list kind of the overview tree's rows (the target tree's too, for the
// response editor).
inline constexpr int kEditorGroupListKind = 5;

// The names, words and sizes of one editor's frame.
struct EditorFrameLook {
  const char* objectName;
  const char* caption;
  int width;
  int height;
  int minimumWidth;
  int minimumHeight;
  const char* headline;          // before the first page change
  const char* barName;           // the status bar; its panels "<bar>Panel<i>"
  const char* recordsPanel;      // panel 0: "<n> <recordsPanel>"
  const char* templatesHeading;  // the Templates menu's first, disabled item
  HelpTopic helpTopic;
  const char* listBoxTitle;      // a group box around the overview tree, or null
  const char* detailsName;       // the details; their box "<detailsName>Box"
  bool copyBeforeEdit;           // the Options menu's order
  const char* targetBoxName;
  const char* targetBoxTitle;
  const char* targetViewName;
  const char* targetHeader;
  int targetListKind;
};

class EditorWindowFrame : public TovaWindowBase {
  Q_OBJECT

 public:
  ~EditorWindowFrame() override;

  int32_t HandleOrder(const TovaOrderItem& order) override;
  // A wizard page is open while changes are allowed: an edit not saved.
  bool HasUnappliedChanges() const override;

  // The buttons and menu items as a user presses them.
  void NextClick();
  void PreviousClick();
  void CancelClick();
  void NewClick();
  void EditClick(bool copy);
  void DeleteClick();
  // Shows the page the rules are on, its widgets filled from the state.
  void ShowEditorPage();

  QStackedWidget& Pages() { return *pages_; }
  QPushButton& NextButton() { return *nextButton_; }
  QLabel& StatusPanel(int index) { return *panels_[index < 0 || index > 3 ? 0 : index]; }
  QGroupBox& DetailsBox() { return *detailsBox_; }

 protected:
  EditorWindowFrame(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings,
                    const EditorFrameLook& look);

  // Builds the frame over the rules, which it keeps with their host (the
  // rules go first): called once by the derived constructor.
  void BuildFrame(std::unique_ptr<MonitorEditorHost> host, std::unique_ptr<EditorRules> rules);

  // --- Hooks.
  // The wizard pages between the Overview and the Targets page, in order.
  virtual std::vector<QWidget*> BuildWizardPages() = 0;
  // Options menu items before New.
  virtual void AddLeadingOptions(QMenu& options) { (void)options; }
  // The Import sub-menu's import items (Export follows); each is listed in
  // importActions_.
  virtual void AddImportItems(QMenu& import) = 0;
  virtual void ExportClick() = 0;
  // Below the details (the monitor's Test buttons).
  virtual void AddToDetails(QVBoxLayout& box) { (void)box; }
  // What else a Sync sets, and whether the details stay as they are.
  virtual void SyncExtra() {}
  virtual void SyncOverviewExtra() {}
  virtual bool KeepDetails() const { return false; }
  // The rules' state into the current page's widgets, and back.
  virtual void LoadPage() = 0;
  virtual void StorePage() = 0;

  MonitorEditorHost& EditorHost() { return *host_; }
  void Sync();
  void ShowDetails();
  void FocusControl(const std::string& name);
  // Shows a file dialog; the chosen file, none when cancelled.
  std::optional<std::string> AskOpenFile(const std::string& title, const std::string& filter);
  std::optional<std::string> AskSaveFile(const std::string& title, const std::string& filter,
                                         const std::string& name);
  // Writes exported lines to the chosen path (the extension added when
  // missing); a message when it cannot.
  void WriteExportFile(const std::string& chosen, std::string_view extension, const std::vector<std::string>& lines);
  // Selects the record's row in the tree (as a click); false when none.
  bool SelectRecord(std::int16_t id);

  int32_t HandleOwnOrder(const TovaOrderItem& order) override;
  void closeEvent(QCloseEvent* event) override;
  void ShowStatusText(const std::string& text) override;

  ClientSetupData& settings_;
  ClientListSettings listSettings_;
  std::unique_ptr<VListViewHandler> handler_;
  QStackedWidget* pages_ = nullptr;
  RowTreeView* deviceList_ = nullptr;
  QTextEdit* details_ = nullptr;
  QGroupBox* detailsBox_ = nullptr;
  QLabel* panels_[4] = {nullptr, nullptr, nullptr, nullptr};
  std::vector<QAction*> importActions_;
  RowTreeView* targetView_ = nullptr;
  QLabel* revisionLabel_ = nullptr;
  bool loading_ = false;

 private:
  class TargetModel;
  void BuildMenus();
  QWidget* BuildOverview();
  QWidget* BuildTargetPage();

  EditorFrameLook look_;
  std::unique_ptr<MonitorEditorHost> host_;
  std::unique_ptr<EditorRules> rules_;
  std::unique_ptr<RowTreeModel> treeModel_;
  std::unique_ptr<ListViewBinding> treeBinding_;
  std::unique_ptr<TargetModel> targetModel_;
  std::unique_ptr<ListViewBinding> targetBinding_;
  QLabel* headline_ = nullptr;
  QPushButton* nextButton_ = nullptr;
  QPushButton* prevButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QMenu* templatesMenu_ = nullptr;
  QMenu* filterMenu_ = nullptr;
  QAction* newAction_ = nullptr;
  QAction* copyAction_ = nullptr;
  QAction* editAction_ = nullptr;
  QAction* deleteAction_ = nullptr;
  // The overview list's pop-up items that follow the menu's: New, then
  // Copy, Edit and Delete.
  QAction* popUpNew_ = nullptr;
  std::vector<QAction*> popUpRecordActions_;
  QAction* importMenu_ = nullptr;
  QAction* exportAction_ = nullptr;
  QGroupBox* targetBox_ = nullptr;
  bool syncing_ = false;  // Sync is putting the rules' state into the widgets
};

}  // namespace qv
