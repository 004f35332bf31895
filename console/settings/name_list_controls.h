// The name lists' controls on a settings page (the write-access list of
// "_Access control", the ignore list of "_Discovery"): a list box whose
// selected rows the window hands over as a hidden text control ("0,3"), a
// name box whose drop-down rows are the devices' names, Add and Delete.
//
// One thread (the user-interface thread), like the model.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/settings/name_list_editor.h"

namespace qv {

class EngineData;
class SettingsChannels;
struct SettingsControl;

// The rows of a selection control's text ("0,3"; malformed fields skipped).
std::vector<int> SelectedRows(std::string_view text);
// The name box's drop-down rows: every device's name, sorted.
void FillDeviceNames(const EngineData& model, SettingsControl& nameBox);
// Add: the text into the list; a refusal with a text leaves it as the
// status.
NameAddVerdict AddName(NameListEditor& list, const std::string& text, SettingsChannels& channels);
// The row of the item named `name` (ignoring ASCII case); -1 for none.
int FindName(const NameListEditor& list, std::string_view name);

}  // namespace qv
