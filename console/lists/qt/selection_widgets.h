// The selection boxes and the "Change domain" menu on Qt widgets: the
// widget-free contents of selection_boxes.h put into a QMenu or QComboBox.
// An item's data holds its value (the domain's Tag, a record id, a device
// type). User-interface thread only.
#pragma once

#include <QComboBox>
#include <QMenu>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qv {

class DomainWorkGroup;
class DynamicData;
class EngineData;

// Replaces the menu's items with the domains (DomainMenuItems); a click
// calls onClick with the item's Tag; without onClick the items are disabled.
void FillDomainMenu(QMenu& menu, const DomainWorkGroup* domains, bool withDeviceDefault, bool withUserDefault,
                    std::int16_t currentId, std::function<void(std::uint16_t tag)> onClick);
// Fills the box with the chain's records (and "[noneText]"), selecting
// selectId, else keeping the item selected before. Answers 1.
int FillNodeCombo(QComboBox& combo, const EngineData& model, const DynamicData* chain,
                  const std::optional<std::string>& noneText, std::uint32_t selectId);
// The 16 device types with their names and type values.
void FillDeviceTypeCombo(QComboBox& combo);
// Selects the item of the type; none (-1) when no item has it.
void SelectDeviceType(QComboBox& combo, int type);
// The type of the selected item; 0 when none is selected.
int SelectedDeviceType(const QComboBox& combo);

}  // namespace qv
