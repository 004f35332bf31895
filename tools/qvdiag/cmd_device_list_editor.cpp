// qvdiag devlist-folder and devlist-save: the device list editor's folder
// scan, overview and save without a window (console/device_lists), over a
// folder of list files and, with --db, the devices of a mounted database.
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

}  // namespace

QVDIAG_COMMAND("devlist-folder", "FOLDER [--db DB]", DeviceListFolder);
QVDIAG_COMMAND("devlist-save", "FOLDER --name N --domain D [--network|--computer] [--type T]", DeviceListSave);
