// DomainInformation: the domains window (TDomainGUI) without its widgets.
// It holds the window's private copy of the selected domain record
// (CurrentDomain), the member selection of that domain (Members) and what
// the pages derive from them, and runs the changes: Apply, the monitor and
// response assignment, delete and merge, each written as commit records
// through the settings object.
//
// Commit answers decide: the model, the data-changed order and the
// window's close follow only an answer above 0. A failed commit leaves the
// model as it was; the window's copy keeps what was typed and the caller
// shows FailureText. A take-over of the model (data changed, 32766) frees
// every record: DataChanged drops Members and takes the copy again by id.
//
// Members holds pointers into the model; it is dropped at every data
// change and refilled from the model by FillMembers, so it never outlives
// a mount.
//
// Not thread-safe; the user-interface thread owns it, and the settings
// object (with its model) outlives it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/base/counted_array.h"
#include "common/model/commit_field_mark.h"
#include "common/records/domain_work_group.h"
#include "console/framework/row_tree.h"
#include "console/framework/tova_order.h"
#include "console/domains/domain_settings.h"

namespace qv {

class ClientSetupData;
class DynamicData;
class EngineData;
class GraphEngine;

// The member filter of the "Members" page.
enum class MemberFilter { kAll = 0, kOnline = 1, kOffline = 2, kObsolete = 3 };
// The three statistics blocks, with their graph buttons.
enum class DomainStatBlock { kComputers, kNetwork, kUsers };

// What a change answered: `result` above 0 when done; else `message` is the
// text to show ("Write failure!: <code>" or the refusal).
struct DomainChange {
  int result = 0;
  std::string message;
  bool Done() const { return result > 0; }
};

// The statistics labels of the "Members" page.
struct DomainMemberTexts {
  std::string scans, records, audits, firstSeen, lastSeen;
  std::string today[3];                   // by DomainStatBlock
  std::vector<std::string> hours[3];      // 24 items each
};

// The selection dialog's answer (TSelectForm's output list): the chosen
// ids in the dialog's order and, when choosing responses, the pairings
// chosen with them ({monitor id, response id}).
struct MonitorChoice {
  std::vector<int16_t> ids;
  std::vector<std::pair<uint16_t, uint16_t>> pairs;
};

class DomainInformation {
 public:
  explicit DomainInformation(ClientSetupData& settings);

  // ---- the copy ----
  // Copies the live domain with the id into the copy; false (the copy
  // unchanged) when the model has none.
  bool Select(int16_t id);
  const DomainWorkGroup& Current() const { return current_; }
  DomainWorkGroup& Current() { return current_; }
  int16_t CurrentId() const { return current_.id; }
  // Data changed: drops Members and takes the copy and the baseline again
  // by id; false when the domain is gone (the copy then stays as it was).
  bool DataChanged();
  EngineData* Model() const;
  bool ChangesDenied() const;

  // ---- pages ----
  // The percentage of the up counter, "<n/a>" without counts.
  std::string UpPercentText() const;
  // Whether the domain was seen in the model's last scan.
  bool SeenInLastScan() const;
  // The overview tree (statistics) and the rich text lines of the bottom
  // box: name, optional "Obsolete", the member line.
  void FillOverview(RowTree& tree, std::vector<std::string>& lines) const;
  // The directory rows; false when the panel collapses (not a directory
  // domain or a default one).
  bool FillDirectoryInfo(RowTree& tree);
  // Members: refilled from the model; answers their number.
  int FillMembers();
  const CountedArray<DynamicData*>& Members() const { return members_; }
  // The member tree for the filter (nothing when Members is empty).
  void FillMemberTree(RowTree& tree, MemberFilter filter) const;
  DomainMemberTexts MemberTexts(int currentHour) const;
  // The monitors page rows.
  void FillMonitorTree(RowTree& tree, bool showPaused) const;
  // The order that opens a member: {1, 1, id} for a device, {2, 1, id} for
  // a user; none when the model has no such node.
  std::optional<TovaOrderItem> MemberOrder(uint32_t objectId) const;
  // The two hourly graphs of a block, the maximums first.
  std::pair<std::shared_ptr<GraphEngine>, std::shared_ptr<GraphEngine>> HourlyGraphs(DomainStatBlock block) const;

  // ---- changes ----
  DomainSettingsForm LoadForm(VectorChoiceList* logins) const {
    return LoadDomainSettings(current_, Model(), logins);
  }
  // Apply: the form into the copy, "DWG_Values" and "DWG_Suffix" as one
  // burst (both records reach the engine or neither does); only when both
  // were written and flushed, the changed fields over the model's record.
  // With `shown` (the controls as they showed the domain: filled, followed
  // or last applied) only the controls that differ from it are written;
  // the others keep the copy's values (FollowDomainSettings).
  DomainChange Apply(const DomainSettingsForm& form, const DomainSettingsForm* shown = nullptr);
  // The assignment after the selection dialog ended with OK: the lists
  // first ("DWG_Monitor"); once they were flushed, as one burst, the ids
  // taken off the members that take the domain's list ("DD_Monitor" each)
  // and the changed pairings ("MonResPair", made on a copy of the model's
  // table). The model takes each part only once it was flushed; when the
  // second part was not, the answer is a failure, the lists stay stored
  // and the members and pairings as they were.
  DomainChange Assign(bool responses, const MonitorChoice& choice);
  // Delete: refused for the default domains (with DeleteRefusal's text)
  // and for a domain the model no longer has; else the bytes with bit 31
  // committed, then the model's DeleteDomain.
  DomainChange Delete();
  // Why the shown domain cannot be deleted, told before anything is asked:
  // the default domains never are. Empty when it may be.
  std::string DeleteRefusal() const;
  // Merge `target` into this domain ("Merge" commit only).
  DomainChange Merge(int16_t target);

  static std::string FailureText(int code) { return "Write failure!: " + std::to_string(code); }

  // Told of every commit the window writes itself: kind, payload size and
  // the answer.
  std::function<void(std::string_view kind, std::size_t length, int result)> onCommit;

 private:
  int Commit(std::string_view kind, const void* data, std::size_t length, const FieldMark* mark = nullptr);

  ClientSetupData& settings_;
  DomainWorkGroup current_;
  // The domain as Select or DataChanged read it, or as the last change left
  // it: what the field marks of the changes are computed against (a field
  // the user did not touch keeps what another console set meanwhile; a
  // value set again after another console changed it is sent).
  DomainWorkGroup baseline_;
  CountedArray<DynamicData*> members_;
};

}  // namespace qv
