// The name lists' controls on a settings page (the write-access list of
// "_Access control", the ignore list of "_Discovery"): a list box whose
// selected rows the window hands over as a hidden text control ("0,3"), a
// name box whose drop-down rows are the devices' names (DeviceNameRows),
// Add and Delete.
//
// One thread (the user-interface thread), like the model.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/settings/name_list_editor.h"

namespace qv {

class EngineData;
class SettingsChannels;

// The name box's drop-down rows: every live device of the model's device
// chain, sorted by name with ASCII case ignored (equal names in exact byte
// order, then in chain order), held as record ids and never as copies of
// the names. A row's text is read from the model when it is shown: a device
// renamed since shows its new name, and a row whose device is not in the
// model it is read from (the console took over a new model and freed the
// old chain) reads as empty, so the old chain is never touched. Renew (at a
// take-over) and Fill (at a show) bring rows and order up to date; two
// devices with one record id both show the first one's name.
class DeviceNameRows {
 public:
  void Fill(const EngineData& model);
  // Fills again when filled before.
  void Renew(const EngineData& model);
  int Count() const { return static_cast<int>(ids_.size()); }
  std::uint32_t IdAt(int row) const { return ids_.at(static_cast<size_t>(row)); }
  // The name of the row's device in `model`; empty when it has none.
  std::string_view NameAt(EngineData& model, int row) const;
  // Rises at every fill, so that a view knows when to read the rows again.
  std::uint64_t Fills() const { return fills_; }

 private:
  std::vector<std::uint32_t> ids_;
  std::uint64_t fills_ = 0;
};

// The rows of a selection control's text ("0,3"; malformed fields skipped).
std::vector<int> SelectedRows(std::string_view text);
// Add: the text into the list; a refusal leaves its reason as the status,
// an added name clears the status.
NameAddVerdict AddName(NameListEditor& list, const std::string& text, SettingsChannels& channels);
// The row of the item named `name` (ignoring ASCII case); -1 for none.
int FindName(const NameListEditor& list, std::string_view name);

}  // namespace qv
