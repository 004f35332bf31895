// The commands the monitor and the response editor share, over an editor's
// rules (console/editors/editor_rules.h) and a mounted database:
//  - <noun>-overview DB [--select ID]: the counts, the templates and, for a
//    selected record, its details;
//  - <noun>-save DB (--new | --edit ID | --copy ID | --template ID)
//    [--set NAME=VALUE]... [--targets ID,dID,...] [--allowed]: walks the
//    wizard's pages as a user would, the --set values typed into each page
//    before its Next, and prints the saved record and its commits;
//  - <noun>-delete DB ID [--allowed]: the delete and its commits.
// Each editor's command file gives its words, how a --set value is typed
// into a page and the names of its pages.
#pragma once

#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/model/engine_data.h"
#include "console/editors/editor_rules.h"
#include "console/editors/model_editor_host.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/editor_support.h"
#include "tools/qvdiag/mounted_model.h"
#include "tools/qvdiag/page_line_printer.h"

namespace qvdiag {

struct EditorCommandWords {
  const char* overview;  // the commands' names
  const char* save;
  const char* remove;
  const char* records;  // the first line's count: "<records>=N"
  const char* noun;     // "monitor", "response"
};

using SetValues = std::vector<std::pair<std::string, std::string>>;

// A mounted database and an editor over it, on its Overview.
template <class Editor>
struct EditorSession {
  qv::EngineData model;
  AnsweringMessages messages;
  std::unique_ptr<qv::ModelEditorHost> host;
  std::unique_ptr<Editor> editor;

  // False (the reason printed) when the database does not mount.
  bool Open(const char* command, const std::string& path, bool allowed) {
    if (!MountForCommand(command, path, model)) return false;
    if (allowed) AllowCommits(model);
    host = std::make_unique<qv::ModelEditorHost>(model, messages);
    editor = std::make_unique<Editor>(*host);
    editor->ShowOverview();
    return true;
  }
};

template <class Editor>
int EditorOverviewCommand(const Args& args, const EditorCommandWords& words) {
  ArgReader reader(args);
  std::string selectText;
  const bool select = reader.TakeOption("--select", selectText);
  const std::string path = reader.Positional("DB");
  reader.Done();
  EditorSession<Editor> session;
  if (!session.Open(words.overview, path, false)) return 1;
  Editor& editor = *session.editor;
  std::cout << words.records << "=" << editor.Counts().monitors << " paused=" << editor.Counts().paused
            << " templates=" << editor.Counts().templates << "\n";
  for (const qv::TemplateItem& item : editor.Templates()) {
    std::cout << "template id=" << item.id << " caption=" << item.caption << "\n";
  }
  if (select) {
    const qv::TreeRowTree::RowId row = editor.RecordRow(ParseInteger(selectText, "--select"));
    if (row == qv::TreeRowTree::kNoRow) {
      std::cerr << "qvdiag " << words.overview << ": no " << words.noun << " " << selectText << "\n";
      return 1;
    }
    editor.SelectRow(row);
    std::cout << "details=" << editor.DetailsCaption() << "\n";
    PageLinePrinter printer;
    editor.WriteDetails(printer);
  }
  return 0;
}

// The commits of a save or delete, numbered or not.
inline void PrintCommits(const qv::EditorRules& editor, bool numbered) {
  int n = 0;
  for (const qv::MonitorCommit& commit : editor.Commits()) {
    std::cout << "commit kind=" << commit.kind;
    if (numbered) std::cout << " n=" << ++n;
    std::cout << " result=" << commit.result << "\n";
  }
}

// typeInto(editor, values) types the values into the page shown;
// pageName(index) names a page; printSaved(model, id) prints the saved
// record's line (false when it is missing).
template <class Editor, class TypeInto, class PageName, class PrintSaved>
int EditorSaveCommand(const Args& args, const EditorCommandWords& words, TypeInto typeInto, PageName pageName,
                      PrintSaved printSaved) {
  ArgReader reader(args);
  std::string editText, copyText, templateText, targetsText;
  const bool fresh = reader.TakeFlag("--new");
  const bool edit = reader.TakeOption("--edit", editText);
  const bool copy = reader.TakeOption("--copy", copyText);
  const bool fromTemplate = reader.TakeOption("--template", templateText);
  const bool targets = reader.TakeOption("--targets", targetsText);
  const bool allowed = reader.TakeFlag("--allowed");
  const SetValues values = TakeSetValues(reader);
  const std::string path = reader.Positional("DB");
  reader.Done();
  if (static_cast<int>(fresh) + static_cast<int>(edit) + static_cast<int>(copy) + static_cast<int>(fromTemplate) != 1) {
    throw UsageError{"give one of --new, --edit, --copy and --template"};
  }
  EditorSession<Editor> session;
  if (!session.Open(words.save, path, allowed)) return 1;
  Editor& editor = *session.editor;
  bool started = false;
  if (fresh) {
    started = editor.StartNew();
  } else if (fromTemplate) {
    started = editor.StartFromTemplate(static_cast<std::int16_t>(ParseInteger(templateText, "--template")));
  } else {
    editor.SelectRow(editor.RecordRow(ParseInteger(edit ? editText : copyText, std::string(words.noun) + " id")));
    started = editor.StartEdit(copy);
  }
  if (!started) {
    std::cerr << "qvdiag " << words.save << ": the wizard did not start ("
              << (session.host->IsChangeDenied() ? std::string("this console may not change the database; --allowed")
                                        : std::string("no such ") + words.noun)
              << ")\n";
    return 1;
  }
  for (int step = 0; step < 10 && !editor.OnOverview(); ++step) {
    typeInto(editor, values);
    if (editor.OnTargetsPage() && targets) {
      ClickTargets(editor.TargetTree(), targetsText,
                   [&](qv::TreeRowTree::RowId row, bool on) { editor.TargetClicked(row, on); });
    }
    const int page = editor.PageIndex();
    const qv::PageCheck check = editor.Next();
    if (!check.passed || (editor.PageIndex() == page && page != 0)) {
      std::cout << "refused page=" << pageName(page) << " text=" << (check.message.empty() ? session.messages.last : check.message)
                << " focus=" << check.focus << "\n";
      return 1;
    }
  }
  if (!printSaved(session.model, editor.SavedId())) return 1;
  PrintCommits(editor, true);
  if (!editor.CommitWarning().empty()) std::cout << "warning=" << editor.CommitWarning() << "\n";
  return 0;
}

template <class Editor>
int EditorDeleteCommand(const Args& args, const EditorCommandWords& words) {
  ArgReader reader(args);
  const std::string path = reader.Positional("DB");
  const long long id = ParseInteger(reader.Positional("ID"), "ID");
  const bool allowed = reader.TakeFlag("--allowed");
  reader.Done();
  EditorSession<Editor> session;
  if (!session.Open(words.remove, path, allowed)) return 1;
  Editor& editor = *session.editor;
  editor.SelectRow(editor.RecordRow(id));
  const std::string result = editor.Delete();
  std::cout << "result=" << result << "\n";
  PrintCommits(editor, false);
  return result == "deleted" || result == "in-use" ? 0 : 1;
}

// The saved record's line.
template <class Object>
void PrintSavedRecord(const Object& saved, std::uint32_t options) {
  std::cout << "saved id=" << saved.Id() << " revision=" << saved.Image().revision
            << " kind=" << static_cast<int>(saved.Kind()) << " options=" << HexText(options, 8)
            << " name=" << saved.GetName() << "\n";
}

}  // namespace qvdiag
