// SelectList: the rules of the console's check-list dialog (TSelectForm),
// free of widgets. One list serves one of five modes:
//  - 0, ports: the TCP ports of a port monitor (known port names, then the
//    custom ports), checked ones returned in the result area;
//  - 1, monitors: the monitors of a device, user or domain; the checked ids
//    are returned as a counted 16-bit array;
//  - 2, responses: the responses of a target and, under each paired
//    response, the monitors that may trigger it; the checked ids and the
//    checked {monitor, response} pairs are returned;
//  - 10 and 11: the stored WMI queries or SNMP object ids of the console
//    settings, edited in place and rewritten on OK.
// Any other mode shows an empty list captioned "SelectForm".
//
// The list commits nothing: the caller applies the results (for the pairs,
// ApplyMonitorResponseSelection reads the result area as it is).
//
// Fixed rows (what a device or user takes from its domain) are tri-state
// rows held in the mixed state: UpdateStatus puts every tri-state row back
// to mixed, so a click cannot change them, and counts them apart.
//
// Not owned: the model, the stored lists and the context records; they must
// outlive the list. User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/framework/row_tree.h"

namespace qv {

class DomainWorkGroup;
class DynamicData;
class EngineData;
struct MonitorPortSetup;

// Modes: the low half of the mode word.
inline constexpr std::uint16_t kSelectPorts = 0;
inline constexpr std::uint16_t kSelectMonitors = 1;
inline constexpr std::uint16_t kSelectResponses = 2;
inline constexpr std::uint16_t kSelectWmiQueries = 10;
inline constexpr std::uint16_t kSelectSnmpOids = 11;
// Flags: the high half, as values of the whole word.
inline constexpr std::uint32_t kSelectDeviceKinds = 0x10000;   // monitor kinds below 64
inline constexpr std::uint32_t kSelectUserKinds = 0x20000;     // monitor kinds 64 to 190
inline constexpr std::uint32_t kSelectDomainItems = 0x40000;   // the domain's items as fixed rows
inline constexpr std::uint32_t kSelectDomainContext = 0x100000;  // the context is a domain

// Row flags.
inline constexpr std::uint16_t kSelectGroupRow = 0x1001;
inline constexpr std::uint16_t kSelectNoteRow = 0x0200;
inline constexpr std::uint16_t kSelectPairingRow = 0x0008;
inline constexpr std::uint16_t kSelectPausedRow = 0x0002;

// The ports of the port spin: 0 would end a monitor's port list, and the
// stored port number is 16 bits wide.
inline constexpr int kSelectFirstPort = 1;
inline constexpr int kSelectLastPort = 65535;
// Pairs that fit the result area behind their count.
inline constexpr int kSelectMaxPairs = 63;

// What the choice is about: a device or user (monitor and response modes
// without the domain flag), a domain (with it), or the port section of a
// port monitor (port mode). Not owned.
struct SelectContext {
  DynamicData* node = nullptr;
  const DomainWorkGroup* domain = nullptr;
  MonitorPortSetup* ports = nullptr;
};

// The results of OK.
struct SelectResult {
  // A counted array: element 0 the count, then the ids in list order.
  std::vector<std::uint16_t> ids{0};
  // Port mode: up to 128 ports. Response mode: the pair count, then
  // {monitor id, response id} pairs.
  std::array<std::uint16_t, 128> area{};
  std::uint32_t portCount = 0;

  std::vector<std::int16_t> Ids() const;
  std::vector<std::pair<std::int16_t, std::int16_t>> Pairs() const;  // {monitor, response}
  std::vector<std::uint16_t> Ports() const;
};

// The two panels of the status bar and the counts behind them.
struct SelectStatus {
  int rows = 0;     // check-box and tri-state rows counted
  int fixed = 0;    // tri-state rows
  int checked = 0;  // checked check-box rows
  std::string panel0;
  std::string panel1;
};

class SelectList {
 public:
  using RowId = TreeRowTree::RowId;

  // model may be null (an empty list); storedList is the WMI or SNMP list of
  // the console settings for modes 10 and 11 (may be null otherwise).
  SelectList(EngineData* model, std::uint32_t modeWord, std::uint32_t capacity, SelectContext context,
             std::vector<std::string>* storedList = nullptr);

  // Fills the list by the mode and updates the status.
  void Fill();

  std::uint16_t Mode() const { return static_cast<std::uint16_t>(modeWord_ & 0xFFFF); }
  std::uint32_t ModeWord() const { return modeWord_; }
  std::string Caption() const;
  // Modes 10 and 11: rows are edited, deleted and have no check boxes.
  bool Editable() const { return Mode() == kSelectWmiQueries || Mode() == kSelectSnmpOids; }
  bool ShowsPortControls() const { return Mode() == kSelectPorts; }

  RowTree& Tree() { return tree_; }
  const RowTree& Tree() const { return tree_; }
  // The columns of the current fill: captions and widths.
  const std::vector<std::pair<std::string, int>>& Columns() const { return columns_; }
  // Rows the view shows expanded after the fill.
  const std::set<RowId>& Expanded() const { return expanded_; }

  // The fills; each starts from an empty tree.
  int FillPorts();  // 1; 255 without a model
  void SetPortContext(MonitorPortSetup* ports) { context_.ports = ports; }
  int FillMonitors();  // 1; -1 without a context
  int FillResponses();  // 1; -1 without a context
  int FillHistory(const std::vector<std::string>& list);  // 1

  // Puts the fixed rows back to mixed, recounts and rewrites the panels.
  const SelectStatus& UpdateStatus();
  const SelectStatus& Status() const { return status_; }

  // A click on a check box: sets the state, then UpdateStatus. A fixed row
  // stays mixed.
  void SetChecked(RowId row, bool checked);

  // Port mode: checks the row of the port, or adds it under "Custom port".
  // Answers the row; kNoRow for a port outside 1..65535.
  RowId AddPort(int port);

  // Editable lists: the row's new text; deletes a row.
  void SetRowText(RowId row, const std::string& text);
  bool DeleteRow(RowId row);

  // Builds the result of the mode (OkButtonClick).
  void Ok();
  const SelectResult& Result() const { return result_; }
  // The counted array the ids are appended to (the caller's, by default
  // empty).
  void SetIdsOut(std::vector<std::uint16_t> counted) { result_.ids = std::move(counted); }

  // Column 0's sort text of a row: its first column text, else its caption.
  static std::string SortText(const TreeRowRecord& row);
  // Sorts every sibling list by column 0 (case ignored); descending when
  // asked.
  void SortByFirstColumn(bool descending = false);

 private:
  struct Target {
    DynamicData* node = nullptr;
    const DomainWorkGroup* domain = nullptr;  // a node's domain, or the context
  };
  bool ResolveTarget(Target& target) const;
  void Reset(std::vector<std::pair<std::string, int>> columns);
  RowId AddRow(RowId parent, const std::string& caption, std::vector<std::string> texts, std::uint16_t flags,
               int image, std::int32_t id);
  void MarkRow(RowId row, bool matched, bool fixed);
  void ExpandParents(RowId row);
  void AddPairingRows(RowId note, const Target& target, std::int16_t responseId);

  EngineData* model_;
  std::uint32_t modeWord_;
  std::uint32_t capacity_;
  SelectContext context_;
  std::vector<std::string>* storedList_;
  RowTree tree_;
  std::vector<std::pair<std::string, int>> columns_;
  std::set<RowId> expanded_;
  RowId portGroup_ = TreeRowTree::kNoRow;
  SelectStatus status_;
  SelectResult result_;
};

}  // namespace qv
