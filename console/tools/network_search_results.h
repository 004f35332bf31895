// The network search's results, free of widgets: merging a job's per-device
// results into the device rows of the result tree, and the texts of a poll.
//
// SearchResultMerge indexes the device rows (top-level rows as the device
// filter added them) by name in a hash, then takes each device's result once
// its state is final: a failed device gets the child "Nothing found: " and
// the reason (FailedSearchText), a
// device with objects one child per object with the kind's column texts and
// icon, and its row the item count (file searches: the count and the total
// size as the row's two column texts). The login a device ran as is added to
// its caption once. The count of devices with data covers the whole search.
//
// A poll reads the job's status: 99 is the end of the job; -1 ("Rejected")
// and -10 ("Unknown error in Batch Engine") are ends too, as the engine
// drops such a job and never finishes it; other values outside 0..98 show
// "Unknown error in Batch Engine" and the polling goes on.
//
// User-interface thread only: the merge reads a browse object's texts only
// once its State is final, as the batch engine's workers write them before.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "console/framework/row_tree.h"
#include "console/tools/network_search_query.h"
#include "platform/date_time.h"

namespace qv {

class BatchQuery;
struct WMIBrowseObject;

inline constexpr int kDeviceIcon = 4;
inline constexpr int kDeviceFailedIcon = 5;
inline constexpr int kDeviceDataIcon = 8;

class SearchResultMerge {
 public:
  SearchResultMerge(SearchKind kind, RowTree& tree);

  // Indexes the tree's top-level rows by name (case ignored); the row's key
  // is its caption before any merge extends it.
  void IndexDeviceRows();
  // Merges every device of the chain whose result is final and not merged
  // yet; answers how many were merged now.
  int Merge(const WMIBrowseObject* chain);
  // Devices that returned at least one object in this search.
  int DevicesWithData() const { return devicesWithData_; }

 private:
  struct DeviceRow {
    TreeRowTree::RowId row = TreeRowTree::kNoRow;
    bool merged = false;
    bool loginNoted = false;
  };
  void MergeObjects(DeviceRow& device, const WMIBrowseObject& result);

  SearchKind kind_;
  RowTree& tree_;
  std::unordered_map<std::string, DeviceRow> rows_;
  int devicesWithData_ = 0;
};

// What one poll of a job found.
enum class SearchPollState { kRunning, kFinished, kDropped };
struct SearchPoll {
  SearchPollState state = SearchPollState::kRunning;
  // The status panel's text while running or dropped.
  std::string statusText;
};
// `start` is the search's start time (shown in the progress text).
SearchPoll PollSearchJob(const BatchQuery& job, DateTime start);
// The "Results" caption on the next poll: "\ " put in front, then every "\"
// turned into "/" and back on alternate polls.
std::string TurnResultsCaption(std::string caption);
// The child of a device whose search failed: "Nothing found: " and why
// (the text of its result code).
std::string FailedSearchText(int32_t state);
// "Ready. " + count + " computers returned with data".
std::string SearchReadyText(int devicesWithData);

}  // namespace qv
