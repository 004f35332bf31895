// Merging a network search job's results into the device rows, and polls.
#include "console/tools/network_search_results.h"

#include <charconv>

#include "common/base/format_tools.h"
#include "common/base/system_texts.h"
#include "common/base/text_tools.h"
#include "common/connectors/batch_query.h"
#include "common/connectors/job_status_text.h"
#include "common/records/wmi_object_text.h"

namespace qv {

namespace {

constexpr const char* kUnknownEngineError = "Unknown error in Batch Engine";

std::uint64_t RawSize(const WmiObjectLines& lines) {
  const std::string text = lines.Value("FileSize");
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

}  // namespace

std::string FailedSearchText(int32_t state) {
  // -1 is a query that never ran (no session, no answer); other negative
  // states are the result code of the device's answer.
  if (state == -1) return "Nothing found: the device could not be queried";
  return "Nothing found: " + SystemTools::HResultText(static_cast<uint32_t>(state));
}

SearchResultMerge::SearchResultMerge(SearchKind kind, RowTree& tree) : kind_(kind), tree_(tree) {}

void SearchResultMerge::IndexDeviceRows() {
  rows_.clear();
  const std::vector<TreeRowTree::RowId> devices = tree_.Children(TreeRowTree::kNoRow);
  rows_.reserve(devices.size());
  for (const TreeRowTree::RowId row : devices) {
    const TreeRowRecord* record = tree_.Row(row);
    if (record == nullptr) continue;
    rows_.try_emplace(TextTools::ToLowerAscii(record->caption), DeviceRow{row, false, false});
  }
}

int SearchResultMerge::Merge(const WMIBrowseObject* chain) {
  int merged = 0;
  for (const WMIBrowseObject* result = chain; result != nullptr; result = result->next.get()) {
    const int32_t state = result->State.load();
    auto found = rows_.find(TextTools::ToLowerAscii(result->TargetName));
    if (found == rows_.end()) continue;
    DeviceRow& device = found->second;
    if (state != -2 && !result->LoginUser.empty() && !device.loginNoted) {
      device.loginNoted = true;
      TreeRowRecord* row = tree_.MutableRow(device.row);
      row->caption += " (Login as '" + result->LoginUser + "')";
      tree_.RowChanged(device.row);
    }
    if (state == 0 || state == -2 || device.merged) continue;
    device.merged = true;
    ++merged;
    TreeRowRecord* row = tree_.MutableRow(device.row);
    row->imageIndex = static_cast<int16_t>(state < 0 ? kDeviceFailedIcon : kDeviceDataIcon);
    tree_.RowChanged(device.row);
    if (state < 0) {
      TreeRowRecord message;
      message.caption = FailedSearchText(state);
      message.imageIndex = kDeviceFailedIcon;
      message.strings = std::vector<std::string>{};
      tree_.MakeVisible(tree_.AppendRow(device.row, message));
      continue;
    }
    MergeObjects(device, *result);
  }
  return merged;
}

void SearchResultMerge::MergeObjects(DeviceRow& device, const WMIBrowseObject& result) {
  if (result.ResultLines.empty()) return;
  ++devicesWithData_;
  const SearchColumns& columns = SearchColumnsOf(kind_);
  const std::string target = TextTools::ToLowerAscii(result.TargetName);
  std::uint64_t totalSize = 0;
  tree_.HoldUpdates(true);
  TreeRowTree::RowId last = TreeRowTree::kNoRow;
  std::vector<std::string> items;
  for (const std::string& objectText : result.ResultLines) {
    items.clear();
    SplitWmiObjectText(objectText, items);
    // Each line's name is found once for the object's many lookups.
    const WmiObjectLines lines(items);
    TreeRowRecord child;
    child.caption = target;
    child.imageIndex = static_cast<int16_t>(SearchRowIcon(kind_, lines));
    child.strings = std::vector<std::string>{};
    child.strings->reserve(columns.captions.size());
    for (std::size_t j = 0; j < columns.captions.size(); ++j) {
      child.strings->push_back(FormatPropertyValue(lines.Value(columns.properties[j]), columns.formats[j]));
    }
    // Rows compare by their texts only when they carry a record.
    child.record = &columns;
    if (kind_ == SearchKind::kFile) totalSize += RawSize(lines);
    last = tree_.AppendRow(device.row, std::move(child));
  }
  tree_.HoldUpdates(false);
  tree_.MakeVisible(last);
  TreeRowRecord* row = tree_.MutableRow(device.row);
  const std::string count = " (" + std::to_string(result.ResultLines.size()) + " items)";
  if (kind_ == SearchKind::kFile) {
    row->strings = std::vector<std::string>{
        row->caption + count, "(" + FormatTools::ByteSizeText(4, 2, static_cast<double>(totalSize)) + ")"};
  } else {
    row->caption += count;
  }
  tree_.RowChanged(device.row);
}

SearchPoll PollSearchJob(const BatchQuery& job, DateTime start) {
  SearchPoll poll;
  const int32_t status = job.JobStatus;
  if (status == kJobFinished) {
    poll.state = SearchPollState::kFinished;
    return poll;
  }
  if (status == kJobRejected) {
    poll.state = SearchPollState::kDropped;
    poll.statusText = "Rejected";
    return poll;
  }
  if (status == kJobUnbalanced) {
    poll.state = SearchPollState::kDropped;
    poll.statusText = kUnknownEngineError;
    return poll;
  }
  if (status <= -10 || status >= 100) {
    poll.statusText = kUnknownEngineError;
    return poll;
  }
  poll.statusText = JobStatusText(status) + " | " + std::to_string(job.TargetsDone) + " of " +
                    std::to_string(job.TargetCount) + ". " + std::to_string(job.ThreadsRunning) +
                    " threads running. Search started at " + start.SecondsText().value_or(std::string());
  if ((job.JobFlags & kJobAbortRequested) != 0) poll.statusText = "[Aborting] " + poll.statusText;
  return poll;
}

std::string TurnResultsCaption(std::string caption) {
  if (!caption.empty() && caption.front() == '\\') {
    for (char& c : caption) c = c == '\\' ? '/' : c;
  } else if (!caption.empty() && caption.front() == '/') {
    for (char& c : caption) c = c == '/' ? '\\' : c;
  } else {
    caption.insert(0, "\\ ");
  }
  return caption;
}

std::string SearchReadyText(int devicesWithData) {
  return "Ready. " + std::to_string(devicesWithData) + " computers returned with data";
}

}  // namespace qv
