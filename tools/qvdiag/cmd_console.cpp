// qvdiag console-settings, field-chooser and console-mount: the console's
// settings object, column chooser and database front without a window.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "common/base/rich_text.h"
#include "common/settings/registry_settings_adapter.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/field_chooser.h"
#include "platform/data_folder.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"
#include "tools/qvdiag/page_line_printer.h"

namespace {

qv::ClientSetupOptions HeadlessOptions() {
  qv::ClientSetupOptions options;
  options.servicePolling = false;
  return options;
}

int ConsoleSettings(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const bool save = reader.TakeFlag("--save");
  const bool create = reader.TakeFlag("--create");
  reader.Done();
  qv::ClientSetupData settings(nullptr, HeadlessOptions());
  // The constructor loaded once; load again for the answer.
  qvdiag::FieldLine().Add("load", static_cast<int>(settings.LoadSettings())).Print();
  for (const auto& [name, value] : settings.ValueTexts()) qvdiag::FieldLine().Add(name, value).Print();
  if (save || create) qvdiag::FieldLine().Add("save", static_cast<int>(settings.SaveSettings(create))).Print();
  settings.Shutdown(true);
  return 0;
}

void PrintList(const char* name, const qv::FieldChooserControl& list) {
  qvdiag::FieldLine().Add("list", name).Add("count", list.Count()).Print();
  for (const auto& element : list.Elements()) {
    qvdiag::FieldLine()
        .Add("id", element->id)
        .Add("sort", element->sort)
        .Add("width", element->width)
        .Add("group", element->group)
        .Add("report", (element->report ? 1 : 0))
        .Add("name", element->name)
        .Print();
  }
}

int FieldChooser(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string folder;
  const bool given = reader.TakeOption("--folder", folder);
  reader.Done();
  qv::FieldChooserMainControl chooser;
  if (given) {
    chooser.LoadFromFiles(folder, folder);
  } else {
    chooser.LoadFromFiles(qv::ProgramFolder(), qv::DataFolder());
  }
  chooser.devices.SortByPosition();
  chooser.users.SortByPosition();
  PrintList("Devices", chooser.devices);
  PrintList("Users", chooser.users);
  return 0;
}

// PATH, or with --default what the console mounts by itself at its start:
// the stored default database, when automatic mount is on.
int ConsoleMount(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const bool byDefault = reader.TakeFlag("--default");
  const std::string path = byDefault ? std::string() : reader.Positional("PATH");
  reader.Done();
  // The service settings of the database come from the registry, as in the
  // console: without them the mount is read-only and says so.
  qv::InstallRegistrySettings();
  qv::ClientSetupData settings(nullptr, HeadlessOptions());
  if (byDefault) {
    qvdiag::FieldLine().Add("automount", settings.autoMount).Add("default", settings.defaultDatabase).Print();
    if (!settings.autoMount || settings.defaultDatabase.empty()) {
      settings.Shutdown(true);
      return 1;
    }
  }
  settings.MountDatabase(byDefault ? settings.defaultDatabase : path);
  // The mount thread works alone; collect its result for at most 30 s.
  for (int i = 0; i < 3000; ++i) {
    settings.Poll(false);
    if (!settings.Mount().IsMountPending()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const bool mounted = settings.IsMounted();
  qvdiag::FieldLine()
      .Add("initial", settings.IsInitialScan())
      .Add("changeDenied", settings.IsChangeDenied())
      .Add("remote", settings.IsRemoteMount())
      .Add("state", settings.MountStateText())
      .Print();
  qvdiag::PageLinePrinter page;
  settings.WriteInformationPage(page);
  settings.Shutdown(true);
  return mounted ? 0 : 1;
}

const qvdiag::Registrar kSettings("console-settings", "[--save] [--create]", ConsoleSettings);
const qvdiag::Registrar kChooser("field-chooser", "[--folder DIR]", FieldChooser);
const qvdiag::Registrar kMount("console-mount", "PATH | --default", ConsoleMount);

}  // namespace
