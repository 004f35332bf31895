// SNMP_Entry: one SNMP value with its texts, and the tree a walk builds.
//
// A GET fills one entry. A walk hangs one grouping entry per instance index
// (the last sub-identifier of each answer, ".3") under the start entry,
// newest first, and every walked value under the grouping entry of its
// index. An entry owns its first child and its next sibling: destroying an
// entry destroys its children and its following siblings, so destroying the
// root of a walk frees the whole tree. Destruction and Insert work without
// recursion, so trees of any size are safe on a worker thread's stack.
//
// Beside the tree, a start entry keeps a map from index text to its grouping
// entry, so that placing a value does not scan every group. The map stays
// right as long as grouping entries keep the index and flags Insert gave
// them; the tree's links change only through Insert.
//
// Thread-safety: an entry and its tree belong to one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace qv {

class SNMP_Entry {
 public:
  static constexpr uint16_t kResolveNames = 0x0001;  // fill the name from the identifier
  static constexpr uint16_t kNameResolved = 0x0002;
  static constexpr uint16_t kWalked = 0x0010;        // a walked value or a grouping entry
  static constexpr uint16_t kGroup = 0x8000;
  static constexpr uint16_t kGroupFlags = 0x8010;

  SNMP_Entry() = default;
  explicit SNMP_Entry(std::string identifierText, uint16_t flagBits = 0);
  ~SNMP_Entry();
  SNMP_Entry(const SNMP_Entry&) = delete;
  SNMP_Entry& operator=(const SNMP_Entry&) = delete;

  std::string value;       // the value as text
  std::string identifier;  // dotted identifier; for a walked value without its last component
  std::string index;       // walked values: the last component with its dot, ".3"
  std::string name;        // the identifier's MIB name, when names were asked for
  std::string typeName;    // filled by the caller (SnmpTypeText)
  uint16_t type = 0;       // ASN type as the agent sent it
  uint16_t flags = 0;

  SNMP_Entry* Next() const { return next_; }
  SNMP_Entry* Parent() const { return parent_; }
  SNMP_Entry* FirstChild() const { return firstChild_; }

  // Places `entry` in the subtree of `node`: true when placed, and the tree
  // then owns it; false leaves it with the caller. A node without kWalked (a
  // start entry) finds or makes the grouping entry of the entry's index; a
  // walked node with the same index takes the entry under itself or under
  // the first node of its subtree whose identifier text the entry's
  // identifier text begins with; a walked node of another index passes the
  // entry to its next sibling.
  static bool Insert(SNMP_Entry* node, SNMP_Entry* entry);

 private:
  enum class AttachKind { kValue, kGroup };
  static void Attach(SNMP_Entry* child, SNMP_Entry* node, AttachKind kind);
  static SNMP_Entry* MakeGroup(SNMP_Entry* node, const SNMP_Entry* entry);

  SNMP_Entry* next_ = nullptr;
  SNMP_Entry* parent_ = nullptr;
  SNMP_Entry* firstChild_ = nullptr;
  // Index text -> grouping entry among the children; absent until the first
  // group is made, and dropped for good when a child arrives by other means.
  std::unique_ptr<std::unordered_map<std::string, SNMP_Entry*>> groups_;
  bool childrenOutsideGroups_ = false;
};

}  // namespace qv
