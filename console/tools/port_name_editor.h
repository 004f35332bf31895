// The TCP port editor's rules, without widgets: the list of the mounted
// model's TCP port names (table 0), the entry dialog's checks and the save
// and delete of one entry, each made in the model, committed as "PortMap_0"
// when the table changed, and copied into the process-wide port-name table
// so that port texts name the port at once.
//
// The dialog takes only what the table keeps: ports 1 to 65534 and names of
// at most 31 bytes, cut on a UTF-8 character boundary. A refusal that is
// left (the table's own, a refused commit) comes back as a text to show.
//
// One thread (the user-interface thread), like the model.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/records/port_mappings.h"
#include "console/framework/row_tree.h"

namespace qv {

class EngineData;

inline constexpr std::uint32_t kLowestPort = 1;
inline constexpr std::uint32_t kHighestPort = 65534;
inline constexpr std::size_t kPortNameBytes = 31;

// Row flags kept beside a row's port: bit 0 defined by the online service,
// bit 1 name locked.
inline constexpr std::uint32_t kPortRowOnline = 1;
inline constexpr std::uint32_t kPortRowLocked = 2;

class PortNameList {
 public:
  // Rebuilds `tree` from the model's table in table order: caption the port
  // in decimal, second text the name (PortNameCell), id the port. Answers the
  // row whose caption is `remembered` (kNoRow when none) and counts in
  // `count`.
  TreeRowTree::RowId Fill(const EngineData& model, RowTree& tree, const std::string& remembered, int* count);
  // The entry of a row of the last fill; null for none.
  const PortMappingEntry* EntryOfRow(const TreeRowRecord* row) const;
  const std::vector<PortMappingEntry>& Entries() const { return entries_; }

  static std::string CountText(int count);  // "<count> ports"

 private:
  std::vector<PortMappingEntry> entries_;
};

// The names of the "Name" column: cut before the first line break, then
// "..." when there was one.
std::string PortNameCell(std::string_view name);

// At most `bytes` bytes of `text`, never splitting a UTF-8 sequence.
std::string CutUtf8(std::string_view text, std::size_t bytes);

enum class PortDialogVerdict { kOk, kDuplicate, kNoName, kPortOutOfRange };
struct PortDialogInput {
  std::uint32_t port = 0;
  std::string name;
  bool locked = false;
};
// The "Save" button's checks, in order: a changed port that the list shows,
// a port outside 1 to 65534, an empty name.
PortDialogVerdict CheckPortSave(const PortMappingEntry& entry, const PortDialogInput& input,
                                const std::vector<std::uint32_t>& listed);
// The error box's text of a refusal; empty for kOk.
std::string PortDialogText(PortDialogVerdict verdict);
// qvdiag's word: ok, duplicate, no-name, port-range.
std::string PortDialogWord(PortDialogVerdict verdict);
// The entry a save makes: the typed port, name (cut to 31 bytes) and lock.
// The online service's mark survives unless the name is locked and
// changed (case-sensitive): a locked name of one's own is no longer the
// service's.
PortMappingEntry SavedPortEntry(const PortMappingEntry& entry, const PortDialogInput& input);

struct PortChange {
  int add = 0;          // PortMappings::Add's answer
  int commit = 0;       // CommitPortMapping's answer; 0 when nothing was committed
  bool committed = false;
  std::string refusal;  // what was not saved and why; empty when all went through
};
// Adds, renames or (empty name) deletes the entry in the model's table 0,
// not respecting locks; on a change commits "PortMap_0" and refreshes the
// process-wide table.
PortChange SavePortEntry(EngineData& model, const PortMappingEntry& entry);
// "<port> (<name>)\r\n\r\nDo you really want to delete this port?"
std::string DeletePortQuestion(const PortMappingEntry& entry);

}  // namespace qv
