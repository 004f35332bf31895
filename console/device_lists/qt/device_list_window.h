// TDeviceListUI: the device list editor, window kind 20 ("Device List
// Editor", group 20). On its left the lists of the mounted database's
// folder (ContentList: "Lists" and "Legacy"), on its right two pages
// without tabs: "Overview" (the selected list's labels, its devices in
// DiscoveryList and the selected device's notes) and "Editor" (the list's
// settings and its file name), and a status bar of three panels.
//
// Order {20, 1} reloads the folder and shows the overview, unless the
// "Editor" page holds unapplied fields: then the window only comes to the
// front with them (a reload lets go of the list being edited). A frozen
// window declines its group's orders; with no database mounted the window
// closes and answers 1. A handler whose dialog was open while the console
// ended the window (Status -1) does nothing more when it returns. The rules
// live in DeviceListEditor (console/device_lists); this class shows them.
// Every command that changes a list does nothing when changes are denied
// (a read-only mount); hints then carry "[Read-only] | ".
//
// A reload says in a box what the lists' files hold and the lists cannot
// keep (DeviceListControl::LoadNotes), as it says the files it could not
// read. The insertion dialog (TDeviceListInsertion) refuses a device the
// list's file cannot keep as typed, with the reason; it runs through a seam
// (SetDialogRunner) so tests can script it; by default it runs modally.
//
// The "Editor" page's fields are unapplied while they differ from what the
// page showed when the edit started or was last saved: a close asks
// before it discards them (TovaWindowBase).
//
// User-interface thread only.
#pragma once

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/device_lists/device_list_editor.h"
#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/framework/qt/tova_window_base.h"
#include "console/lists/client_list_settings.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {

class ClientSetupData;
class ListViewBinding;

// "Device List | Device editor": the name, description, preferred type and
// delayed creation of one entry.
class TDeviceListInsertion : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMaxText = 64;

  TDeviceListInsertion(QWidget* owner, MessageBoxService* messages);

  // "Ok": refuses what DeviceListEditor::CheckDevice refuses for the list
  // and entry of SetTarget (an empty name, a name or description the list's
  // file cannot keep as typed, a missing type unless an entry of a legacy
  // text list is edited), saying why and focusing the field; else accepts.
  void Button1Click();
  // The list the device goes to and the entry edited (null: a new device).
  void SetTarget(const DeviceListControl* list, const DeviceListEntry* editing) {
    list_ = list;
    editing_ = editing;
  }
  // The fields as "Ok" takes them.
  DeviceListDeviceValues Values() const;

  QLineEdit& ListDevice() { return *name_; }
  QLineEdit& ListDescription() { return *description_; }
  QComboBox& ListDefaultType() { return *type_; }
  QCheckBox& CreateOnOnline() { return *createOnOnline_; }

 private:
  MessageBoxService* messages_;
  QLineEdit* name_ = nullptr;
  QLineEdit* description_ = nullptr;
  QComboBox* type_ = nullptr;
  QCheckBox* createOnOnline_ = nullptr;
  const DeviceListControl* list_ = nullptr;
  const DeviceListEntry* editing_ = nullptr;
};

class TDeviceListUI : public TovaWindowBase {
  Q_OBJECT

 public:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;
  static constexpr HelpTopic kHelpPage = HelpTopic::kDeviceList;
  enum Page { kOverview, kEditor };

  // Runs the dialog; answers its result (QDialog::Accepted when confirmed).
  using DialogRunner = std::function<int(TDeviceListInsertion&)>;

  TDeviceListUI(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings);
  ~TDeviceListUI() override;

  // The registry's factory of kind 20.
  static WindowFactory Factory(ConsoleServices& services, ClientSetupData& settings);

  int32_t HandleOrder(const TovaOrderItem& order) override;
  // The "Editor" page is open and its fields differ from what it showed.
  bool HasUnappliedChanges() const override;
  void SetDialogRunner(DialogRunner runner) { runner_ = std::move(runner); }

  // ---- the window's parts (tests and the snapshot driver use them) ----
  void Reload();
  // The mounted database's folder as this console reaches it.
  std::string ListFolder() const;
  DeviceListControl* SelectedList(bool selectFirst);
  void SelectList(const DeviceListControl* list);
  void SelectDevice(const std::string& name);
  void ShowList(DeviceListControl* list);
  void ContentListChange();
  void DiscoveryListChange();
  void DeviceInfoClick();
  void ModifyDeviceClick(bool edit);
  void DeleteDeviceClick();
  void EditDeviceList1Click();
  void NewDeviceList1Click();
  void DeleteList1Click();
  void ListTypeXMLClick();
  void DomainNameChange();
  void List_FileChange();
  void SaveDeviceListClick();
  void CancelDeviceListEditClick();
  void MetaInfoClick();
  void OpenRAWClick();
  std::string EditorFileName() const;
  std::string StatusText(int panel) const;
  bool ChangesDenied() const;

