#include "console/device_lists/device_list_editor.h"

#include <algorithm>
#include <unordered_map>

#include "common/base/fixed_text.h"
#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "common/records/device_list_files.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "console/framework/tree_node_helpers.h"

namespace qv {

bool IsPlainListName(const std::string& name) {
  if (name.empty() || name.front() == '.') return false;
  if (name.find("..") != std::string::npos) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || u < 0x20 || u == 0x7F;
  });
}

DeviceListEditor::DeviceListEditor(EngineData* model, std::shared_ptr<FileSystem> fileSystem)
    : model_(model), fileSystem_(fileSystem ? std::move(fileSystem) : PosixFileSystem()) {}

int DeviceListEditor::LoadLists(const std::string& folder, bool xml, bool network, bool computer) {
  folder_ = folder;
  kinds_[0] = xml;
  kinds_[1] = network;
  kinds_[2] = computer;
  lists_.clear();
  log_.clear();
  refusals_.clear();
  for (const std::string& name : FindDeviceListFiles(folder, xml, network, computer)) {
    auto list = std::make_unique<DeviceListControl>(fileSystem_);
    const int loaded = list->Load(folder, name);
    if (list->LastStatus().Code() == StatusCode::kNotRegularFile) refusals_.push_back(list->LastStatus().Text());
    if (loaded < 0 || list->LastStatus().Code() == StatusCode::kNotRegularFile) {
      log_.push_back("-" + name);
      continue;
    }
    log_.push_back("+" + name);
    lists_.push_back(std::move(list));
  }
  std::stable_sort(lists_.begin(), lists_.end(), [](const auto& a, const auto& b) {
    return TextTools::ToLowerAscii(a->BracedListName()) < TextTools::ToLowerAscii(b->BracedListName());
  });
  return static_cast<int>(lists_.size());
}

int DeviceListEditor::LegacyCount() const {
  return static_cast<int>(std::count_if(lists_.begin(), lists_.end(), [](const auto& l) { return l->IsTextFile(); }));
}

DeviceListControl* DeviceListEditor::Loaded(const DeviceListControl* list) const {
  for (const auto& l : lists_) {
    if (l.get() == list) return l.get();
  }
  return nullptr;
}

void DeviceListEditor::FillContentList(RowTree& tree) const {
  tree.HoldUpdates(true);
  tree.Clear();
  if (!lists_.empty()) {
    const auto lists = AddTreeNode(tree, nullptr, TreeRowTree::kNoRow, "Lists", "", 0x1001, 0, nullptr);
    TreeRowTree::RowId legacy = TreeRowTree::kNoRow;
    for (std::size_t i = 0; i < lists_.size(); ++i) {
      const DeviceListControl& l = *lists_[i];
      std::string caption = l.BracedListName();
      uint16_t flags = 0;
      TreeRowTree::RowId parent = lists;
      if (l.IsTextFile()) {
        if (legacy == TreeRowTree::kNoRow) {
          legacy = AddTreeNode(tree, nullptr, TreeRowTree::kNoRow, "Legacy", "", 0x2001, 0, nullptr);
        }
        parent = legacy;
        caption += l.IsComputerList() ? " (Computer)" : " (Device)";
        flags = 0x900;
      }
      const auto row = AddTreeNode(tree, nullptr, parent, caption,
                                   l.Description() + "\n\n" + l.NameFromFileName(), flags, 0, nullptr);
      tree.MutableRow(row)->id = static_cast<int32_t>(i);
    }
  }
  tree.HoldUpdates(false);
  tree.FullExpand(TreeRowTree::kNoRow);
}

