// DeviceListEditor: the device list editor (TDeviceListUI) without its
// widgets: the lists of the database's folder with their load log, the
// content tree, the overview of one list, the editor's file name and the
// save with its checks, and the removal of a list's file.
//
// The folder is read through FindDeviceListFiles (the engine's matcher,
// ASCII case ignored; at most 256 entries examined, none of 4 GiB). The
// overview looks the entries' names up in one name map per fill, built from
// the model's live devices (first device of a name wins, as
// EngineData::FindNodeByName finds it), instead of one chain walk per
// entry.
//
// A list name becomes part of a file name: a name with "/", "\", "..",
// a control character or a leading "." is refused like an empty one.
//
// Not thread-safe; the user-interface thread owns it; the model outlives it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/records/device_list.h"
#include "console/framework/row_tree.h"
#include "platform/file_system.h"

namespace qv {

class EngineData;

// What the editor page shows and saves.
struct DeviceListEditorValues {
  std::string listFile;     // List_File, at most 16 bytes
  std::string domainName;   // DomainName, 4 to 62 bytes
  std::string description;  // ListDescription, at most 62 bytes
  int defaultType = -1;     // ListDefaultType; -1 none
  bool transfer = true;     // AllowDomainTransfer
  bool xml = true;          // ListTypeXML
  int legacyKind = -1;      // TypeRadioGroup: 0 network, 1 computer, -1 none

  bool operator==(const DeviceListEditorValues&) const = default;
};

// What the insertion dialog ("Device List | Device editor") holds.
struct DeviceListDeviceValues {
  std::string name;         // List_Device, trimmed
  std::string description;  // List_Description
  int type = -1;            // ListDefaultType; -1 none
  bool delayed = true;      // CreateOnOnline
};

// The three labels of the overview.
struct DeviceListOverview {
  std::string domain, name, information;
};

class DeviceListEditor {
 public:
  // Bytes of UTF-8: the list name (the start of its file name), the
  // domain name and the description the list file keeps.
  static constexpr int kMaxListName = 16;
  static constexpr int kMaxDomainName = static_cast<int>(kDeviceListTextLimit) - 1;
  static constexpr int kMinDomainName = 4;
  static constexpr int kMaxDescription = static_cast<int>(kDeviceListTextLimit) - 1;
  // A device's name and description as the list file keeps them.
  static constexpr int kMaxDeviceName = static_cast<int>(kDeviceListEntryNameLimit) - 1;
  static constexpr int kMaxDeviceDescription = static_cast<int>(kDeviceListEntryDescriptionLimit) - 1;

  explicit DeviceListEditor(EngineData* model, std::shared_ptr<FileSystem> fileSystem = nullptr);

  // Reads the folder's lists (the kinds asked); answers how many loaded.
  int LoadLists(const std::string& folder, bool xml, bool network, bool computer);
  const std::vector<std::unique_ptr<DeviceListControl>>& Lists() const { return lists_; }
  const std::vector<std::string>& LoadLog() const { return log_; }
  // Why the last LoadLists left lists out that are no regular files (a link
  // or a pipe at a list's name): one text a list, for the window's box.
  const std::vector<std::string>& Refusals() const { return refusals_; }
  // What the loaded lists' files hold that the lists could not take
  // (DeviceListControl::LoadNotes), in the order of the lists: one text an
  // entry, for the window's box.
  std::vector<std::string> LoadNotes() const;
  const std::string& Folder() const { return folder_; }
  int LegacyCount() const;
  // The list if it is still loaded, else null.
  DeviceListControl* Loaded(const DeviceListControl* list) const;

  // "Lists" and "Legacy" with a row per list (node data: the list's index).
  void FillContentList(RowTree& tree) const;
  // The entries of a list (node data: the device's object id when the
  // model has the name, else the entry's index); the labels.
  DeviceListOverview ShowList(RowTree& tree, DeviceListControl* list) const;

  // The "Device information" note of an entry (LabelAddCondition).
  std::string AddCondition(const DeviceListEntry& entry) const;

  // The editor's file name and the braced domain name it presents.
  static std::string EditorFileName(const DeviceListEditorValues& values);
  static std::string DomainPresented(const std::string& domainName);
  // The first refusal of a save ("" when none) and the field it names
  // ("List_File", "DomainName", "ListDefaultType").
  std::string CheckSave(const DeviceListEditorValues& values, bool newList, std::string* field = nullptr) const;
  // Why the list's file cannot keep a device of this name or description
  // ("" when it can): the name would be left out of the file, the
  // description not taken. An empty name is the dialog's own refusal.
  static std::string DeviceNameRefusal(const std::string& name);
  static std::string DeviceDescriptionRefusal(const std::string& description);
  // The insertion dialog's "Ok" for a device of `list`, `editing` one of its
  // entries (null: a new one): the first refusal ("" when none) and the
  // field it names ("List_Device", "List_Description", "ListDefaultType").
  // An empty name; a name or description the list's file cannot keep, by
  // its length or, as DeviceListEntryRefusal says for the list's form, by
  // what it holds (a legacy text list reads a name with "=" or a leading
  // "#", "%" or "?", a description with "=" or a line break, otherwise than
  // typed; an XML list keeps them); a missing type, unless an entry of a
  // legacy list is edited. An edited entry's name is not the user's and is
  // not checked.
  static std::string CheckDevice(const DeviceListControl& list, const DeviceListEntry* editing,
                                 const DeviceListDeviceValues& values, std::string* field = nullptr);
  // Applies the dialog's values (an edited entry takes only the description
  // that differs from its own, so a description the file holds and the list
  // could not take stays) and saves the list; "" when saved, else the
  // message ("Failed to modify the device list (<path>: <reason>)"). A
  // refused device changes nothing.
  std::string SaveDevice(DeviceListControl& list, DeviceListEntry* editing, const DeviceListDeviceValues& values);
  // Saves `editing` (null: a new list); "" when saved, else the message.
  std::string Save(DeviceListControl* editing, const DeviceListEditorValues& values);
  // Removes the list's file and reloads the folder; false when the file
  // could not be removed.
  bool DeleteList(const DeviceListControl* list);

 private:
  EngineData* model_;
  std::shared_ptr<FileSystem> fileSystem_;
  std::string folder_;
  bool kinds_[3] = {true, true, true};
  std::vector<std::unique_ptr<DeviceListControl>> lists_;
  std::vector<std::string> log_;
  std::vector<std::string> refusals_;
};

// Whether a list name may become part of a file name.
bool IsPlainListName(const std::string& name);

}  // namespace qv
