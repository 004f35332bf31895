// qvdiag settings-page: one page of the console's settings window without a
// window. The page object loads from the console's settings and, with
// --db, from the mounted database and its service settings; the controls
// named on the command line are set as a user sets them; --apply runs
// Apply and prints what it wrote.
//
// The name lists ("_Access control", "_Discovery"'s ignore list) take
// --add NAME and --remove NAME as the list's Add and Delete (adds first) and
// print their items (`item=NAME number=N`, after the Apply when applied)
// and `count=`, the access page after its Apply also `access=` (whether the
// stored list lets this console make changes); "_Security" prints its logins (`login=ID caption=`) and,
// with --login ID, that login's details, usage (with what keeps Delete off)
// and usage rows; the online page prints its release notes and news lines.
// --press BUTTON presses a button of the page after the controls are set
// and prints the status text it left and the boxes it showed (`box=`);
// the online page's "Check now" runs its check to the end first.
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/settings/registry_settings_adapter.h"
#include "console/framework/client_setup_data.h"
#include "console/settings/discovery_page.h"
#include "console/settings/name_list_controls.h"
#include "console/settings/name_list_editor.h"
#include "console/settings/security_settings_pages.h"
#include "console/settings/database_information_page.h"
#include "console/settings/settings_channels.h"
#include "console/settings/settings_pages.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/console_front.h"
#include "tools/qvdiag/field_line.h"

namespace {

// The controls of a page's name list.
struct NameListCommand {
  int32_t tag;
  const char* nameBox;
  const char* add;
  const char* list;
  const char* selection;
  const char* remove;
};
constexpr NameListCommand kNameLists[] = {
    {1304, "SearchForPC", "Button7", "AccessBox", "AccessSelection", "DeleteAccess"},
    {309, "IgnoreName", "AddToIgnore", "IgnoreBox", "IgnoreSelection", "DeleteFromIgnore"},
};

const NameListCommand* NameListOf(int32_t tag) {
  for (const NameListCommand& list : kNameLists) {
    if (list.tag == tag) return &list;
  }
  return nullptr;
}

const qv::NameListEditor* EditorOf(const qv::SettingsPage& page) {
  if (const auto* access = dynamic_cast<const qv::AccessControlPage*>(&page)) return &access->List();
  if (const auto* discovery = dynamic_cast<const qv::DiscoveryPage*>(&page)) return &discovery->IgnoreList();
  return nullptr;
}

// --add and --remove as the list's buttons; false with the reason on stderr.
bool EditNameList(qv::SettingsPage& page, qv::SettingsChannels& channels, const std::vector<std::string>& adds,
                  const std::vector<std::string>& removes) {
  const NameListCommand* list = NameListOf(page.Tag());
  if (list == nullptr) {
    if (adds.empty() && removes.empty()) return true;
    std::cerr << "qvdiag settings-page: page " << page.Tag() << " has no name list\n";
    return false;
  }
  for (const std::string& name : adds) {
    page.Set(list->nameBox, name, &channels);
    page.Press(list->add, channels);
    if (!channels.Result().status.empty()) {
      qvdiag::FieldLine().Add("add", name).Add("status", channels.Result().status).Print();
    }
    channels.Reset();
  }
  for (const std::string& name : removes) {
    const int row = qv::FindName(*EditorOf(page), name);
    if (row < 0) {
      std::cerr << "qvdiag settings-page: " << name << " is not in the list\n";
      return false;
    }
    page.Set(list->selection, std::to_string(row), &channels);
    page.Press(list->remove, channels);
  }
  return true;
}

void PrintNameList(const qv::SettingsPage& page) {
  const qv::NameListEditor* editor = EditorOf(page);
  if (editor == nullptr) return;
  for (const qv::NameListItem& item : editor->Items()) {
    qvdiag::FieldLine().Add("item", item.name).Add("number", static_cast<int64_t>(item.number)).Print();
  }
  qvdiag::FieldLine().Add("count", static_cast<int64_t>(editor->Items().size())).Print();
}

// "_Security"'s logins and, with --login, the selected one.
bool PrintLogins(qv::SettingsPage& page, qv::SettingsChannels& channels, const std::string& login) {
  auto* security = dynamic_cast<qv::SecurityLoginsPage*>(&page);
  if (security == nullptr) {
    if (login.empty()) return true;
    std::cerr << "qvdiag settings-page: --login belongs to the security page (1310)\n";
    return false;
  }
  const qv::SettingsControl* items = security->Control("SecItems");
  for (size_t i = 0; i < security->LoginIds().size(); ++i) {
    qvdiag::FieldLine().Add("login", security->LoginIds()[i]).Add("caption", items->choices[i]).Print();
  }
  if (login.empty()) return true;
  const auto id = static_cast<int32_t>(qvdiag::ParseInteger(login, "--login"));
  security->SelectLogin(id, channels);
  if (security->SelectedLogin() != id) {
    std::cerr << "qvdiag settings-page: no login with the id " << id << "\n";
    return false;
  }
  for (const std::string& line : security->Control("SecurityDetails")->choices) {
    qvdiag::FieldLine().Add("detail", line).Print();
  }
  qvdiag::FieldLine usage;
  usage.Add("usage", security->Uses()).Add("delete", security->Control("SecDelete")->enabled ? 1 : 0);
  // What keeps Delete off, as the page says it.
  if (const std::string note = security->Value("SecDeleteNote"); !note.empty()) usage.Add("refused", note);
  usage.Print();
  for (const std::string& row : security->Control("LoginList")->choices) qvdiag::FieldLine().Add("row", row).Print();
  return true;
}

void PrintNews(const qv::SettingsPage& page) {
  if (page.Tag() != qv::OnlinePage::kTag) return;
  std::string notes = page.Value("KXO_RelNotes");
  size_t start = 0;
  while (start < notes.size()) {
    size_t end = notes.find('\n', start);
    if (end == std::string::npos) end = notes.size();
    std::string line = notes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) qvdiag::FieldLine().Add("notes", line).Print();
    start = end + 1;
  }
  for (const std::string& line : page.Control("NewsBox")->choices) qvdiag::FieldLine().Add("news", line).Print();
}

