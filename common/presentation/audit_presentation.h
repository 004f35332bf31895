// AuditPresentation: the audit page of a device's information window. Show
// adds one stored audit (Audit_Information) to a row tree as a root with its
// fixed sections (operating system, user, system, network, memory, disks,
// processor, printers, multimedia, processes and services, programs), each
// with rows of caption and value and one group row per list of the audit.
// For a selected row it answers whether it may be browsed live over WMI and
// with which query, whether its value can be graphed over the device's
// audits, and builds that graph (Visualize), which it posts to the graph
// window through an OrderPoster.
//
// Row records: the id holds the row code's low 16 bits (what the row shows;
// the graph works by it) and the instance index in the high 16 bits; the flag
// word holds the style bits chosen by the code's bits 16-22; the caption and
// the second text hold caption and value.
//
// The audits are only read: the device values the page fills in (a missing
// MAC address, a total memory of 0) change what is shown, never the audit,
// which may be shared with the audit cache. The tree, model, audit source
// and order poster are borrowed and must outlive their use here.
//
// Console user-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "common/base/object_id.h"
#include "common/presentation/tree_rows.h"

namespace qv {

class Audit_Information;
class AuditSource;
class DynamicData;
class EngineData;
class OrderPoster;

// Row code bits of AddRow (bits 16-22) and the style bits they give.
inline constexpr std::uint32_t kAuditRowSection = 0x10000;
inline constexpr std::uint32_t kAuditRowGroup = 0x20000;
inline constexpr std::uint32_t kAuditRowRoot = 0x30000;
inline constexpr std::uint32_t kAuditRowFlagged = 0x80000;
inline constexpr std::uint32_t kAuditRowStyle1 = 0x100000;
inline constexpr std::uint32_t kAuditRowStyle2 = 0x200000;
inline constexpr std::uint32_t kAuditRowStyle4 = 0x400000;
// Section and group rows carry one of these style bits.
inline constexpr std::uint16_t kAuditStyleSectionOrGroup = 0x6000;

// The graph window's kind (the order group) and its commands.
inline constexpr std::int32_t kGraphWindowKind = 3;
inline constexpr std::int32_t kGraphWindowAddGraph = 2;
inline constexpr std::int32_t kGraphWindowShowGraph = 3;

class AuditPresentation {
 public:
  using RowId = TreeRowTree::RowId;

  // Empty texts, no oldest time (0x7FFFFFFF), fill-in on.
  AuditPresentation();

  // Adds a row under `parent` (kNoRow: a top row) with the row code's id and
  // style; answers the row (kNoRow without a tree).
  RowId AddRow(RowId parent, std::uint32_t rowCode, const std::string& caption, const std::string& value,
               int instance = 0);
  // Adds one audit as a new root with all its sections: 1, or -1 without an
  // audit or a tree.
  int Show(const Audit_Information* audit);

  // -1 no row, -2 a row without a record; 1 a section or list group with a
  // WMI query; else 0.
  int CanBrowseWMI(RowId row) const;
  // The query for a section or list group by its caption ("SELECT * FROM
  // class"), empty for other captions; the namespace "cimv2". Answers the
  // query's length.
  int WMIQueryForNode(RowId row, std::string& query, std::string& nameSpace) const;

  // Takes the selection: the row's caption and its parent's caption and
  // value joined (what the per-instance graphs look for).
  void Select(RowId row);
  // The parent text of a row as Select keeps it.
  static std::string JoinedRowText(const std::string& caption, const std::string& value);

  // -1 no row, -2 a row without a record; else Visualize of the row's code
  // without a device: 1 can be graphed, -2 cannot, 0 code 0.
  int CanVisualize(RowId row);
  // Graphs a row over the device's audits from the newest back to
  // `startTime` (a raw TimeTag): 0 code 0, -2 a code that cannot be graphed,
  // 1 without a device; with one, -1 when the newest audit cannot be read,
  // else posts the graph (command 2, the window owns it from then on) and
  // shows it (command 3) through `orders`, and answers 1.
  int Visualize(std::uint32_t rowCode, const DynamicData* device, const std::string& captionPath,
                std::uint32_t startTime, OrderPoster* orders);
  // The value of a per-instance row (110, 340, 402-404) in one audit; -1
  // when nothing matches, 0 for an audit without its lists.
  double SelectedInstanceValue(const Audit_Information& audit, std::uint32_t rowCode) const;

  std::string lastDateTimeText;
  std::string selectedParentText;
  std::string selectedCaption;
  std::uint32_t oldestTime = 0x7FFFFFFF;
  TreeRowTree* tree = nullptr;
  RowId lastRoot = TreeRowTree::kNoRow;
  EngineData* model = nullptr;
  AuditSource* audits = nullptr;
  std::uint32_t deviceMemoryMb = 0;
  std::uint32_t deviceRoleBits = 0;
  ObjectId deviceId{};
  bool fillIn = true;
  bool possiblyVirtual = false;
  std::uint16_t deviceSuiteFlags = 0;
};

}  // namespace qv
