// TResponseEditor: the console window of kind 13, "Response Wizard", over
// the widget-free ResponseEditor (console/editors/response_editor.h), on the
// frame it shares with the monitor editor (editor_window_frame.h). The
// Overview lists the responses and templates with the details of the
// selected one; New, Copy, Edit and a template start the wizard's pages
// (Name, Trigger, Email or Process, Targets) in one QStackedWidget whose
// widgets carry the control names of the editor's page state. "Import" and
// "Export" read and write response files through the console's file
// dialogs.
//
// Reached by the order {13, 1} ("Responses", "Response Wizard", ResWiz).
// Escape and closing are the frame's (EditorWindowFrame): a close mid-edit
// asks first.
//
// User-interface thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/editors/qt/editor_window_frame.h"
#include "console/editors/response_editor.h"

class QAction;
class QListWidget;

namespace qv {

class TResponseEditor : public EditorWindowFrame {
  Q_OBJECT

 public:
  TResponseEditor(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings);
  ~TResponseEditor() override;

  static WindowFactory Factory(ConsoleServices& services, ClientSetupData& settings);

  ResponseEditor& Editor() { return *editor_; }

  // The buttons and menu items as a user presses them.
  void ImportClick();
  void ExportClick() override;
  void AddAddressClick();
  void DeleteAddressClick();
  void BrowseProgramClick();
  void BrowseFolderClick();
  // Selects the response's row in the tree (as a click); false when none.
  bool SelectResponse(std::int16_t id) { return SelectRecord(id); }

  QListWidget& AddressList() { return *addressList_; }
  QAction& ImportAction() { return *importActions_.front(); }

 protected:
  std::vector<QWidget*> BuildWizardPages() override;
  void AddImportItems(QMenu& import) override;
  void LoadPage() override;
  void StorePage() override;

 private:
  QWidget* BuildNamePage();
  QWidget* BuildTriggerPage();
  QWidget* BuildEmailPage();
  QWidget* BuildProcessPage();
  void EnableServerFields();

  ResponseEditor* editor_ = nullptr;  // kept by the frame
  QListWidget* addressList_ = nullptr;
  QWidget* serverBox_ = nullptr;
};

}  // namespace qv
