#include "console/information/qt/note_pane.h"

#include <QHBoxLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <filesystem>

#include "common/base/fixed_text.h"
#include "common/base/rtf_document.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/kept_file_opener.h"
#include "console/framework/node_folder_open.h"
#include "console/framework/qt/plain_text_widgets.h"
#include "console/information/device_note.h"
#include "common/records/dynamic_data.h"
#include "console/framework/console_services.h"
#include "console/information/node_form.h"

namespace qv {

NotePane::NotePane(NoteHost host, QWidget* parent) : QWidget(parent), host_(std::move(host)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* tools = new QHBoxLayout();
  const struct {
    const char* name;
    std::string hint;
    void (NotePane::*run)();
  } buttons[] = {{"ToolButton1", "Print the note", &NotePane::PrintNote},
                 {"ToolButton2", "Open the note in the default RTF editor", &NotePane::OpenNote},
                 {"ToolButton3", "Browse the " + host_.folder, &NotePane::BrowseFolder}};
  for (const auto& entry : buttons) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(entry.name));
    button->setText(QString::fromStdString(entry.hint));
    button->setToolTip(QString::fromStdString(entry.hint));
    connect(button, &QToolButton::clicked, this, [this, run = entry.run] { (this->*run)(); });
    tools->addWidget(button);
  }
  tools->addStretch(1);
  layout->addLayout(tools);
  hint_ = PlainLabel(this);
  hint_->setObjectName(QStringLiteral("NotesHint"));
  // A reason names the note's path: it wraps rather than widen the window.
  hint_->setWordWrap(true);
  layout->addWidget(hint_);
  notes_ = new QTextEdit(this);
  notes_->setObjectName(QStringLiteral("Notes"));
  notes_->setAcceptRichText(true);
  layout->addWidget(notes_, 1);
  connect(notes_, &QTextEdit::textChanged, this, [this] {
    if (showing_) return;
    NodeForm& form = host_.form();
    form.note = DocumentOf(*notes_->document());
    form.noteChanged = true;
  });
}

RtfDocument NotePane::DocumentOf(const QTextDocument& text) {
  RtfDocument document;
  for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
    RtfParagraph paragraph;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      const QTextCharFormat format = fragment.charFormat();
      paragraph.runs.push_back(RtfRun{fragment.text().toStdString(), format.fontWeight() >= QFont::Bold,
                                      format.fontItalic(), format.fontUnderline()});
    }
    document.paragraphs.push_back(std::move(paragraph));
  }
  // The editor's empty last block is no line of the note.
  if (!document.paragraphs.empty() && document.paragraphs.back().runs.empty()) document.paragraphs.pop_back();
  return document;
}

void NotePane::Show(QTextEdit& editor, const RtfDocument& document) {
  editor.clear();
  QTextCursor cursor(editor.document());
  for (std::size_t p = 0; p < document.paragraphs.size(); ++p) {
    if (p > 0) cursor.insertBlock();
    for (const RtfRun& run : document.paragraphs[p].runs) {
      QTextCharFormat format;
      format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
      format.setFontItalic(run.italic);
      format.setFontUnderline(run.underline);
      cursor.insertText(QString::fromStdString(run.text), format);
    }
  }
}

void NotePane::ShowPage() {
  const NodeForm& form = host_.form();
  showing_ = true;
  if (!form.notesEnabled) {
    notes_->setPlainText(QString::fromLatin1(kNotesDisabledText));
  } else if (!form.noteChanged) {
    Show(*notes_, form.note);
  }
  showing_ = false;
  const bool denied = host_.denied();
  notes_->setEnabled(form.notesEnabled);
  notes_->setReadOnly(denied || form.noteReadOnly);
  if (!form.noteError.empty()) {
    hint_->setText(QString::fromLatin1(kNoteNotReadText) + QString::fromStdString(form.noteError));
  } else {
    hint_->setText(form.noteReadOnly ? QStringLiteral("This note holds more than this editor shows: use \"Open the note "
                                                      "in the default RTF editor\" to change it.")
                                     : QString());
  }
  for (QToolButton* button : findChildren<QToolButton*>()) button->setEnabled(!denied || button->objectName() != QStringLiteral("ToolButton2"));
}

void NotePane::PrintNote() {
  if (host_.services->printer == nullptr) return;
  PrintJob job;
  job.title = "Quorvantis. " + host_.kind + " '" + Utf16ToUtf8(host_.record().DisplayName(1)) + "'";
  job.lines = host_.form().note.Lines();
  job.allowPrintToFile = true;
  host_.services->printer->Print(job);
}

void NotePane::OpenNote() {
  ClientSetupData& settings = *host_.settings;
  const std::string folder = settings.NodeFolder(&host_.record());
  if (folder.empty()) return;
  const std::string file = (std::filesystem::path(folder) / kNoteFileName).string();
  const NodeForm& form = host_.form();
  // Folders off: the note is no file of the database, and none is made.
  if (!form.notesEnabled) return;
  // The editor may write the note back: it gets the file as it was reached
  // from the per-device root, never through a link, and never by its path.
  const std::string root = settings.DatabaseScriptPathOrDefault();
  auto opened = OpenKeptFileHandle(root, file);
  if (!opened && opened.GetStatus().Code() == StatusCode::kNotFound) {
    const Status saved = SaveNote(root, folder, form.note);
    if (!saved.IsOk()) {
      host_.status("The note was not saved: " + saved.Text());
      return;
    }
    opened = OpenKeptFileHandle(root, file);
  }
  if (!opened) {
    if (host_.services->messages != nullptr) {
      host_.services->messages->Show(KeptFileRefusalText(opened.GetStatus()), "", MessageButtons::kOk,
                                     MessageIcon::kWarning);
    }
    return;
  }
  HandOverToShell(host_.services->shell, std::move(*opened));
}

void NotePane::BrowseFolder() {
  const std::string folder = host_.settings->NodeFolder(&host_.record());
  if (folder.empty() || host_.services->shell == nullptr) return;
  // The file manager gets the folder that was reached from the per-device
  // root without a link, as it was reached.
  auto opened = OpenNodeFolder(host_.settings->DatabaseScriptPathOrDefault(), folder, false);
  if (!opened) {
    if (host_.services->messages != nullptr) {
      host_.services->messages->Show(std::string(kFolderNotOpenedText) + opened.GetStatus().Text(), "",
                                     MessageButtons::kOk, MessageIcon::kWarning);
    }
    return;
  }
  HandOverToShell(host_.services->shell, std::move(*opened));
}

}  // namespace qv
