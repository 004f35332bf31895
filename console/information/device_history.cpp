#include "console/information/device_history.h"

#include <utility>

#include "console/framework/client_setup_data.h"

namespace qv {

HistoryHeadReader HistoryHeadReader::Of(ClientSetupData& settings) {
  HistoryHeadReader reader;
  reader.state = [&settings](uint64_t locator, DynamicDataBasic& head) {
    return settings.ReadHistoryHead(locator, head);
  };
  reader.identity = [&settings](uint64_t locator, DynamicDataPlus& head) {
    return settings.ReadHistoryHead(locator, head);
  };
  return reader;
}

bool TagAfter(TimeTag a, TimeTag b) { return a.Decode().Value() > b.Decode().Value(); }

DeviceHistory::DeviceHistory(HistoryHeadReader reader) : reader_(std::move(reader)) {}

void DeviceHistory::Clear() {
  states_.clear();
  identities_.clear();
  read_.clear();
  ResetCursor();
}

namespace {

// Reads older heads in front of the list while the oldest one reaches past
// `from` (`reaches` says whether it does), up to `budget` heads.
template <typename Head, typename Reaches, typename Read, typename Took>
void ReadBackwards(std::deque<Head>& heads, std::unordered_set<uint64_t>& seen, uint64_t& reads, int64_t& budget,
                   const Reaches& reaches, const Read& read, const Took& took) {
  while (budget > 0 && reaches(heads.front())) {
    const uint64_t at = heads.front().trackingLocator;
    if (at == 0 || !seen.insert(at).second) return;  // the end, or a chain that links back
    Head head;
    ++reads;
    if (!read(at, head)) {
      seen.erase(at);  // a later load may try it again
      return;
    }
    took(head);
    heads.push_front(head);
    --budget;
  }
}

}  // namespace

int DeviceHistory::Load(const DynamicData* device, uint32_t deviceId, TimeTag from, uint32_t options,
                        std::vector<uint32_t>* users) {
  // Another device: its heads are not these. (The window remembers whose
  // heads it holds; a head's owner word may be 0 in older records.)
  if (!states_.empty() && deviceId_ != deviceId) Clear();
  deviceId_ = deviceId;
  if (device == nullptr || (options & kLoadHeads) == 0) return 1;
  // The engine saved since the heads were read: the live heads name other
  // older heads than the cached copies did.
  if (!states_.empty() && (states_.back().trackingLocator != device->basic.trackingLocator ||
                           identities_.back().trackingLocator != device->plus.trackingLocator)) {
    Clear();
  }
  ResetCursor();
  if (states_.empty()) states_.emplace_back();
  if (identities_.empty()) identities_.emplace_back();
  states_.back() = device->basic;
  identities_.back() = device->plus;
  if (users != nullptr) users->push_back(device->basic.loggedOnUserId);

  // Both walks together hold at most the record's count of tracking entries.
  int64_t budget = static_cast<int64_t>(device->trackingCount) -
                   static_cast<int64_t>(states_.size() - 1 + identities_.size() - 1);
  ReadBackwards(
      states_, read_, reads_, budget, [from](const DynamicDataBasic& head) { return TagAfter(HeadEnd(head), from); },
      [this](uint64_t at, DynamicDataBasic& head) { return reader_.state && reader_.state(at, head); },
      [users](DynamicDataBasic& head) {
        head.recordId |= kHistoryMark;
        if (users != nullptr) users->push_back(head.loggedOnUserId);
      });
  ReadBackwards(
      identities_, read_, reads_, budget,
      [from](const DynamicDataPlus& head) { return TagAfter(HeadStart(head), from); },
      [this](uint64_t at, DynamicDataPlus& head) { return reader_.identity && reader_.identity(at, head); },
      [](DynamicDataPlus&) {});
  return 1;
}

int DeviceHistory::NextStep(TimeTag& from, TimeTag& to) {
  if (states_.empty() || identities_.empty()) return -1;
  const int lastState = static_cast<int>(states_.size()) - 1;
  const int lastIdentity = static_cast<int>(identities_.size()) - 1;
  if (state_ < 0) {
    state_ = identity_ = 0;
  } else {
    if (state_ == lastState && identity_ == lastIdentity) return -1;
    const int state = state_;
    const int identity = identity_;
    TimeTag previousEnd = to;
    if (TagAfter(HeadEnd(states_[state_]), previousEnd)) {
      // The state outlasts the last period: the identity changed.
      if (++identity_ > lastIdentity) return -1;
    } else {
      if (state_ < lastState) {
        ++state_;
        if (TagAfter(HeadStart(states_[state_]), previousEnd)) previousEnd = HeadStart(states_[state_]);
      }
      if (identity_ < lastIdentity && !TagAfter(HeadStart(identities_[identity_ + 1]), previousEnd)) ++identity_;
    }
    // Heads whose times contradict each other would repeat a period: the
    // walk moves on all the same.
    if (state_ == state && identity_ == identity) {
      if (identity_ < lastIdentity) {
        ++identity_;
      } else if (state_ < lastState) {
        ++state_;
      } else {
        return -1;
      }
    }
  }
  const DynamicDataBasic& current = states_[state_];
  const bool nextIdentity = identity_ < lastIdentity;
  if (nextIdentity && TagAfter(HeadEnd(current), HeadStart(identities_[identity_ + 1]))) {
    to = HeadStart(identities_[identity_ + 1]);
  } else {
    to = HeadEnd(current);
  }
  const TimeTag stateStart = HeadStart(current);
  const TimeTag identityStart = HeadStart(identities_[identity_]);
  from = TagAfter(stateStart, identityStart) || (state_ == 0 && identity_ == 0) ? stateStart : identityStart;
  return state_ == lastState && identity_ == lastIdentity ? 0 : 1;
}

}  // namespace qv
