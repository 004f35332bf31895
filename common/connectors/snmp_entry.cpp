#include "common/connectors/snmp_entry.h"

#include <utility>
#include <vector>

namespace qv {

SNMP_Entry::SNMP_Entry(std::string identifierText, uint16_t flagBits)
    : identifier(std::move(identifierText)), flags(flagBits) {}

SNMP_Entry::~SNMP_Entry() {
  std::vector<SNMP_Entry*> pending;
  if (firstChild_ != nullptr) pending.push_back(firstChild_);
  if (next_ != nullptr) pending.push_back(next_);
  firstChild_ = nullptr;
  next_ = nullptr;
  while (!pending.empty()) {
    SNMP_Entry* e = pending.back();
    pending.pop_back();
    if (e->firstChild_ != nullptr) pending.push_back(e->firstChild_);
    if (e->next_ != nullptr) pending.push_back(e->next_);
    e->firstChild_ = nullptr;
    e->next_ = nullptr;
    delete e;  // has no links left, so this does not recurse
  }
}

void SNMP_Entry::Attach(SNMP_Entry* child, SNMP_Entry* node, AttachKind kind) {
  child->parent_ = node;
  child->next_ = node->firstChild_;
  node->firstChild_ = child;
  if (kind == AttachKind::kGroup && !node->childrenOutsideGroups_) {
    if (!node->groups_) node->groups_ = std::make_unique<std::unordered_map<std::string, SNMP_Entry*>>();
    node->groups_->emplace(child->index, child);
  } else if (kind == AttachKind::kValue) {
    node->childrenOutsideGroups_ = true;
    node->groups_.reset();
  }
}

SNMP_Entry* SNMP_Entry::MakeGroup(SNMP_Entry* node, const SNMP_Entry* entry) {
  auto* group = new SNMP_Entry(entry->identifier, kGroupFlags);
  group->index = entry->index;
  Attach(group, node, AttachKind::kGroup);
  return group;
}

// The placement rules call themselves for a child or a sibling and, when
// that finds no place, fall back to a choice of their own. Here each such
// call that has a fallback leaves it on a list; a failure takes the newest
// fallback, a success ends everything.
bool SNMP_Entry::Insert(SNMP_Entry* node, SNMP_Entry* entry) {
  if (node == nullptr || entry == nullptr) return false;
  enum class Fallback { kAttachUnder, kMakeGroup };
  std::vector<std::pair<SNMP_Entry*, Fallback>> fallbacks;
  SNMP_Entry* current = node;
  for (;;) {
    if ((current->flags & kWalked) == 0) {
      if (!current->childrenOutsideGroups_) {
        // Every child is a grouping entry made here, one per index: the map
        // finds the one a scan of the children would reach.
        SNMP_Entry* group = nullptr;
        if (current->groups_) {
          const auto it = current->groups_->find(entry->index);
          if (it != current->groups_->end()) group = it->second;
        }
        if (group == nullptr) group = MakeGroup(current, entry);
        current = group;
        continue;
      }
      if (current->firstChild_ != nullptr) {
        fallbacks.emplace_back(current, Fallback::kMakeGroup);
        current = current->firstChild_;
        continue;
      }
      current = MakeGroup(current, entry);
      continue;
    }
    bool failed = false;
    if (current->index != entry->index) {
      if (current->next_ != nullptr) {
        current = current->next_;
        continue;
      }
      failed = true;
    } else if (entry->identifier.compare(0, current->identifier.size(), current->identifier) == 0) {
      if (current->firstChild_ == nullptr) {
        Attach(entry, current, AttachKind::kValue);
        return true;
      }
      fallbacks.emplace_back(current, Fallback::kAttachUnder);
      current = current->firstChild_;
      continue;
    } else {
      if (current->next_ == nullptr || current->next_->index != current->index) {
        Attach(entry, current, AttachKind::kValue);
        return true;
      }
      fallbacks.emplace_back(current, Fallback::kAttachUnder);
      current = current->next_;
      continue;
    }
    if (failed) {
      if (fallbacks.empty()) return false;
      const auto [at, what] = fallbacks.back();
      fallbacks.pop_back();
      if (what == Fallback::kAttachUnder) {
        Attach(entry, at, AttachKind::kValue);
        return true;
      }
      current = MakeGroup(at, entry);
    }
  }
}

}  // namespace qv
