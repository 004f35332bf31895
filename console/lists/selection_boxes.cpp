#include "console/lists/selection_boxes.h"

#include <algorithm>
#include <cstddef>

#include "common/model/engine_data.h"
#include "common/records/device_type.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {

void FillGroupingCombo(int kind, ChoiceList& combo, int current) {
  struct Item {
    const char* caption;
    int mode;
  };
  static constexpr Item kDevices[] = {
      {"Domain", 0}, {"Device types", 1}, {"Online status", 3}, {"Operating System", 2}, {"No grouping", 99}};
  static constexpr Item kUsers[] = {{"Domain", 0}, {"No grouping", 99}};
  static constexpr Item kSortOrders[] = {
      {"Sort by date", 1}, {"Sort by type", 2}, {"Sort by device", 3}, {"Unsorted", 0}};
  combo.Clear();
  std::vector<Item> items;
  if (kind == 0 || kind == 1) items.assign(std::begin(kDevices), std::end(kDevices));
  if (kind == 2) items.assign(std::begin(kUsers), std::end(kUsers));
  if (kind == 4) items.assign(std::begin(kSortOrders), std::end(kSortOrders));
  int selected = -1;
  for (const Item& item : items) {
    if (item.mode == current && selected < 0) selected = combo.Count();
    combo.AddItem(item.caption, item.mode);
  }
  combo.SetSelectedIndex(selected);
}

std::vector<DomainMenuItem> DomainMenuItems(const DomainWorkGroup* domains, bool withDeviceDefault,
                                            bool withUserDefault, std::int16_t currentId) {
  std::vector<DomainMenuItem> items;
  for (const DomainWorkGroup* d = domains; d != nullptr; d = d->Next()) {
    const bool current = currentId != 0 && d->id == currentId;
    if ((d->IsDeleted() || d->IsObsolete()) && !current) continue;
    if (d->id <= 0 && !(d->id == kDefaultDeviceDomainId && withDeviceDefault) &&
        !(d->id == kDefaultUserDomainId && withUserDefault)) {
      continue;
    }
    DomainMenuItem item;
    item.caption = d->FullName() + " (" + d->KindText() + ")";
    item.imageIndex = d->ImageIndex();
    item.tag = static_cast<std::uint16_t>(d->id);
    item.checked = current;
    item.domainId = d->id;
    auto at = items.begin();
    while (at != items.end() && CompareTextIgnoringCase(at->caption, item.caption) <= 0) ++at;
    items.insert(at, std::move(item));
  }
  return items;
}

std::vector<NodeChoice> NodeChoices(const EngineData& model, const DynamicData* chain,
                                    const std::optional<std::string>& noneText) {
  std::vector<NodeChoice> choices;
  if (noneText) choices.push_back({"[" + *noneText + "]", 0});
  const auto first = static_cast<std::ptrdiff_t>(choices.size());
  for (const DynamicData* n = chain; n != nullptr; n = n->Next()) {
    if (n->IsDeleted() || n->IsObsolete()) continue;
    choices.push_back({model.NodeNameWithDomain(n, true), n->recordId});
  }
  // The chain holds the newest record first: the box lists the names in
  // ascending order, ignoring case, equal names in chain order.
  std::stable_sort(choices.begin() + first, choices.end(), [](const NodeChoice& a, const NodeChoice& b) {
    return CompareTextIgnoringCase(a.text, b.text) < 0;
  });
  return choices;
}

int FillNodeCombo(ChoiceList& combo, const EngineData& model, const DynamicData* chain,
                  const std::optional<std::string>& noneText, std::uint32_t selectId, std::int64_t previousId) {
  combo.Clear();
  int select = -1, previous = -1;
  for (const NodeChoice& choice : NodeChoices(model, chain, noneText)) {
    if (select < 0 && choice.id == selectId) select = combo.Count();
    if (previous < 0 && choice.id == previousId) previous = combo.Count();
    combo.AddItem(choice.text, choice.id);
  }
  combo.SetSelectedIndex(select >= 0 ? select : previous);
  return 1;
}

std::vector<DeviceTypeChoice> DeviceTypeChoices() {
  std::vector<DeviceTypeChoice> choices;
  for (int type = 1; type <= 98; ++type) {
    std::string name = DeviceTypeName(type);
    if (name.empty()) continue;
    choices.push_back({std::move(name), DeviceTypeImageIndex(type, false, false, false, false), type});
  }
  return choices;
}

int DeviceTypeIndex(const ChoiceList& combo, int type) {
  for (int i = 0; i < combo.Count(); ++i) {
    if (combo.ValueAt(i) == type) return i;
  }
  return -1;
}

}  // namespace qv
