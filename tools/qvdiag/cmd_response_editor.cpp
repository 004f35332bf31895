// qvdiag response-overview, response-save and response-delete: the response
// editor's rules over a mounted database, as the monitor editor's commands
// drive theirs. A save walks the wizard's pages, the --set values typed into
// each page before its Next ("Addresses" adds each address of a comma list
// through the Email page's Add); its commits go to the database's commit
// file.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/response_object.h"
#include "console/editors/model_editor_host.h"
#include "console/editors/response_editor.h"
#include "console/lists/v_list_view_handler.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/editor_support.h"
#include "tools/qvdiag/mounted_model.h"
#include "tools/qvdiag/page_line_printer.h"

namespace {

qv::TreeRowTree::RowId ResponseRow(qv::ResponseEditor& editor, long long id) {
  for (const qv::TreeRowTree::RowId row : editor.ResponseTree().AllRows()) {
    if (editor.ResponseTree().Level(row) == 2 && editor.ResponseTree().Row(row)->id == id) return row;
  }
  return qv::TreeRowTree::kNoRow;
}

const char* PageName(qv::ResponsePage page) {
  switch (page) {
    case qv::ResponsePage::kName: return "Name";
    case qv::ResponsePage::kTrigger: return "Trigger";
    case qv::ResponsePage::kEmail: return "Email";
    case qv::ResponsePage::kProcess: return "Process";
    case qv::ResponsePage::kTargets: return "Targets";
    default: return "Overview";
  }
}

int ResponseOverviewCommand(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string selectText;
  const bool select = reader.TakeOption("--select", selectText);
  const std::string path = reader.Positional("DB");
  reader.Done();
  qv::EngineData model;
  if (!qvdiag::MountForCommand("response-overview", path, model)) return 1;
  qvdiag::AnsweringMessages messages;
  qv::ModelEditorHost host(model, messages);
  qv::ResponseEditor editor(host);
  editor.ShowOverview();
  std::cout << "responses=" << editor.Counts().monitors << " paused=" << editor.Counts().paused
            << " templates=" << editor.Counts().templates << "\n";
  for (const qv::TemplateItem& item : editor.Templates()) {
    std::cout << "template id=" << item.id << " caption=" << item.caption << "\n";
  }
  if (select) {
    const qv::TreeRowTree::RowId row = ResponseRow(editor, qvdiag::ParseInteger(selectText, "--select"));
    if (row == qv::TreeRowTree::kNoRow) {
      std::cerr << "qvdiag response-overview: no response " << selectText << "\n";
      return 1;
    }
    editor.SelectRow(row);
    std::cout << "details=" << editor.DetailsCaption() << "\n";
    qvdiag::PageLinePrinter printer;
    editor.WriteDetails(printer);
  }
  return 0;
}

void TypeInto(qv::ResponseEditor& editor, const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [name, value] : values) {
    if (name != "Addresses") {
      editor.State().Set(name, value);
      continue;
    }
    if (editor.Page() != qv::ResponsePage::kEmail) continue;
    std::stringstream stream(value);
    std::string address;
    while (std::getline(stream, address, ',')) {
      editor.State().Set("MailAddress", address);
      editor.AddAddress();
    }
  }
}

