// qvdiag devlist-folder, devlist-save and devlist-device: the device list
// editor's folder scan, overview and save, and its device dialog's "Ok",
// without a window (console/device_lists), over a folder of list files and,
// with --db, the devices of a mounted database.
//
//   devlist-folder FOLDER [--db DB]: "lists= legacy=", "log=" per file,
//     "note=" per entry a list's file holds and the list cannot keep, then
//     a "list" line per list (with --db an "entry" line per device).
//   devlist-device FOLDER FILE (--add NAME | --edit NAME) [--description D]
//     [--type T] [--delayed 0|1]: "saved=FILE", or "refused=TEXT field=F"
//     with exit 1 for what the dialog refuses (the list's file cannot keep
//     it as typed, no type, ...), exit 1 "error=" when the save failed.
#include <iostream>
#include <memory>
#include <string>

#include "console/device_lists/device_list_editor.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/console_front.h"
#include "tools/qvdiag/field_line.h"

namespace {

using qvdiag::ConsoleFront;

int DeviceListFolder(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string db;
  const bool withDb = reader.TakeOption("--db", db);
  const std::string folder = reader.Positional("FOLDER");
  reader.Done();

  std::unique_ptr<ConsoleFront> front;
  if (withDb) {
    front = std::make_unique<ConsoleFront>();
    if (!front->Mount("devlist-folder", db)) return 1;
  }
  qv::DeviceListEditor editor(front ? &front->Model() : nullptr);
  editor.LoadLists(folder, true, true, true);
  qvdiag::FieldLine counts;
  counts.Add("lists", static_cast<long long>(editor.Lists().size()))
      .Add("legacy", static_cast<long long>(editor.LegacyCount()));
  counts.Print();
  for (const std::string& line : editor.LoadLog()) qvdiag::FieldLine().Add("log", line).Print();
  for (const std::string& note : editor.LoadNotes()) qvdiag::FieldLine().Add("note", note).Print();
  for (const auto& list : editor.Lists()) {
    const char* kind = list->IsComputerList() ? "computer" : list->IsNetworkList() ? "network" : "xml";
    qvdiag::FieldLine("list").Add("caption", list->BracedListName()).Add("file", list->FileName()).Add("kind", kind).Print();
    if (!front) continue;
    qv::RowTree tree;
    editor.ShowList(tree, list.get());
    for (const auto row : tree.AllRows()) {
      const qv::TreeRowRecord& record = *tree.Row(row);
      const qv::DeviceListEntry* entry = list->FindEntry(record.caption);
      qvdiag::FieldLine("entry")
          .Add("name", record.caption)
          .Add("domain", record.strings ? (*record.strings)[1] : std::string())
          .Add("flags", qvdiag::HexText(record.flags, 4))
          .Add("condition", entry != nullptr ? editor.AddCondition(*entry) : std::string())
          .Print();
    }
  }
  return 0;
}

int DeviceListSave(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  qv::DeviceListEditorValues values;
  std::string typeText;
  if (!reader.TakeOption("--name", values.listFile)) throw qvdiag::UsageError{"--name N is required"};
  if (!reader.TakeOption("--domain", values.domainName)) throw qvdiag::UsageError{"--domain D is required"};
  const bool network = reader.TakeFlag("--network");
  const bool computer = reader.TakeFlag("--computer");
  if (network && computer) throw qvdiag::UsageError{"--network and --computer exclude each other"};
  if (reader.TakeOption("--type", typeText)) values.defaultType = static_cast<int>(qvdiag::ParseInteger(typeText, "--type"));
  const std::string folder = reader.Positional("FOLDER");
  reader.Done();
  values.xml = !network && !computer;
  values.legacyKind = network ? 0 : computer ? 1 : -1;

  qv::DeviceListEditor editor(nullptr);
  editor.LoadLists(folder, true, true, true);
  const std::string error = editor.Save(nullptr, values);
  if (!error.empty()) {
    qvdiag::FieldLine().Add("error", error).Print();
    return 1;
  }
  qvdiag::FieldLine().Add("saved", qv::DeviceListEditor::EditorFileName(values)).Print();
  return 0;
}

int DeviceListDevice(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string added, edited, text;
  const bool add = reader.TakeOption("--add", added);
  const bool edit = reader.TakeOption("--edit", edited);
  if (add == edit) throw qvdiag::UsageError{"one of --add NAME and --edit NAME is required"};
  qv::DeviceListDeviceValues values;
  values.name = add ? added : edited;
  const bool describe = reader.TakeOption("--description", values.description);
  if (reader.TakeOption("--type", text)) values.type = static_cast<int>(qvdiag::ParseInteger(text, "--type"));
  const bool delay = reader.TakeOption("--delayed", text);
  if (delay) {
    if (text != "0" && text != "1") throw qvdiag::UsageError{"--delayed is 0 or 1"};
    values.delayed = text == "1";
  }
  const std::string folder = reader.Positional("FOLDER");
  const std::string file = reader.Positional("FILE");
  reader.Done();

  qv::DeviceListEditor editor(nullptr);
  editor.LoadLists(folder, true, true, true);
  qv::DeviceListControl* list = nullptr;
  for (const auto& loaded : editor.Lists()) {
    if (loaded->FileName() == file) list = loaded.get();
  }
  if (list == nullptr) {
    std::cerr << "devlist-device: no device list " << file << " in " << folder << "\n";
    return 1;
  }
  qv::DeviceListEntry* entry = nullptr;
  if (edit) {
    entry = list->FindEntry(edited);
    if (entry == nullptr) {
      std::cerr << "devlist-device: no device " << edited << " in " << file << "\n";
      return 1;
    }
    // The dialog shows the entry: what is not given stays as it is.
    values.name = entry->Name();
    if (!describe) values.description = entry->Description();
    if (!delay) values.delayed = entry->delayedCreation != 0;
    if (values.type < 0 && entry->preferredType != qv::kNoPreferredDeviceType) values.type = entry->preferredType;
  }
  std::string field;
  if (const std::string refused = qv::DeviceListEditor::CheckDevice(*list, entry, values, &field); !refused.empty()) {
    qvdiag::FieldLine().Add("refused", refused).Add("field", field).Print();
    return 1;
  }
  if (const std::string failed = editor.SaveDevice(*list, entry, values); !failed.empty()) {
    qvdiag::FieldLine().Add("error", failed).Print();
    return 1;
  }
  qvdiag::FieldLine().Add("saved", list->FileName()).Print();
  return 0;
}

}  // namespace

QVDIAG_COMMAND("devlist-folder", "FOLDER [--db DB]", DeviceListFolder);
QVDIAG_COMMAND("devlist-device",
               "FOLDER FILE (--add NAME | --edit NAME) [--description D] [--type T] [--delayed 0|1]",
               DeviceListDevice);
QVDIAG_COMMAND("devlist-save", "FOLDER --name N --domain D [--network|--computer] [--type T]", DeviceListSave);