int SettingsPageCommand(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string path;
  const bool mount = reader.TakeOption("--db", path);
  const bool apply = reader.TakeFlag("--apply");
  const std::vector<std::string> adds = reader.TakeAll("--add");
  const std::vector<std::string> removes = reader.TakeAll("--remove");
  std::string login;
  reader.TakeOption("--login", login);
  std::string press;
  reader.TakeOption("--press", press);
  const auto tag = static_cast<int32_t>(qvdiag::ParseInteger(reader.Positional("TAG"), "TAG"));
  std::vector<std::pair<std::string, std::string>> sets;
  while (reader.HasPositional()) {
    const std::string pair = reader.Positional("CONTROL=VALUE");
    const size_t equals = pair.find('=');
    if (equals == std::string::npos) throw qvdiag::UsageError{"expected CONTROL=VALUE, not " + pair};
    sets.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
  }
  reader.Done();

  std::unique_ptr<qv::SettingsPage> page = qv::MakeSettingsPage(tag);
  if (page == nullptr) {
    std::cerr << "qvdiag settings-page: no page with the tag " << tag << "\n";
    return 1;
  }
  qv::InstallRegistrySettings();
  qvdiag::ConsoleFront front;
  if (mount && !front.Mount("settings-page", path)) return 1;
  qv::ClientSetupData& settings = front.Settings();
  settings.LoadSettings();
  qv::SettingsChannels channels(settings, true);
  page->Load(channels);
  for (const auto& [control, value] : sets) {
    if (!page->Set(control, value, &channels)) {
      std::cerr << "qvdiag settings-page: " << control << " does not take " << value << "\n";
      return 1;
    }
  }
  if (!EditNameList(*page, channels, adds, removes)) return 1;
  if (!press.empty()) {
    channels.Reset();
    if (!page->Press(press, channels)) {
      std::cerr << "qvdiag settings-page: the page has no button " << press << "\n";
      return 1;
    }
    if (channels.Result().statusShown) {
      qvdiag::FieldLine().Add("pressed", press).Add("status", channels.Result().status).Print();
    }
    for (const std::string& box : channels.Result().messages) qvdiag::FieldLine().Add("box", box).Print();
    if (const auto* notes = dynamic_cast<const qv::PageNotes*>(page.get())) {
      for (const std::string& box : notes->Messages()) qvdiag::FieldLine().Add("box", box).Print();
    }
  }
  const qv::SettingsPageState state = page->State(settings);
  qvdiag::FieldLine()
      .Add("page", page->Tag())
      .Add("caption", page->DisplayCaption())
      .Add("enabled", state.enabled ? 1 : 0)
      .Add("readOnly", state.readOnlyMark ? 1 : 0)
      .Add("apply", state.applyVisible ? 1 : 0)
      .Print();
  for (const qv::SettingsControl& control : page->Controls()) {
    qvdiag::FieldLine line;
    line.Add("control", control.name).Add("value", control.value).Add("enabled", control.enabled ? 1 : 0);
    if (control.kind == qv::SettingsControlKind::kChoice || control.kind == qv::SettingsControlKind::kList) {
      std::string items;
      for (const std::string& choice : control.choices) items += (items.empty() ? "" : "|") + choice;
      line.Add("items", items);
    }
    line.Print();
  }
  if (const auto* information = dynamic_cast<const qv::DatabaseInformationPage*>(page.get())) {
    for (const qv::InformationRow& row : information->Rows()) {
      qvdiag::FieldLine().Add("row", row.group + "|" + row.caption + "|" + row.value).Print();
    }
    for (const char* list : {"O_GlobalC", "O_GlobalN", "O_GlobalU"}) {
      const qv::SettingsControl* hours = page->Control(list);
      for (size_t hour = 0; hour < hours->choices.size(); ++hour) {
        qvdiag::FieldLine().Add("hour", static_cast<int>(hour)).Add("item", hours->choices[hour]).Add("list", list).Print();
      }
    }
  }
  if (!PrintLogins(*page, channels, login)) return 1;
  PrintNews(*page);
  if (!apply) {
    PrintNameList(*page);
    return 0;
  }

  channels.Reset();
  page->Apply(channels);
  const qv::SettingsApplyResult& result = channels.Result();
  if (!result.refused.empty()) {
    qvdiag::FieldLine().Add("refused", result.refused).Print();
    return 1;
  }
  for (const qv::SettingsCommitOutcome& commit : result.commits) {
    qvdiag::FieldLine("commit").Add("kind", commit.kind).Add("n", commit.count).Add("result", commit.result).Print();
  }
  if (result.registryAsked) {
    qvdiag::FieldLine().Add("registry", result.registry ? std::to_string(*result.registry) : "skipped").Print();
  }
  std::string orders;
  for (const qv::SettingsOrder& order : result.orders) {
    orders += (orders.empty() ? "" : ",") + std::to_string(order.group) + ":" + std::to_string(order.command);
  }
  qvdiag::FieldLine().Add("orders", orders).Print();
  qvdiag::FieldLine().Add("status", result.StatusText()).Print();
  PrintNameList(*page);
  // The access page's line after the Apply: what the stored list and mode
  // let this console do.
  if (const qv::SettingsControl* access = page->Control("MyAccess")) {
    qvdiag::FieldLine().Add("access", access->value).Print();
  }
  return result.Saved() ? 0 : 1;
}

}  // namespace

QVDIAG_COMMAND("settings-page",
               "TAG [--db PATH] [CONTROL=VALUE]... [--add NAME]... [--remove NAME]... [--login ID] [--press BUTTON] "
               "[--apply]",
               SettingsPageCommand);
