// The contents of the console's selection boxes and menus, without widgets:
// the grouping box of the device and user lists, the "Change domain" menu of
// the information windows, the user selection boxes and the device-type
// box. The Qt side puts them into a QComboBox or QMenu; a ChoiceList takes
// them as they are.
//
// They read the model and never change it. User-interface thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/base/choice_list.h"

namespace qv {

class DomainWorkGroup;
class DynamicData;
class EngineData;

// Fills the grouping box by page kind (0 and 1 devices, 2 users, 4 the
// information list's sort order; any other kind leaves it empty), each item
// carrying its mode, and selects the item of `current` (none when no item
// has it).
void FillGroupingCombo(int kind, ChoiceList& combo, int current);

// One item of the "Change domain" menu.
struct DomainMenuItem {
  std::string caption;  // full name and " (kind)"
  int imageIndex = 0;
  std::uint16_t tag = 0;  // the id as unsigned: 65535 the default device domain
  bool checked = false;
  std::int16_t domainId = 0;
};

// The menu's items in menu order: each domain of the chain (deleted and
// obsolete ones only when current; ids of 0 and below only for the asked
// default domains) goes before the first item whose caption is greater
// ignoring case; equal captions keep chain order.
std::vector<DomainMenuItem> DomainMenuItems(const DomainWorkGroup* domains, bool withDeviceDefault,
                                            bool withUserDefault, std::int16_t currentId);

// One item of a user or device selection box.
struct NodeChoice {
  std::string text;
  std::uint32_t id = 0;
};

// "[noneText]" with id 0 when noneText is given, then the records of a
// chain that are neither hidden nor obsolete, as "full name (domain)", in
// ascending order ignoring case.
std::vector<NodeChoice> NodeChoices(const EngineData& model, const DynamicData* chain,
                                    const std::optional<std::string>& noneText);

// Fills a box with the node choices (the record id as the value) and
// selects the item of `selectId`; when no item has it, the item of
// `previousId` (the selection before the fill) stays selected. Answers 1.
int FillNodeCombo(ChoiceList& combo, const EngineData& model, const DynamicData* chain,
                  const std::optional<std::string>& noneText, std::uint32_t selectId, std::int64_t previousId);

// One device type of the device-type box.
struct DeviceTypeChoice {
  std::string name;
  int imageIndex = 0;
  int type = 0;
};

// The types 1 to 98 that have a name, in ascending order, with their
// normal image.
std::vector<DeviceTypeChoice> DeviceTypeChoices();

// The index of the first item whose value is the type; -1 when none.
int DeviceTypeIndex(const ChoiceList& combo, int type);

}  // namespace qv