DeviceListOverview DeviceListEditor::ShowList(RowTree& tree, DeviceListControl* list) const {
  tree.HoldUpdates(true);
  tree.Clear();
  DeviceListOverview labels;
  list = Loaded(list);
  if (list != nullptr) {
    labels = {list->BracedListName(), list->NameFromFileName(), list->Description()};
    // One name map per fill: the first live device of each name.
    std::unordered_map<std::string, const DynamicData*> devices;
    if (model_ != nullptr) {
      for (const DynamicData* n = model_->FirstDevice(); n != nullptr; n = n->Next()) {
        if (!n->IsDeleted()) devices.emplace(TextTools::ToLowerAscii(n->Name()), n);
      }
    }
    const std::vector<DeviceListEntry*> entries = list->Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      DeviceListEntry& entry = *entries[i];
      if (entry.deleted != 0) continue;
      TreeRowRecord row;
      row.id = static_cast<int32_t>(i);
      row.caption = entry.Name();
      std::string domainText;
      const auto found = devices.find(TextTools::ToLowerAscii(entry.Name()));
      if (found != devices.end()) {
        const DynamicData& device = *found->second;
        entry.databaseId = device.recordId;
        row.id = static_cast<int32_t>(device.recordId);
        const DomainWorkGroup* domain = model_->FindDomain(static_cast<int16_t>(device.basic.domainId));
        if (domain != nullptr) domainText = domain->FullName();
        const bool ignored = (device.flags & 1u) != 0 || device.IsDeleted() || domain == nullptr ||
                             (domain->flags & (kDwgDeleted | kDwgIgnore)) != 0;
        row.flags = ignored ? 0x402 : 0x100;
      }
      row.strings = std::vector<std::string>{entry.Name(), domainText, entry.Description()};
      tree.AppendRow(TreeRowTree::kNoRow, row);
    }
  }
  tree.HoldUpdates(false);
  return labels;
}

std::string DeviceListEditor::AddCondition(const DeviceListEntry& entry) const {
  if (entry.databaseId == 0) {
    return entry.delayedCreation != 0 ? "Note: The device will not be added to the database before it's found"
                                      : "Note: The device is not yet added to the database";
  }
  const DynamicData* device =
      model_ != nullptr ? model_->FindNode(nullptr, entry.databaseId, false) : nullptr;
  if (device == nullptr) return "{The device could not be found in the database}";
  return "Added " + device->firstSeen.DateText("");
}

std::string DeviceListEditor::EditorFileName(const DeviceListEditorValues& values) {
  if (values.xml) return values.listFile + "_QV.xml";
  if (values.legacyKind == 0) return "qv2_net_" + values.listFile + ".txt";
  if (values.legacyKind == 1) return "qv2_pc_" + values.listFile + ".txt";
  return "";
}

std::string DeviceListEditor::DomainPresented(const std::string& domainName) {
  const auto size = static_cast<int>(domainName.size());
  if (size > kMaxDomainName || size < kMinDomainName) return "<Illegal>";
  return "{" + domainName + "}";
}

std::string DeviceListEditor::DeviceNameRefusal(const std::string& name) {
  if (name.size() >= kDeviceListEntryNameMin && name.size() <= static_cast<std::size_t>(kMaxDeviceName)) return {};
  return "A device list keeps device names of " + std::to_string(kDeviceListEntryNameMin) + " to " +
         std::to_string(kMaxDeviceName) + " bytes; this one has " + std::to_string(name.size());
}

std::string DeviceListEditor::DeviceDescriptionRefusal(const std::string& description) {
  if (description.size() <= static_cast<std::size_t>(kMaxDeviceDescription)) return {};
  return "A device list keeps descriptions of up to " + std::to_string(kMaxDeviceDescription) +
         " bytes; this one has " + std::to_string(description.size());
}

std::string DeviceListEditor::CheckDevice(const DeviceListControl& list, const DeviceListEntry* editing,
                                          const DeviceListDeviceValues& values, std::string* field) {
  const auto refuse = [field](const char* name, std::string message) {
    if (field != nullptr) *field = name;
    return message;
  };
  const bool textList = list.IsTextFile();
  const auto formRefusal = [textList](const std::string& name, const std::string& description) {
    const std::string why = DeviceListEntryRefusal(name, description, textList);
    if (why.empty()) return why;
    return "The list's file cannot keep this device as typed: " + why +
           (textList ? " (an XML list keeps it)" : "");
  };
  if (values.name.empty()) return refuse("List_Device", "Please enter a device name");
  // A name the list's file would leave out, or a description it would not
  // take, is refused here rather than lost at the save.
  if (editing == nullptr) {
    if (std::string why = DeviceNameRefusal(values.name); !why.empty()) return refuse("List_Device", why);
    if (std::string why = formRefusal(values.name, ""); !why.empty()) return refuse("List_Device", why);
  }
  if (std::string why = DeviceDescriptionRefusal(values.description); !why.empty()) {
    return refuse("List_Description", why);
  }
  if (std::string why = formRefusal("", values.description); !why.empty()) return refuse("List_Description", why);
  if (!(editing != nullptr && textList) && values.type < 0) {
    return refuse("ListDefaultType", "Please select a preferred device type");
  }
  return {};
}

