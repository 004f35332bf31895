// BrowseResults: the result tree of the SNMP and WMI browsers, built from
// the browse objects of their job without a window.
//
// A device row per target (caption the target, key the target name); once
// the target's State is final (neither 0 nor -2) the row is done: icon 8
// and its rows below, or icon 5 and one status row ("Nothing found" for
// SNMP, followed by ": <reason>" when the worker gave one; "Error: <text of
// the result>" for WMI). A target that ran under a login gets " (Login as
// '<user>')" in its caption, once; for SNMP the login is the device login
// that lent its community, named by its description.
//
// SNMP: a target that answered without any value at or below the OID failed
// too: icon 5 and the status row "No such object (<OID>)" (the job's query
// text), as the engine's monitor says it, counted as failed.
//
// SNMP: one row per variable with a value (texts: "", OID, name, value),
// in the order the agent sent them (each sibling list of the walked tree
// holds its newest entry first, so the rows read it from its end); a
// variable without a value adds no row, but its children still come, under
// the nearest row above.
//
// WMI: one row per returned object; each property is a column, found by
// name in a hash; a column first met in a later object is added then, and
// cells of properties an object lacks stay empty. Values with doubled
// backslashes show single ones.
//
// A property the query names that no object returned gets no column (the
// provider has no such property): MissingColumns says which, so that the
// window can say so.
//
// Monitor tests: the lines the monitor editor judges are appended to a
// list given by the caller (SNMP "[name]|value" per value row, "Error:
// Nothing found" or "Error: No such object (<OID>)"; WMI the first
// responding device's object lines, "Error:
// <text>"), each with the row's state as its object where the editor wants
// one (the second member).
//
// A plain object of the user-interface thread; the job is read, never
// written, and a target is read only once its State is final.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/connectors/batch_query.h"

namespace qv {

class RowTree;
class SNMP_Entry;
struct TreeRowRecord;

inline constexpr int16_t kBrowseIconDevice = 4;
inline constexpr int16_t kBrowseIconAnswered = 8;
inline constexpr int16_t kBrowseIconFailed = 5;
inline constexpr int16_t kBrowseIconStatus = 24;
inline constexpr uint16_t kBrowseDone = 1u << 4;
inline constexpr uint16_t kBrowseLoginShown = 1u << 5;

// One line for the monitor editor and its object (a state, or 0).
using TestLines = std::vector<std::pair<std::string, int32_t>>;

class BrowseResults {
 public:
  struct Row {
    std::string caption;
    int16_t icon = 0;
    std::vector<std::string> texts;
    std::vector<Row> children;
  };
  // A walked value of an SNMP device: its OID, name and value texts back to
  // back in the device's buffer, and the value row it hangs under (-1: the
  // device row). Kept flat, so that a walk costs no allocation per value;
  // Render makes each row's texts once, in the tree's row.
  struct SnmpRow {
    size_t text = 0;
    uint32_t oidSize = 0;
    uint32_t nameSize = 0;
    uint32_t valueSize = 0;
    int32_t parent = -1;
  };
  struct Device {
    Row row;  // its children: the WMI objects or the status row
    std::string key;
    uint16_t marks = 0;
    std::string snmpTexts;
    std::vector<SnmpRow> snmpRows;  // in walk order: a row before the rows under it
  };

  // A device row per target; WMI trees start with the column "Computer".
  void Start(const std::vector<std::string>& targets, bool wmi);

  // Reads the finished targets of an SNMP or WMI job; true when a row
  // changed. `test` (may be null) gets the monitor-test lines; `query` is
  // the WQL query text for those lines.
  bool ShowSnmp(const BatchQuery& job, TestLines* test);
  bool ShowWmi(const BatchQuery& job, TestLines* test, const std::string& query);

  // "Query done. <n> computer(s) responded with <m> item(s). <k>
  // computer(s) failed to return data", the parts with counts of zero left
  // out.
  std::string SummaryText() const;
  // The properties `query` (WQL) names in its select list that no returned
  // object had, as the query spells them; none for "SELECT *" or before an
  // object came back.
  std::vector<std::string> MissingColumns(const std::string& query) const;
  int Responded() const { return responded_; }
  int Failed() const { return failed_; }
  int Items() const { return items_; }
  const std::vector<std::string>& Columns() const { return columns_; }
  const std::vector<Device>& Devices() const { return devices_; }

  void Render(RowTree& tree) const;

  // The order of two sibling rows of the rendered tree by `column`, for a
  // header sort of the WMI browser: rows with cells by the column's cell,
  // numbers by their values (CompareCellValues); rows without cells (the
  // computers, status rows) before them, by caption in column 0 and equal
  // in the others.
  static int CompareRows(const TreeRowRecord& a, const TreeRowRecord& b, int column);

 private:
  Device* Find(const std::string& target);
  // The device row of a final target, marked done; null when it is not
  // final yet or was done before.
  Device* Take(const WMIBrowseObject& object);
  void AddValueRows(Device& device, int32_t parent, const SNMP_Entry* first, TestLines* test);
  int ColumnOf(const std::string& name);

  std::vector<Device> devices_;
  std::vector<std::string> columns_;
  std::unordered_map<std::string, int> columnIndex_;
  int responded_ = 0;
  int failed_ = 0;
  int items_ = 0;
  size_t rows_ = 0;  // rows below the device rows, for the tree's reserve
  // The sibling lists AddValueRows is inside of, one after the other.
  std::vector<const SNMP_Entry*> siblings_;
  bool firstResponder_ = true;
};

}  // namespace qv
