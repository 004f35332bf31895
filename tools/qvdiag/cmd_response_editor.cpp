// qvdiag response-overview, response-save and response-delete: the response
// editor's rules over a mounted database, through the commands the monitor
// editor's share (editor_commands.h). A save walks the wizard's pages, the
// --set values typed into each page before its Next ("Addresses" adds each
// address of a comma list through the Email page's Add); its commits go to
// the database's commit file.
#include <sstream>
#include <string>

#include "common/model/engine_data.h"
#include "common/records/response_object.h"
#include "console/editors/response_editor.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/editor_commands.h"

namespace {

const qvdiag::EditorCommandWords kWords{"response-overview", "response-save", "response-delete", "responses",
                                        "response"};

const char* PageName(int page) {
  switch (static_cast<qv::ResponsePage>(page)) {
    case qv::ResponsePage::kName: return "Name";
    case qv::ResponsePage::kTrigger: return "Trigger";
    case qv::ResponsePage::kEmail: return "Email";
    case qv::ResponsePage::kProcess: return "Process";
    case qv::ResponsePage::kTargets: return "Targets";
    default: return "Overview";
  }
}

void TypeInto(qv::ResponseEditor& editor, const qvdiag::SetValues& values) {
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

bool PrintSaved(qv::EngineData& model, std::int16_t id) {
  const qv::ResponseObject* saved = model.FindResponse(id, true);
  if (saved == nullptr) return false;
  qvdiag::PrintSavedRecord(*saved, saved->Image().options);
  return true;
}

int ResponseOverviewCommand(const qvdiag::Args& args) {
  return qvdiag::EditorOverviewCommand<qv::ResponseEditor>(args, kWords);
}

int ResponseSaveCommand(const qvdiag::Args& args) {
  return qvdiag::EditorSaveCommand<qv::ResponseEditor>(args, kWords, TypeInto, PageName, PrintSaved);
}

int ResponseDeleteCommand(const qvdiag::Args& args) {
  return qvdiag::EditorDeleteCommand<qv::ResponseEditor>(args, kWords);
}

}  // namespace

QVDIAG_COMMAND("response-overview", "DB [--select ID]", ResponseOverviewCommand);
QVDIAG_COMMAND("response-save",
               "DB (--new | --edit ID | --copy ID | --template ID) [--set NAME=VALUE]... [--targets ID,dID,...] [--allowed]",
               ResponseSaveCommand);
QVDIAG_COMMAND("response-delete", "DB ID [--allowed]", ResponseDeleteCommand);
