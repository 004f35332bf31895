// The _Notes page of the device information window: the NotePane over the
// window's form and device copy.
//
// User-interface thread only.
#pragma once

#include "console/information/qt/device_page.h"
#include "console/information/qt/note_pane.h"

namespace qv {

class DeviceNotesPage : public DevicePage {
  Q_OBJECT

 public:
  DeviceNotesPage(TDeviceInfo& window, QWidget* parent);

  void Loaded() override { ShowPage(); }
  void ShowPage() override { pane_->ShowPage(); }

  NotePane& Pane() { return *pane_; }
  QTextEdit& Notes() { return pane_->Notes(); }
  void PrintNote() { pane_->PrintNote(); }
  void OpenNote() { pane_->OpenNote(); }
  void BrowseFolder() { pane_->BrowseFolder(); }

 private:
  NotePane* pane_ = nullptr;
};

}  // namespace qv
