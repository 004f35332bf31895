// The domains window's tree of domains and workgroups, without widgets.
//
// FillDomainTree rebuilds the tree: group rows for the kinds the filter
// mask shows ("Custom domains", "Default domains", "Directory domains",
// "Workgroups"), the live domains under them, hidden by the online, offline
// and obsolete bits, then counts appended to the group rows and empty
// groups removed. A row's id is its node data: the domain id's low 16 bits
// for a domain row, the group's mask bits (above 0xFFFF) for a group row.
// Rows hold ids and texts only, never records, so a take-over of the model
// leaves nothing dangling in the tree.
//
// Online members are counted for all domains in one walk over the nodes
// (EngineData::CountSelectedByDomain), not once per domain.
#pragma once

#include <cstdint>
#include <string>

#include "console/framework/row_tree.h"

namespace qv {

class EngineData;

// Filter bits (the "Filter" menu items' Tags).
inline constexpr uint32_t kDomainFilterOnline = 1;
inline constexpr uint32_t kDomainFilterOffline = 2;
inline constexpr uint32_t kDomainFilterObsolete = 4;
inline constexpr uint32_t kDomainFilterWorkgroups = 0x10000;
inline constexpr uint32_t kDomainFilterCustom = 0x20000;
inline constexpr uint32_t kDomainFilterDefault = 0x40000;
inline constexpr uint32_t kDomainFilterDirectories = 0x80000;
inline constexpr uint32_t kDomainFilterInitial = 0xFFFFFFFBu;  // -5
// What SelectNodes counts as an online member: every kind, users too, not
// obsolete, answering (0xDFFF).
inline constexpr uint32_t kOnlineMemberFilter = 0xDFFF;

// The images of a domain's state: with online members, without, obsolete
// (its tree row, the status bar's "DeviceUp" and the filter items).
inline constexpr int16_t kDomainImageOnline = 15;
inline constexpr int16_t kDomainImageOffline = 17;
inline constexpr int16_t kDomainImageObsolete = 135;
// The group rows' images; a default domain's image also marks the window.
inline constexpr int16_t kDomainImageCustom = 30;
inline constexpr int16_t kDomainImageDefault = 1;
inline constexpr int16_t kDomainImageDirectories = 28;
inline constexpr int16_t kDomainImageWorkgroups = 29;

// The "Filter" menu in its order: caption, mask bit (the item's Tag) and
// image.
struct DomainFilterItem {
  const char* caption;
  uint32_t bit;
  int16_t image;
};
inline constexpr DomainFilterItem kDomainFilterItems[] = {
    {"Online", kDomainFilterOnline, kDomainImageOnline},
    {"Offline", kDomainFilterOffline, kDomainImageOffline},
    {"Obsolete", kDomainFilterObsolete, kDomainImageObsolete},
    {"Custom domains", kDomainFilterCustom, kDomainImageCustom},
    {"Default domains", kDomainFilterDefault, kDomainImageDefault},
    {"Directories", kDomainFilterDirectories, kDomainImageDirectories},
    {"Workgroups", kDomainFilterWorkgroups, kDomainImageWorkgroups}};

// Node data of the group rows.
inline constexpr int32_t kDomainGroupWorkgroups = 0x10000;
inline constexpr int32_t kDomainGroupCustom = 0x20000;
inline constexpr int32_t kDomainGroupDirectories = 0x30000;
inline constexpr int32_t kDomainGroupDefault = 0x40000;

struct DomainTreeFill {
  int shown = 0;                               // domain rows shown
  bool selected = false;                       // a row was chosen
  int16_t selectedId = 0;                      // its domain id
  TreeRowTree::RowId selectedRow = TreeRowTree::kNoRow;
  std::string caption;                         // "Domains (n)[ - Filter active]"
};

// Rebuilds `tree` from the model's domain chain for the mask; `domainId` is
// the domain to select (0: the first live domain of the chain).
DomainTreeFill FillDomainTree(RowTree& tree, const EngineData& model, uint32_t mask, int16_t domainId);

// Orders every sibling list by caption, ASCII case ignored (the trees'
// header sort).
void SortByCaption(RowTree& tree);

// The domain id of a node's data (its low 16 bits, signed).
inline int16_t DomainIdOfNode(int32_t nodeData) { return static_cast<int16_t>(nodeData & 0xFFFF); }
// Group rows cannot take the focus.
inline bool IsDomainGroupNode(int32_t nodeData) { return nodeData > 0xFFFF; }

}  // namespace qv
