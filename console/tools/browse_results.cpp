#include "console/tools/browse_results.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "common/base/fixed_text.h"
#include "common/base/system_texts.h"
#include "common/base/text_tools.h"
#include "common/connectors/snmp_connector.h"
#include "common/connectors/snmp_entry.h"
#include "common/records/wmi_object_text.h"
#include "console/framework/cell_text_order.h"
#include "console/framework/row_tree.h"

namespace qv {

namespace {

constexpr const char* kComputerColumn = "Computer";

// The browse objects of a job in target order (the chain holds the last
// target first).
std::vector<const WMIBrowseObject*> Objects(const BatchQuery& job) {
  std::vector<const WMIBrowseObject*> objects;
  for (const WMIBrowseObject* o = job.BrowseResults.get(); o != nullptr; o = o->next.get()) objects.push_back(o);
  return {objects.rbegin(), objects.rend()};
}

}  // namespace

void BrowseResults::Start(const std::vector<std::string>& targets, bool wmi) {
  devices_.clear();
  columns_.clear();
  columnIndex_.clear();
  responded_ = failed_ = items_ = 0;
  rows_ = 0;
  firstResponder_ = true;
  for (const std::string& target : targets) {
    Device device;
    device.row.caption = target;
    device.row.icon = kBrowseIconDevice;
    device.key = target;
    devices_.push_back(std::move(device));
  }
  if (wmi) ColumnOf(kComputerColumn);
}

BrowseResults::Device* BrowseResults::Find(const std::string& target) {
  for (Device& device : devices_) {
    if (TextTools::EqualsIgnoringCaseAscii(device.key, target)) return &device;
  }
  return nullptr;
}

BrowseResults::Device* BrowseResults::Take(const WMIBrowseObject& object) {
  Device* device = Find(object.TargetName);
  if (device == nullptr) return nullptr;
  const int32_t state = object.State.load();
  if ((device->marks & kBrowseLoginShown) == 0 && state != 0 && state != -2 && !object.LoginUser.empty()) {
    device->marks |= kBrowseLoginShown;
    device->row.caption += " (Login as '" + object.LoginUser + "')";
  }
  if (state == 0 || state == -2 || (device->marks & kBrowseDone) != 0) return nullptr;
  device->marks |= kBrowseDone;
  device->row.icon = state < 0 ? kBrowseIconFailed : kBrowseIconAnswered;
  return device;
}

bool BrowseResults::ShowSnmp(const BatchQuery& job, TestLines* test) {
  bool changed = false;
  for (const WMIBrowseObject* object : Objects(job)) {
    Device* device = Take(*object);
    if (device == nullptr) continue;
    changed = true;
    const int32_t state = object->State.load();
    if (state < 0) {
      // The reason, so that a refused community or an agent that does not
      // answer tells the user what to look at.
      std::string text = "Nothing found";
      if (!object->FailText.empty()) text += ": " + object->FailText;
      device->row.children.push_back(Row{std::move(text), kBrowseIconStatus, {}, {}});
      ++rows_;
      ++failed_;
      // The Test's line says what went wrong, as the engine's monitor does.
      if (test != nullptr) {
        test->emplace_back(object->FailText.empty() ? std::string("Error: Nothing found")
                                                    : SnmpFailureLine(object->FailText, {}),
                           state);
      }
      continue;
    }
    const int itemsBefore = items_;
    if (object->SnmpResult) AddValueRows(*device, -1, object->SnmpResult.get(), test);
    if (items_ > itemsBefore) {
      ++responded_;
      continue;
    }
    // The agent answered but has no value at or below the OID: the object
    // does not exist there. Said as the engine's monitor says it, not shown
    // as an answer.
    const std::string oid = Utf16ToUtf8(job.QueryText);
    device->row.icon = kBrowseIconFailed;
    device->row.children.push_back(Row{SnmpNoSuchObjectText(oid), kBrowseIconStatus, {}, {}});
    ++rows_;
    ++failed_;
    if (test != nullptr) test->emplace_back(SnmpFailureLine({}, oid), state);
  }
  return changed;
}

void BrowseResults::AddValueRows(Device& device, int32_t parent, const SNMP_Entry* first, TestLines* test) {
  // The walk attaches each entry before its siblings: the list runs newest
  // first, and the rows take it from the end, in the agent's order. The
  // nested calls stack their lists above this one and take them off again.
  const size_t from = siblings_.size();
  for (const SNMP_Entry* entry = first; entry != nullptr; entry = entry->Next()) siblings_.push_back(entry);
  for (size_t at = siblings_.size(); at > from; --at) {
    const SNMP_Entry* entry = siblings_[at - 1];
    int32_t under = parent;
    if (!entry->value.empty()) {
      SnmpRow row;
      row.text = device.snmpTexts.size();
      row.oidSize = static_cast<uint32_t>(entry->identifier.size() + entry->index.size());
      // The name names the identifier without its instance: the instance
      // follows it, as it follows the identifier in the OID column.
      const std::string_view nameIndex = entry->name.empty() ? std::string_view() : std::string_view(entry->index);
      row.nameSize = static_cast<uint32_t>(entry->name.size() + nameIndex.size());
      row.valueSize = static_cast<uint32_t>(entry->value.size());
      row.parent = parent;
      device.snmpTexts.append(entry->identifier).append(entry->index).append(entry->name).append(nameIndex);
      device.snmpTexts.append(entry->value);
      under = static_cast<int32_t>(device.snmpRows.size());
      device.snmpRows.push_back(row);
      ++rows_;
      ++items_;
      // The Test names the object with its instance (".0"), as the engine's
      // monitor lines do.
      if (test != nullptr) {
        const std::string named = entry->name.empty() ? entry->identifier : entry->name;
        test->emplace_back("[" + named + entry->index + "]|" + entry->value, 0);
      }
    }
    // Bounded by the length of an identifier: each level is a longer one.
    if (entry->FirstChild() != nullptr) AddValueRows(device, under, entry->FirstChild(), test);
  }
  siblings_.resize(from);
}

int BrowseResults::ColumnOf(const std::string& name) {
  const auto [at, added] = columnIndex_.try_emplace(name, static_cast<int>(columns_.size()));
  if (added) columns_.push_back(name);
  return at->second;
}

bool BrowseResults::ShowWmi(const BatchQuery& job, TestLines* test, const std::string& query) {
  bool changed = false;
  for (const WMIBrowseObject* object : Objects(job)) {
    Device* device = Take(*object);
    if (device == nullptr) continue;
    changed = true;
    const int32_t state = object->State.load();
    if (state < 0) {
      const std::string text = "Error: " + SystemTools::HResultText(static_cast<uint32_t>(state));
      device->row.children.push_back(Row{text, kBrowseIconStatus, {}, {}});
      ++rows_;
      ++failed_;
      if (test != nullptr) test->emplace_back(text, state);
      continue;
    }
    ++responded_;
    const bool takeLines = test != nullptr && firstResponder_;
    firstResponder_ = false;
    device->row.caption = TextTools::ToLowerAscii(object->TargetName);
    if ((device->marks & kBrowseLoginShown) != 0) device->row.caption += " (Login as '" + object->LoginUser + "')";
    if (object->ResultLines.empty()) device->row.children.push_back(Row{});  // answered without objects
    rows_ += std::max<size_t>(object->ResultLines.size(), 1);
    for (const std::string& objectText : object->ResultLines) {
      ++items_;
      std::vector<std::string> lines;
      SplitWmiObjectText(objectText, lines);
      if (takeLines) {
        std::vector<std::string> formatted;
        FormatWmiObjectLine(query, objectText, formatted);
        for (std::string& line : formatted) test->emplace_back(std::move(line), 0);
      }
      Row row;
      std::vector<bool> filled;
      for (const std::string& line : lines) {
        const std::string name(TextTools::Trim(std::string_view(line).substr(0, line.find('='))));
        const size_t column = static_cast<size_t>(ColumnOf(name));
        if (row.texts.size() <= column) {
          row.texts.resize(column + 1);
          filled.resize(column + 1);
        }
        // The value of the property's first line, read from the line itself
        // (a search of the object's lines per property is quadratic).
        if (filled[column]) continue;
        filled[column] = true;
        row.texts[column] = TextTools::CollapseBackslashes(WmiLineValue(line));
      }
      device->row.children.push_back(std::move(row));
    }
  }
  return changed;
}

std::string BrowseResults::SummaryText() const {
  std::string text = "Query done. ";
  if (responded_ > 0) {
    text += std::to_string(responded_) + " computer(s) responded with " + std::to_string(items_) + " item(s). ";
  }
  if (failed_ > 0) text += std::to_string(failed_) + " computer(s) failed to return data";
  return text;
}

std::vector<std::string> BrowseResults::MissingColumns(const std::string& query) const {
  std::vector<std::string> missing;
  if (items_ == 0) return missing;
  // The select list: between "SELECT" and the first "FROM" standing as a word.
  const std::string lower = TextTools::ToLowerAscii(query);
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t start = 0;
  while (start < lower.size() && space(lower[start])) ++start;
  if (lower.compare(start, 6, "select") != 0 || start + 6 >= lower.size() || !space(lower[start + 6])) return missing;
  start += 6;
  size_t end = std::string::npos;
  for (size_t at = lower.find("from", start); at != std::string::npos; at = lower.find("from", at + 4)) {
    if (space(lower[at - 1]) && (at + 4 >= lower.size() || space(lower[at + 4]))) {
      end = at;
      break;
    }
  }
  if (end == std::string::npos) return missing;
  std::string_view list(query);
  list = list.substr(start, end - start);
  while (!list.empty()) {
    const size_t comma = list.find(',');
    const std::string name(TextTools::Trim(list.substr(0, comma)));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    if (name.empty() || name == "*") continue;
    const std::string wanted = TextTools::ToLowerAscii(name);
    const bool shown = std::any_of(columns_.begin(), columns_.end(), [&wanted](const std::string& column) {
      return TextTools::ToLowerAscii(column) == wanted;
    });
    const bool listed = std::any_of(missing.begin(), missing.end(), [&wanted](const std::string& seen) {
      return TextTools::ToLowerAscii(seen) == wanted;
    });
    if (!shown && !listed) missing.push_back(name);
  }
  return missing;
}

int BrowseResults::CompareRows(const TreeRowRecord& a, const TreeRowRecord& b, int column) {
  if (a.strings.has_value() != b.strings.has_value()) return a.strings ? 1 : -1;
  if (!a.strings) return column == 0 ? CompareCellTexts(a.caption, b.caption) : 0;
  const auto cell = [column](const std::vector<std::string>& texts) {
    return column >= 0 && static_cast<size_t>(column) < texts.size() ? std::string_view(texts[static_cast<size_t>(column)])
                                                                      : std::string_view();
  };
  return CompareCellValues(cell(*a.strings), cell(*b.strings));
}

void BrowseResults::Render(RowTree& tree) const {
  tree.HoldUpdates(true);
  tree.Clear();
  tree.Reserve(devices_.size() + rows_);
  const size_t width = columns_.size();
  const auto append = [&tree, width](const Row& row, TreeRowTree::RowId parent) {
    TreeRowRecord record;
    record.caption = row.caption;
    record.imageIndex = row.icon;
    if (parent == TreeRowTree::kNoRow) record.flags = 0x2001;
    if (!row.texts.empty() || (width > 0 && parent != TreeRowTree::kNoRow && row.caption.empty())) {
      // One copy of the texts, made in the record, padded to the columns.
      std::vector<std::string>& texts = record.strings.emplace();
      texts.reserve(std::max(width, row.texts.size()));
      texts.assign(row.texts.begin(), row.texts.end());
      if (texts.size() < width) texts.resize(width);
    }
    return tree.AppendRow(parent, std::move(record));
  };
  // Depth-first with an explicit stack: {row, parent id}.
  std::vector<std::pair<const Row*, TreeRowTree::RowId>> pending;
  std::vector<TreeRowTree::RowId> valueIds;
  for (const Device& device : devices_) {
    const TreeRowTree::RowId top = append(device.row, TreeRowTree::kNoRow);
    for (auto child = device.row.children.rbegin(); child != device.row.children.rend(); ++child) {
      pending.emplace_back(&*child, top);
    }
    while (!pending.empty()) {
      const auto [row, parent] = pending.back();
      pending.pop_back();
      const TreeRowTree::RowId id = append(*row, parent);
      for (auto child = row->children.rbegin(); child != row->children.rend(); ++child) pending.emplace_back(&*child, id);
    }
    // The walked values: "", OID, name, value.
    const std::string_view all(device.snmpTexts);
    valueIds.clear();
    valueIds.reserve(device.snmpRows.size());
    for (const SnmpRow& value : device.snmpRows) {
      TreeRowRecord record;
      std::vector<std::string>& texts = record.strings.emplace();
      texts.reserve(std::max<size_t>(width, 4));
      texts.emplace_back();
      texts.emplace_back(all.substr(value.text, value.oidSize));
      texts.emplace_back(all.substr(value.text + value.oidSize, value.nameSize));
      texts.emplace_back(all.substr(value.text + value.oidSize + value.nameSize, value.valueSize));
      if (texts.size() < width) texts.resize(width);
      const TreeRowTree::RowId parent = value.parent < 0 ? top : valueIds[static_cast<size_t>(value.parent)];
      valueIds.push_back(tree.AppendRow(parent, std::move(record)));
    }
  }
  tree.HoldUpdates(false);
}

}  // namespace qv
