// qvdiag settings-page: one page of the console's settings window without a
// window. The page object loads from the console's settings and, with
// --db, from the mounted database and its service settings; the controls
// named on the command line are set as a user sets them; --apply runs
// Apply and prints what it wrote.
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/settings/registry_settings_adapter.h"
#include "console/framework/client_setup_data.h"
#include "console/settings/database_information_page.h"
#include "console/settings/settings_channels.h"
#include "console/settings/settings_pages.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/console_front.h"
#include "tools/qvdiag/field_line.h"

namespace {

int SettingsPageCommand(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string path;
  const bool mount = reader.TakeOption("--db", path);
  const bool apply = reader.TakeFlag("--apply");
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
  if (!apply) return 0;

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
  return result.Saved() ? 0 : 1;
}

}  // namespace

QVDIAG_COMMAND("settings-page", "TAG [--db PATH] [CONTROL=VALUE]... [--apply]", SettingsPageCommand);
