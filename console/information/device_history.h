// DeviceHistory: the history heads of one device as an information window
// caches them, and the cursor that walks them as periods.
//
// A device keeps its history as two chains of 64-byte heads: its state (the
// record's first part, DynamicDataBasic: start `created` and end `recorded`,
// owner `recordId`, user `loggedOnUserId`) and its identity (the second
// part, DynamicDataPlus: start `identity.recorded`). The live record holds
// the newest head of each chain; every head begins with the locator of the
// next older one (0 at the end). Each list here is ordered oldest first and
// ends with a copy of the live record's part.
//
// Load reads backwards from the oldest cached head of each chain while it
// ends (states) or starts (identities) after the given date. Heads once read
// stay cached until the window shows another device: a later date reads
// nothing, an earlier one only the missing heads. A stored chain is input,
// not trusted: a walk ends quietly at a locator already read (a chain that
// links back), at a head that does not read (no zeroed head is kept), and
// when the heads cached of both chains together reach the record's count of
// tracking entries (offset 820). When the live record names newer heads than
// the cached ones (the engine saved since), the cache is dropped and read
// anew.
//
// NextStep walks the periods in which both parts stayed the same, oldest
// first (see device_history.cpp); each step moves at least one of the two
// indexes, so a walk ends after at most as many steps as there are heads.
//
// Not thread-safe; the user-interface thread owns it. Reads go through the
// reader (the console's mount thread), one head at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <unordered_set>
#include <vector>

#include "common/base/time_tag.h"
#include "common/records/dynamic_data.h"

namespace qv {

class ClientSetupData;

// Reads one head of each chain: true when the 64 bytes at the locator read.
struct HistoryHeadReader {
  std::function<bool(uint64_t locator, DynamicDataBasic& head)> state;
  std::function<bool(uint64_t locator, DynamicDataPlus& head)> identity;

  // Through the settings object's block reads (the mount thread).
  static HistoryHeadReader Of(ClientSetupData& settings);
};

// Start and end of the heads (offsets 16 and 20 of a part).
inline TimeTag HeadStart(const DynamicDataBasic& head) { return head.created; }
inline TimeTag HeadEnd(const DynamicDataBasic& head) { return head.recorded; }
inline TimeTag HeadStart(const DynamicDataPlus& head) { return head.identity.recorded; }
// Whether `a` lies after `b`, as the date-times they stand for.
bool TagAfter(TimeTag a, TimeTag b);

class DeviceHistory {
 public:
  // Set in the owner word of a head read from the history.
  static constexpr uint32_t kHistoryMark = 0x80000000u;
  static constexpr uint32_t kOwnerMask = 0x7FFFFFFFu;
  // Options bit 0: read anything at all.
  static constexpr uint32_t kLoadHeads = 1;

  explicit DeviceHistory(HistoryHeadReader reader);

  // LoadHistoryHeads for the device (null: not found, nothing read). The
  // logged-on user of the live head and of every head read is appended to
  // `users` when given. Answers 1.
  int Load(const DynamicData* device, uint32_t deviceId, TimeTag from, uint32_t options,
           std::vector<uint32_t>* users = nullptr);
  // Drops both lists (another device).
  void Clear();

  const std::deque<DynamicDataBasic>& States() const { return states_; }
  const std::deque<DynamicDataPlus>& Identities() const { return identities_; }
  // The heads read from the database over the object's life.
  uint64_t Reads() const { return reads_; }

  // ---- the timeline cursor ----
  void ResetCursor() {
    state_ = -1;
    identity_ = 0;
  }
  // NextTimelineStep: -1 when the walk has ended, 1 for a period with a
  // successor, 0 for the last (current) one. `to` holds the previous step's
  // end on entry; `from` and `to` get the period.
  int NextStep(TimeTag& from, TimeTag& to);
  int StateIndex() const { return state_; }
  int IdentityIndex() const { return identity_; }

 private:
  HistoryHeadReader reader_;
  std::deque<DynamicDataBasic> states_;
  std::deque<DynamicDataPlus> identities_;
  std::unordered_set<uint64_t> read_;  // the locators of the cached heads
  uint64_t reads_ = 0;
  uint32_t deviceId_ = 0;
  int state_ = -1;
  int identity_ = 0;
};

}  // namespace qv
