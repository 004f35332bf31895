// The _Notes page of the device information window: the note of the
// per-device folder in a rich-text editor (Notes), with "Print the note",
// "Open the note in the default RTF editor" and "Browse the Per-device
// folder". The editor mirrors the window's form (device_settings.h): the
// note's paragraphs and their bold, italic and underline; an edit marks
// the note changed, and Apply saves it (device_note.h). A note that holds
// more than the editor shows is read-only, pointing to the RTF editor.
//
// User-interface thread only.
#pragma once

#include <QLabel>
#include <QTextEdit>
#include <QToolButton>

#include "console/information/qt/device_page.h"

namespace qv {

struct RtfDocument;

class DeviceNotesPage : public DevicePage {
  Q_OBJECT

 public:
  DeviceNotesPage(TDeviceInfo& window, QWidget* parent);

  void Loaded() override { ShowPage(); }
  void ShowPage() override;

  QTextEdit& Notes() { return *notes_; }
  QLabel& Hint() { return *hint_; }
  // The three tool buttons.
  void PrintNote();
  void OpenNote();
  void BrowseFolder();

  // The editor's document as the RTF subset, and back.
  static RtfDocument DocumentOf(const QTextDocument& text);
  static void Show(QTextEdit& editor, const RtfDocument& document);

 private:
  QTextEdit* notes_ = nullptr;
  QLabel* hint_ = nullptr;
  bool showing_ = false;
};

}  // namespace qv
