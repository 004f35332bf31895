#include "console/tools/port_items.h"

#include <algorithm>

#include "common/records/port_mappings.h"

namespace qv {

PortItems::Item* PortItems::Find(uint32_t port) {
  for (Item& item : items_) {
    if (item.port == port) return &item;
  }
  return nullptr;
}

const PortItems::Item* PortItems::Find(uint32_t port) const {
  return const_cast<PortItems*>(this)->Find(port);
}

void PortItems::Insert(Item item) {
  const auto at = std::upper_bound(items_.begin(), items_.end(), item,
                                   [](const Item& a, const Item& b) { return a.text < b.text; });
  items_.insert(at, std::move(item));
}

void PortItems::AddPortItem(uint32_t port, const std::string& name) {
  const std::string number = std::to_string(port);
  if (Item* item = Find(port)) {
    if (name.empty()) return;
    Item changed = *item;
    changed.text = name + " [" + number + "]";
    items_.erase(items_.begin() + (item - items_.data()));
    Insert(std::move(changed));
    return;
  }
  Insert(Item{port, name.empty() ? "[" + number + "]" : name + " [" + number + "]", false});
}

void PortItems::AddTable(const PortMappings* table) {
  std::vector<PortMappingEntry> entries;
  if (table != nullptr) table->CollectEntries(entries);  // walks the chain
  for (const PortMappingEntry& entry : entries) AddPortItem(entry.key, entry.name);
}

std::string PortItems::PortLabel(uint32_t port) const {
  const Item* item = Find(port);
  return item != nullptr ? item->text : std::to_string(port);
}

void PortItems::CheckPort(uint32_t port) {
  if (Item* item = Find(port)) {
    item->checked = true;
    return;
  }
  Insert(Item{port, std::to_string(port), true});
}

void PortItems::SetChecked(size_t index, bool checked) {
  if (index < items_.size()) items_[index].checked = checked;
}

std::vector<uint32_t> PortItems::CheckedPorts() const {
  std::vector<uint32_t> ports;
  for (const Item& item : items_) {
    if (item.checked) ports.push_back(item.port);
  }
  return ports;
}

}  // namespace qv
