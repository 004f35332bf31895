#include "console/tools/port_name_editor.h"

#include <algorithm>
#include <functional>

#include "common/model/engine_data.h"
#include "common/records/port_name_table.h"
#include "console/tools/change_refusals.h"

namespace qv {

namespace {

constexpr int kTcpPortTable = 0;

}  // namespace

TreeRowTree::RowId PortNameList::Fill(const EngineData& model, RowTree& tree, const std::string& remembered,
                                      int* count) {
  entries_.clear();
  if (const PortMappings* table = model.PortTable(kTcpPortTable)) table->CollectEntries(entries_);
  TreeRowTree::RowId select = TreeRowTree::kNoRow;
  // A row is its port across reloads (the rows' id).
  tree.SetKeyFunction([](const TreeRowRecord& row) { return std::to_string(row.id); });
  tree.HoldUpdates(true);
  if (tree.Size() > 0) tree.Clear();
  tree.Reserve(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // The row's id is its port: the list sorts "Port" by it; rows with data
    // sort by their keys.
    TreeRowRecord record;
    record.id = static_cast<int32_t>(entries_[i].key & 0xFFFF);
    record.record = &entries_[i];
    record.caption = std::to_string(entries_[i].key & 0xFFFF);
    record.secondText = PortNameCell(entries_[i].name);
    const bool chosen = record.caption == remembered;
    const TreeRowTree::RowId row = tree.AppendRow(TreeRowTree::kNoRow, record);
    if (chosen) select = row;
  }
  tree.HoldUpdates(false);
  if (count != nullptr) *count = static_cast<int>(entries_.size());
  return select == TreeRowTree::kNoRow ? select : tree.Resolved(select);
}

const PortMappingEntry* PortNameList::EntryOfRow(const TreeRowRecord* row) const {
  if (row == nullptr || entries_.empty()) return nullptr;
  // A row of this fill points into the entries; any other row is not ours.
  const auto* entry = static_cast<const PortMappingEntry*>(row->record);
  const std::less<const PortMappingEntry*> before;
  if (before(entry, entries_.data()) || !before(entry, entries_.data() + entries_.size())) return nullptr;
  return entry;
}

std::string PortNameList::CountText(int count) { return std::to_string(count) + " ports"; }

std::string PortNameCell(std::string_view name) {
  const std::size_t end = name.find_first_of("\r\n");
  if (end == std::string_view::npos) return std::string(name);
  return std::string(name.substr(0, end)) + "...";
}

std::string CutUtf8(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return std::string(text);
  std::size_t end = bytes;
  // Step back over continuation bytes to the start of the cut character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

PortDialogVerdict CheckPortSave(const PortMappingEntry& entry, const PortDialogInput& input,
                                const std::vector<std::uint32_t>& listed) {
  if (input.port != (entry.key & 0xFFFF) && std::find(listed.begin(), listed.end(), input.port) != listed.end()) {
    return PortDialogVerdict::kDuplicate;
  }
  if (input.port < kLowestPort || input.port > kHighestPort) return PortDialogVerdict::kPortOutOfRange;
  if (input.name.empty()) return PortDialogVerdict::kNoName;
  return PortDialogVerdict::kOk;
}

std::string PortDialogText(PortDialogVerdict verdict) {
  switch (verdict) {
    case PortDialogVerdict::kDuplicate:
      return "The port number is already defined. Please select another port number";
    case PortDialogVerdict::kNoName:
      return "Please set a name for the port";
    case PortDialogVerdict::kPortOutOfRange:
      return "The port number must be between 1 and 65534";
    case PortDialogVerdict::kOk:
      break;
  }
  return {};
}

std::string PortDialogWord(PortDialogVerdict verdict) {
  switch (verdict) {
    case PortDialogVerdict::kDuplicate:
      return "duplicate";
    case PortDialogVerdict::kNoName:
      return "no-name";
    case PortDialogVerdict::kPortOutOfRange:
      return "port-range";
    case PortDialogVerdict::kOk:
      break;
  }
  return "ok";
}

PortMappingEntry SavedPortEntry(const PortMappingEntry& entry, const PortDialogInput& input) {
  PortMappingEntry saved;
  saved.key = input.port;
  saved.name = CutUtf8(input.name, kPortNameBytes);
  saved.locked = input.locked;
  saved.definedOnline = entry.definedOnline && !(input.locked && saved.name != entry.name);
  return saved;
}

PortChange SavePortEntry(EngineData& model, const PortMappingEntry& entry) {
  PortChange change;
  PortMappings& table = model.EnsurePortTable(kTcpPortTable);
  change.add = table.Add(entry, false);
  switch (change.add) {
    case -1:
      change.refusal = "The port name is longer than 32 bytes";
      return change;
    case -2:
      change.refusal = "The port number is above 65534";
      return change;
    case -3:
      change.refusal = "The port number 0 is not allowed";
      return change;
    default:
      break;
  }
  if (change.add <= 0) return change;
  change.committed = true;
  change.commit = model.CommitPortMapping(entry, kTcpPortTable);
  change.refusal = CommitRefusalText(change.commit);
  CopyPortMappings(&table);
  return change;
}

std::string DeletePortQuestion(const PortMappingEntry& entry) {
  return std::to_string(entry.key & 0xFFFF) + " (" + entry.name + ")\r\n\r\nDo you really want to delete this port?";
}

}  // namespace qv
