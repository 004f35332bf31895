#include "console/settings/name_list_controls.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "common/model/engine_data_name_index.h"
#include "common/records/dynamic_data.h"
#include "console/lists/v_list_view_handler.h"
#include "console/settings/settings_channels.h"
#include "platform/ascii_chars.h"

namespace qv {
namespace {

// A device by name while the rows are sorted: the first eight bytes of the
// name, lower-cased and packed most significant first, decide most
// comparisons without reading the node.
struct NameEntry {
  std::uint64_t prefix = 0;
  std::string_view name;
  std::uint32_t id = 0;
  std::uint32_t chainOrder = 0;
};

std::uint64_t LowerPrefix(std::string_view name) {
  std::uint64_t prefix = 0;
  for (size_t i = 0; i < 8; ++i) {
    const auto c = static_cast<unsigned char>(i < name.size() ? AsciiLower(name[i]) : '\0');
    prefix = (prefix << 8) | c;
  }
  return prefix;
}

bool NameEntryLess(const NameEntry& a, const NameEntry& b) {
  if (a.prefix != b.prefix) return a.prefix < b.prefix;
  if (const int byCase = CompareTextIgnoringCase(a.name, b.name); byCase != 0) return byCase < 0;
  if (a.name != b.name) return a.name < b.name;
  return a.chainOrder < b.chainOrder;
}

}  // namespace

void DeviceNameRows::Fill(const EngineData& model) {
  std::vector<NameEntry> entries;
  entries.reserve(model.DeviceCount());
  std::uint32_t order = 0;
  for (const DynamicData* d = model.FirstDevice(); d != nullptr; d = d->Next()) {
    if (d->IsDeleted()) continue;
    const std::string_view name = NodeNameIndex::NameOf(*d);
    entries.push_back({LowerPrefix(name), name, d->recordId, order++});
  }
  std::sort(entries.begin(), entries.end(), NameEntryLess);
  ids_.clear();
  ids_.reserve(entries.size());
  for (const NameEntry& entry : entries) ids_.push_back(entry.id);
  ++fills_;
}

void DeviceNameRows::Renew(const EngineData& model) {
  if (fills_ > 0) Fill(model);
}

std::string_view DeviceNameRows::NameAt(EngineData& model, int row) const {
  if (row < 0 || row >= Count()) return {};
  const DynamicData* device = model.FindNode(nullptr, ids_[static_cast<size_t>(row)], false);
  return device != nullptr ? NodeNameIndex::NameOf(*device) : std::string_view();
}

std::vector<int> SelectedRows(std::string_view text) {
  std::vector<int> rows;
  size_t start = 0;
  while (start < text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    int row = 0;
    const std::string_view field = text.substr(start, comma - start);
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), row);
    if (error == std::errc() && end == field.data() + field.size() && row >= 0) rows.push_back(row);
    start = comma + 1;
  }
  return rows;
}

NameAddVerdict AddName(NameListEditor& list, const std::string& text, SettingsChannels& channels) {
  const NameAddVerdict verdict = list.Add(text);
  // Every Add says how it went: a refusal why, an added name clears what an
  // earlier refusal said.
  channels.ShowStatus(NameAddStatusText(verdict, text), true);
  return verdict;
}

int FindName(const NameListEditor& list, std::string_view name) {
  for (size_t i = 0; i < list.Items().size(); ++i) {
    if (TextTools::EqualsIgnoringCaseAscii(list.Items()[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace qv