int ResponseSaveCommand(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string editText, copyText, templateText, targetsText;
  const bool fresh = reader.TakeFlag("--new");
  const bool edit = reader.TakeOption("--edit", editText);
  const bool copy = reader.TakeOption("--copy", copyText);
  const bool fromTemplate = reader.TakeOption("--template", templateText);
  const bool targets = reader.TakeOption("--targets", targetsText);
  const bool allowed = reader.TakeFlag("--allowed");
  const std::vector<std::pair<std::string, std::string>> values = qvdiag::TakeSetValues(reader);
  const std::string path = reader.Positional("DB");
  reader.Done();
  if (static_cast<int>(fresh) + static_cast<int>(edit) + static_cast<int>(copy) + static_cast<int>(fromTemplate) != 1) {
    throw qvdiag::UsageError{"give one of --new, --edit, --copy and --template"};
  }
  qv::EngineData model;
  if (!qvdiag::MountForCommand("response-save", path, model)) return 1;
  if (allowed) qvdiag::AllowCommits(model);
  qvdiag::AnsweringMessages messages;
  qv::ModelEditorHost host(model, messages);
  qv::ResponseEditor editor(host);
  editor.ShowOverview();
  bool started = false;
  if (fresh) {
    started = editor.StartNew();
  } else if (fromTemplate) {
    started = editor.StartFromTemplate(static_cast<std::int16_t>(qvdiag::ParseInteger(templateText, "--template")));
  } else {
    editor.SelectRow(ResponseRow(editor, qvdiag::ParseInteger(edit ? editText : copyText, "response id")));
    started = editor.StartEdit(copy);
  }
  if (!started) {
    std::cerr << "qvdiag response-save: the wizard did not start ("
              << (host.IsChangeDenied() ? "this console may not change the database; --allowed" : "no such response")
              << ")\n";
    return 1;
  }
  for (int step = 0; step < 10 && editor.Page() != qv::ResponsePage::kOverview; ++step) {
    TypeInto(editor, values);
    if (editor.Page() == qv::ResponsePage::kTargets && targets) {
      qvdiag::ClickTargets(editor.TargetTree(), targetsText,
                           [&](qv::TreeRowTree::RowId row, bool on) { editor.TargetClicked(row, on); });
    }
    const qv::ResponsePage page = editor.Page();
    const qv::PageCheck check = editor.Next();
    if (!check.passed || (editor.Page() == page && page != qv::ResponsePage::kOverview)) {
      std::cout << "refused page=" << PageName(page) << " text=" << (check.message.empty() ? messages.last : check.message)
                << " focus=" << check.focus << "\n";
      return 1;
    }
  }
  const qv::ResponseObject* saved = model.FindResponse(editor.SavedId(), true);
  if (saved == nullptr) return 1;
  std::cout << "saved id=" << saved->Id() << " revision=" << saved->Image().revision
            << " kind=" << static_cast<int>(saved->Kind()) << " options=" << qvdiag::HexText(saved->Image().options, 8)
            << " name=" << saved->GetName() << "\n";
  int n = 0;
  for (const qv::MonitorCommit& commit : editor.Commits()) {
    std::cout << "commit kind=" << commit.kind << " n=" << ++n << " result=" << commit.result << "\n";
  }
  if (!editor.CommitWarning().empty()) std::cout << "warning=" << editor.CommitWarning() << "\n";
  return 0;
}

int ResponseDeleteCommand(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const std::string path = reader.Positional("DB");
  const long long id = qvdiag::ParseInteger(reader.Positional("ID"), "ID");
  const bool allowed = reader.TakeFlag("--allowed");
  reader.Done();
  qv::EngineData model;
  if (!qvdiag::MountForCommand("response-delete", path, model)) return 1;
  if (allowed) qvdiag::AllowCommits(model);
  qvdiag::AnsweringMessages messages;
  qv::ModelEditorHost host(model, messages);
  qv::ResponseEditor editor(host);
  editor.ShowOverview();
  editor.SelectRow(ResponseRow(editor, id));
  const std::string result = editor.Delete();
  std::cout << "result=" << result << "\n";
  for (const qv::MonitorCommit& commit : editor.Commits()) {
    std::cout << "commit kind=" << commit.kind << " result=" << commit.result << "\n";
  }
  return result == "deleted" || result == "in-use" ? 0 : 1;
}

}  // namespace

QVDIAG_COMMAND("response-overview", "DB [--select ID]", ResponseOverviewCommand);
QVDIAG_COMMAND("response-save",
               "DB (--new | --edit ID | --copy ID | --template ID) [--set NAME=VALUE]... [--targets ID,dID,...] [--allowed]",
               ResponseSaveCommand);
QVDIAG_COMMAND("response-delete", "DB ID [--allowed]", ResponseDeleteCommand);
