// qvdiag console-settings, field-chooser and console-mount: the console's
// settings object, column chooser and database front without a window.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "common/base/rich_text.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/field_chooser.h"
#include "platform/data_folder.h"
#include "tools/qvdiag/command_registry.h"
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
  std::cout << "load=" << static_cast<int>(settings.LoadSettings()) << "\n";
  for (const auto& [name, value] : settings.ValueTexts()) std::cout << name << "=" << value << "\n";
  if (save || create) std::cout << "save=" << static_cast<int>(settings.SaveSettings(create)) << "\n";
  settings.Shutdown(true);
  return 0;
}

void PrintList(const char* name, const qv::FieldChooserControl& list) {
  std::cout << "list=" << name << " count=" << list.Count() << "\n";
  for (const auto& element : list.Elements()) {
    std::cout << "id=" << element->id << " sort=" << element->sort << " width=" << element->width
              << " group=" << element->group << " report=" << (element->report ? 1 : 0) << " name=" << element->name
              << "\n";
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
  qv::ClientSetupData settings(nullptr, HeadlessOptions());
  if (byDefault) {
    std::cout << "automount=" << settings.autoMount << " default=" << settings.defaultDatabase << "\n";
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
  std::cout << "initial=" << settings.IsInitialScan() << " changeDenied=" << settings.IsChangeDenied()
            << " remote=" << settings.IsRemoteMount() << " state=" << settings.MountStateText() << "\n";
  qvdiag::PageLinePrinter page;
  settings.WriteInformationPage(page);
  settings.Shutdown(true);
  return mounted ? 0 : 1;
}

const qvdiag::Registrar kSettings("console-settings", "[--save] [--create]", ConsoleSettings);
const qvdiag::Registrar kChooser("field-chooser", "[--folder DIR]", FieldChooser);
const qvdiag::Registrar kMount("console-mount", "PATH | --default", ConsoleMount);

}  // namespace