  DeviceListEditor& Editor() { return editor_; }
  DeviceListControl* Editing() const { return editing_; }
  bool EditingNew() const { return editingNew_; }
  RowTree& ContentTree() { return contentTree_; }
  RowTree& DiscoveryTree() { return discoveryTree_; }
  QStackedWidget& Pages() { return *pages_; }
  QLabel& ListDomain() { return *listDomain_; }
  QLabel& ListName() { return *listName_; }
  QLabel& ListInformation() { return *listInformation_; }
  QLabel& LabelAddCondition() { return *addCondition_; }
  QLabel& LabelPreferred() { return *preferred_; }
  QToolButton& MetaInfo() { return *metaInfo_; }
  QToolButton& Image1() { return *image1_; }
  QPushButton& EditList() { return *editList_; }
  QPushButton& EditDevice() { return *editDevice_; }
  QPushButton& NewDevice() { return *newDevice_; }
  QPushButton& DeleteDevice() { return *deleteDevice_; }
  QLineEdit& ListFile() { return *listFile_; }
  QLineEdit& ListDir() { return *listDir_; }
  QLineEdit& DomainName() { return *domainName_; }
  QLabel& DomainPresented() { return *domainPresented_; }
  QLineEdit& ListDescription() { return *listDescription_; }
  QComboBox& ListDefaultType() { return *listDefaultType_; }
  QCheckBox& AllowDomainTransfer() { return *allowTransfer_; }
  QCheckBox& ListTypeXML() { return *listTypeXml_; }
  QButtonGroup& TypeRadioGroup() { return *typeRadio_; }
  QWidget& TypeRadioBox() { return *typeRadioBox_; }
  QPlainTextEdit& MetaData() { return *metaData_; }

 protected:
  int32_t HandleOwnOrder(const TovaOrderItem& order) override;
  void ShowStatusText(const std::string& text) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  RowTreeView* MakeTree(RowTreeModel& model, std::unique_ptr<ListViewBinding>& binding, const char* name,
                        const QStringList& headers, int kind);
  // The list of ContentList's current row; null for a group row or none.
  DeviceListControl* CurrentList() const;
  QWidget* BuildOverviewPage();
  QWidget* BuildEditorPage();
  void FillContentList();
  void StartEdit(DeviceListControl* list, bool newList);
  DeviceListEntry* SelectedEntry() const;
  DeviceListEditorValues EditorValues() const;
  void Hint(QWidget* widget, const char* hint);
  // The commands on the selected list (the "Edit" and "Delete" items of
  // both menus, "Open file", "Edit", "Add device") are enabled only while a
  // list row is selected; those that change a list only when changes are
  // allowed.
  void UpdateListCommands();
  void Refuse(const std::string& text, QWidget* focus);

  ClientSetupData& settings_;
  ClientListSettings listSettings_;
  VListViewHandler handler_;
  DeviceListEditor editor_;
  DeviceListControl* editing_ = nullptr;
  bool editingNew_ = false;
  DeviceListEditorValues shownValues_;  // the "Editor" page as it was filled or saved
  double statusTime_ = 0;  // when panel 2 last showed a message; 0 none
  DialogRunner runner_;

  RowTree contentTree_, discoveryTree_;
  RowTreeModel contentModel_{contentTree_}, discoveryModel_{discoveryTree_};
  std::unique_ptr<ListViewBinding> contentBinding_, discoveryBinding_;
  RowTreeView* contentView_ = nullptr;
  RowTreeView* discoveryView_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QLabel *listDomain_ = nullptr, *listName_ = nullptr, *listInformation_ = nullptr;
  QLabel *addCondition_ = nullptr, *preferred_ = nullptr;
  QToolButton *metaInfo_ = nullptr, *image1_ = nullptr;
  QPushButton *editList_ = nullptr, *editDevice_ = nullptr, *newDevice_ = nullptr, *deleteDevice_ = nullptr;
  QLineEdit *listFile_ = nullptr, *listDir_ = nullptr, *domainName_ = nullptr, *listDescription_ = nullptr;
  QLabel* domainPresented_ = nullptr;
  QComboBox* listDefaultType_ = nullptr;
  QCheckBox *allowTransfer_ = nullptr, *listTypeXml_ = nullptr;
  QButtonGroup* typeRadio_ = nullptr;
  QWidget* typeRadioBox_ = nullptr;
  QPlainTextEdit* metaData_ = nullptr;
  std::array<QLabel*, 3> panels_{};
  std::vector<QAction*> listItems_;  // "Edit Device List", "Delete Device List" (menu and pop-up)
  QAction* newListItem_ = nullptr;
  QAction* openRawItem_ = nullptr;
};

}  // namespace qv
