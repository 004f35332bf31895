// The editor of the two lists of computer names, without widgets: the
// ignore list ("Devices to ignore" on the "_Discovery" page, table 1,
// "PortMap_1") and the write-access list of the "_Access control" page
// (table 2, "PortMap_2"), with the access mode and the kiosk options.
//
// Names are computer names: they compare ignoring ASCII case (the engine's
// write-access test does the same), hold none of ",;\/%&" and at most 32
// bytes (the table's field); a longer name is refused at Add with a status
// text instead of vanishing at Apply. A new entry takes a number above the
// highest the table held before the Apply's removals, never a kept or a
// removed entry's number; a name removed and typed again before an Apply
// is the entry it was, and nothing is sent for it.
//
// Apply builds the changed table apart, writes every record, then puts the
// table into the model, so that a change which shuts this console out is
// sent whole: the access page first asks whether to apply it at all. The
// engine judges whether a sender may commit by the list and mode as they
// stand when its records come, so the access page sends its records in an
// order that keeps this console admitted up to the last of them
// (OrderAccessRecords): what the page shows after "Data saved" is what the
// engine stores.
//
// The editor belongs to the settings window. Its items are loaded again
// whenever the page is shown and after each Apply; a load drops the names
// added and removed since (the window asks before a page with such changes
// is left, so a removal never waits unseen behind a list that shows the
// name again).
//
// One thread (the user-interface thread), like the model.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/records/port_mappings.h"
#include "console/tools/service_settings_access.h"

namespace qv {

class ClientSetupData;
class EngineData;
class MessageBoxService;
struct EngineDataStore;

inline constexpr std::string_view kRefusedNameCharacters = ",;\\/%&";
inline constexpr const char* kAccessPageHint =
    "Select devices that can update Quorvantis. Define devices that Quorvantis must ignore.";
inline constexpr const char* kAccessShutOutQuestion = "This console will no longer be able to send changes. Apply?";
inline constexpr const char* kAccessDeniedText = "This device cannot make changes.";
inline constexpr const char* kAccessAllowedText = "This device can change settings.";
inline constexpr const char* kSettingsWriteFailedText = "An unknown error occured while writing data";

// The kiosk options' bits of the restriction word, in the page's order.
struct KioskOption {
  std::uint32_t bit;
  const char* control;
  const char* caption;
};
extern const KioskOption kKioskOptions[6];
inline constexpr std::uint32_t kKioskOptionMask = 0x18F;

struct NameListItem {
  std::string name;
  std::uint32_t number = 0;  // 0: added since the page was shown

  bool operator==(const NameListItem&) const = default;
};

enum class NameAddVerdict { kAdded, kEmpty, kRefusedCharacter, kDuplicate, kTooLong };

class NameListEditor {
 public:
  // kPortMapIgnoredDevices or kPortMapWriteAccess.
  explicit NameListEditor(std::uint8_t tableKind) : kind_(tableKind) {}

  std::uint8_t TableKind() const { return kind_; }
  // The items of the model's table, sorted by name ignoring ASCII case (the
  // list boxes sort); what was added or removed and not applied is dropped.
  void Load(const EngineData& model);
  // Whether the model has the table (the ignore count is empty without).
  bool HadTable() const { return hadTable_; }

  NameAddVerdict Add(std::string_view text);
  // Removes the items at the indices (any order) into the removed list.
  void Remove(std::vector<int> indices);

  const std::vector<NameListItem>& Items() const { return items_; }
  const std::vector<NameListItem>& Removed() const { return removed_; }
  // Whether an Apply would change the table: a name added, or a name of the
  // table removed, since the last load.
  bool Edited() const;

  struct Plan {
    std::unique_ptr<PortMappings> table;    // the table after the Apply (null: still none)
    std::vector<PortMappingEntry> records;  // one record per changed entry, removals first
  };
  // The table the Apply makes and its records; the model is not touched.
  Plan PlanApply(const EngineData& model) const;

  struct Applied {
    int records = 0;      // the plan's records
    int failures = 0;     // records that did not go out: 0 or all of them
    int firstFailure = 0; // the answer of the record (or flush) that failed
  };
  // Writes the plan's records as one burst (one open, lock and flush of the
  // commit file); a record refused or not written stops it and cuts the
  // burst back, so the list goes out whole or not at all. The model is not
  // changed.
  Applied Send(EngineData& model, const Plan& plan) const;
  // Puts the plan's table into the model, empties the removed list and loads
  // the items again.
  void Adopt(EngineData& model, Plan plan);

 private:
  std::uint8_t kind_;
  bool hadTable_ = false;
  std::vector<NameListItem> items_;
  std::vector<NameListItem> removed_;
};

// The status text of a refused Add, saying why ("Not added: 'a,b' holds
// ','; ..."); empty for kAdded.
std::string NameAddStatusText(NameAddVerdict verdict, std::string_view text);
// qvdiag's word: added, empty, character, duplicate, too-long.
std::string NameAddWord(NameAddVerdict verdict);
// "<n> devices in the ignore list".
std::string IgnoreCountText(int count);

// The "_Access control" page's values besides the list.
struct AccessForm {
  bool deny = true;                              // Access_Deny chosen
  std::uint32_t kiosk = kKioskOptionMask;        // the six boxes' bits
};
AccessForm AccessFormOf(const EngineData& model);

struct AccessApply {
  bool asked = false;       // the shut-out question was put
  bool cancelled = false;   // ... and answered No: nothing changed
  // Why nothing was sent although the question (if any) was answered Yes:
  // the mount changed or no longer takes changes (SendCheck); else empty.
  std::string refused;
  NameListEditor::Applied list;
  int engineCommit = 0;     // the "_Engine" record's answer; 0 when not sent
  SettingsWrite write;
};
// The order of an access Apply's records: the list's records (`records`,
// the plan's) and "_Engine", which turns `options` (the model's option
// word) into `newOptions`. Judged one record at a time against the list
// (`table`, the model's) and mode their earlier records left, each record
// that leaves `me` admitted goes next, in the plan's order; when none does
// the first one left goes, shutting `me` out. So every record is taken
// where some order lets them all be, and a change that shuts this console
// out is taken up to its last record.
struct AccessOrder {
  std::vector<PortMappingEntry> beforeEngine;  // the list records before "_Engine"
  std::vector<PortMappingEntry> afterEngine;   // ... and after it
};
AccessOrder OrderAccessRecords(const PortMappings* table, std::uint32_t options,
                               const std::vector<PortMappingEntry>& records, std::uint32_t newOptions,
                               std::string_view me);

// The access page's Apply: the list's records, the access mode and kiosk
// bits in one "_Engine" record (one burst, in OrderAccessRecords' order:
// all of them or none; the model and the list take the change only when
// they went out), then the service
// settings to "\Commit". When the result would refuse this console, the
// question is put first (Yes/No, No the default); No changes nothing, and
// so does a mount that changed or stopped taking changes meanwhile
// (`refused` says why). `read`, the settings block as the page read it,
// marks the record with the bits the administrator changed (a bit written
// back as it was read keeps the model's value); without it only what
// differs from the model's block is marked.
AccessApply ApplyAccessPage(ClientSetupData& settings, NameListEditor& list, const AccessForm& form,
                            MessageBoxService& messages, const EngineDataStore* read = nullptr);
// The ignore list's part of the "_Discovery" page's Apply; the list is
// adopted only when it went out.
NameListEditor::Applied ApplyIgnoreList(EngineData& model, NameListEditor& list);

}  // namespace qv
