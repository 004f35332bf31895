// NotePane: the _Notes page of the device and the user information
// windows: the note of the record's per-device folder in a rich-text
// editor (Notes), with "Print the note", "Open the note in the default RTF
// editor" and "Browse the per-device folder" ("per-user folder" in the user
// window). The editor mirrors the
// window's form (node_form.h): the note's paragraphs and their bold, italic
// and underline; an edit marks the note changed, and Apply saves it
// (device_note.h). A note that holds more than the editor shows is
// read-only, pointing to the RTF editor. With per-device folders off the
// editor is disabled and shows why; nothing is saved or opened then.
//
// The window hands in a NoteHost: its form, record, whether changes are
// denied, its services and the print title's head.
//
// User-interface thread only.
#pragma once

#include <QLabel>
#include <QTextEdit>
#include <QToolButton>
#include <functional>
#include <string>

namespace qv {

class ClientSetupData;
class DynamicData;
struct ConsoleServices;
struct NodeForm;
struct RtfDocument;

// The box of a per-device folder not handed to the file manager, before why.
inline constexpr const char* kFolderNotOpenedText = "The folder was not opened:\n\n";

struct NoteHost {
  std::function<NodeForm&()> form;
  std::function<const DynamicData&()> record;
  std::function<bool()> denied;
  std::function<void(const std::string&)> status;  // status panel 2
  ConsoleServices* services = nullptr;
  ClientSetupData* settings = nullptr;
  // "Device Information" or "User Information": the print job is titled
  // "Quorvantis. <kind> '<display name>'".
  std::string kind;
  // What the third button browses: "Browse the " + folder.
  std::string folder = "per-device folder";
};

class NotePane : public QWidget {
  Q_OBJECT

 public:
  NotePane(NoteHost host, QWidget* parent);

  void ShowPage();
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
  NoteHost host_;
  QTextEdit* notes_ = nullptr;
  QLabel* hint_ = nullptr;
  bool showing_ = false;
};

}  // namespace qv