std::string DeviceListEditor::SaveDevice(DeviceListControl& list, DeviceListEntry* editing,
                                         const DeviceListDeviceValues& values) {
  if (const std::string refused = CheckDevice(list, editing, values); !refused.empty()) return refused;
  const auto type = static_cast<uint8_t>(values.type < 0 ? 0 : values.type);
  if (editing != nullptr) {
    if (values.description != editing->Description()) editing->SetDescription(values.description);
    editing->delayedCreation = values.delayed ? 1 : 0;
    editing->preferredType = type;
  } else {
    list.AddEntry(values.name, values.description, values.delayed, type);
  }
  if (list.Save() < 0) {
    const std::string reason = list.LastStatus().Text();
    return "Failed to modify the device list" + (reason.empty() ? std::string() : " (" + reason + ")");
  }
  return {};
}

std::vector<std::string> DeviceListEditor::LoadNotes() const {
  std::vector<std::string> notes;
  for (const auto& list : lists_) notes.insert(notes.end(), list->LoadNotes().begin(), list->LoadNotes().end());
  return notes;
}

std::string DeviceListEditor::CheckSave(const DeviceListEditorValues& values, bool newList, std::string* field) const {
  const auto refuse = [&](const char* name, const char* message) {
    if (field != nullptr) *field = name;
    return std::string(message);
  };
  if (!IsPlainListName(values.listFile)) return refuse("List_File", "Please specify a List name");
  const auto size = static_cast<int>(values.domainName.size());
  if (size > kMaxDomainName || size < kMinDomainName) {
    return refuse("DomainName", "Please specify a valid Domain name");
  }
  // A list's domain is the braced name (the engine's reader looks it up so).
  const std::string lower = TextTools::ToLowerAscii(values.domainName);
  if (newList && model_ != nullptr &&
      (model_->FindDomainByName(lower) != nullptr || model_->FindDomainByName("{" + lower + "}") != nullptr)) {
    return refuse("DomainName", "The domain name already exists. Please specify another Domain name");
  }
  if (values.defaultType < 0 && values.xml) return refuse("ListDefaultType", "Please specify a default device type");
  return {};
}

std::string DeviceListEditor::Save(DeviceListControl* editing, const DeviceListEditorValues& values) {
  const bool newList = editing == nullptr;
  const std::string refused = CheckSave(values, newList);
  if (!refused.empty()) return refused;
  std::unique_ptr<DeviceListControl> created;
  DeviceListControl* list = editing;
  if (newList) {
    created = std::make_unique<DeviceListControl>(fileSystem_);
    created->SetListName(values.domainName);
    created->SetDirectoryIfEmpty(folder_);
    list = created.get();
  }
  if (values.xml) {
    list->SetFileKind(0);
  } else if (values.legacyKind == 0 || values.legacyKind == 1) {
    list->SetFileKind(values.legacyKind == 0 ? 1 : 2);
  }
  list->MakeFileName(values.listFile);
  list->SetDescription(values.description.substr(0, Utf8PrefixLength(values.description, kMaxDescription)));
  list->SetDefaultDeviceType(static_cast<uint8_t>(values.defaultType < 0 ? 0 : values.defaultType));
  list->SetDomainTransfer(values.transfer);
  if (list->Save() < 0) return "Failed to save the device list";
  if (created) lists_.push_back(std::move(created));
  return {};
}

bool DeviceListEditor::DeleteList(const DeviceListControl* list) {
  const DeviceListControl* loaded = Loaded(list);
  if (loaded == nullptr || loaded->StoredFullPath().empty()) return false;
  const bool removed = fileSystem_->Remove(loaded->StoredFullPath()).IsOk();
  LoadLists(folder_, kinds_[0], kinds_[1], kinds_[2]);
  return removed;
}

}  // namespace qv
