// The "Device usage" and "User tracking" pages of the user information
// window without their widgets.
//
// A user's log-on history is a chain of 64-byte heads of devices' first
// parts (DynamicDataBasic) that named the user as logged on: the live user
// record's second word (its bytes 16-23, `userTrackingLocator`) holds the
// locator of the newest one, and each head's second word (its bytes 8-15)
// the next older one; the first word of a head belongs to the device's own
// history chain. A head gives the period (start `created`, end `recorded`),
// the device (`recordId`) and the user (`loggedOnUserId`, low 31 bits).
//
// A stored chain is input, not trusted. The walk ends quietly at locator 0
// (the whole 64-bit locator is tested), at a locator it has read before (a
// chain that links back), at a head that does not read, after the user's
// count of history heads (offset 820), and at a head that names no user.
// A head naming another user ends it with `otherUser` set (the window shows
// "Error: More records expected"); what was read before is kept.
//
// Device rows come from the user's usage list (ClientSetupData's
// ReadLinkedIds): a device no longer in the model is in no list.
//
// Not thread-safe; reads the model and never changes it. Heads are read
// through the reader (the console's mount thread), one at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/base/time_tag.h"
#include "common/presentation/tree_rows.h"
#include "common/records/dynamic_data.h"

namespace qv {

class EngineData;
class RowTree;

// Row flags of the two lists.
inline constexpr uint16_t kUsageRootFlags = 0x1001;
inline constexpr uint16_t kUsageOnlineFlags = 0x100;
inline constexpr uint16_t kUsageOfflineFlags = 0x400;
inline constexpr uint16_t kTimelineLoggedOnFlags = 0x1101;
inline constexpr uint16_t kTimelineOfflineDeviceFlags = 0x1401;
inline constexpr uint16_t kTimelineDeviceFlags = 0x1001;
inline constexpr uint16_t kTimelineTotalFlags = 0x200;

// One device the user used, as the lists and the menu show it.
struct UsedDevice {
  uint32_t id = 0;
  std::string caption;  // the device's display name
  int image = 0;
  bool online = false;
  bool loggedOnHere = false;
  // The "Device information" item and the "Devices used" row: the caption,
  // " [Logged in]" when the user is logged on here.
  std::string MenuCaption() const { return loggedOnHere ? caption + " [Logged in]" : caption; }
};

// The devices of `ids` (the user's usage list) found in the model, in the
// lists' order (caption, then id).
std::vector<UsedDevice> UsedDevices(EngineData& model, const std::vector<uint32_t>& ids, uint32_t userId);
// Device usage: the roots "Currently used devices" and "Devices used" and
// the devices under them; the caller cleared the tree. Answers the root of
// the current devices.
TreeRowTree::RowId FillDeviceUsage(TreeRowTree& tree, const std::vector<UsedDevice>& devices);
// The device rows of the timeline (top level).
void FillTimelineDevices(TreeRowTree& tree, const std::vector<UsedDevice>& devices);

using UserHeadReader = std::function<bool(uint64_t locator, DynamicDataBasic& head)>;

struct UserTimelineEntries {
  // History heads oldest first, then the current sessions.
  std::vector<DynamicDataBasic> heads;
  int currentSessions = 0;
  bool otherUser = false;
  uint64_t reads = 0;
};

// LoadTimelineEntries: the current sessions of the model's devices, and,
// when the user is in the model, the history back to the first head that
// starts at or before `from`.
UserTimelineEntries LoadUserTimelineEntries(EngineData& model, uint32_t userId, TimeTag from,
                                            const UserHeadReader& reader);

struct UserTimelineRequest {
  TimeTag filterStart;
  TimeTag filterEnd;
  // The database's last scan: a period that ends there ends "Now".
  TimeTag lastScan;
};

struct UserTimelineResult {
  std::string boxCaption;       // "Timeline. <n> out of <m> records shown"
  std::string combinedText;     // "Combined uptime: <duration>"
  int64_t combinedSeconds = 0;
  // The device rows (a jump item each), in row order.
  std::vector<TreeRowTree::RowId> devices;
};

// HistoryShow's fill: the periods of `entries` under the device rows that
// FillTimelineDevices put into `tree`, then each device's total.
UserTimelineResult BuildUserTimeline(RowTree& tree, const UserTimelineEntries& entries, const DynamicData& user,
                                     const UserTimelineRequest& request);

// The usage graph of the Device usage page: the statistics file, or none
// with the caption of the 30-pixel box.
struct UserGraphSource {
  std::string file;  // empty: no graph
  std::string caption;
};
inline constexpr int kUserGraphCollapsedHeight = 30;
inline constexpr const char* kUserGraphShownCaption = "Logons and used devices (right click on the graph change the view)";
inline constexpr const char* kUserGraphMissingCaption = "Logons and used devices (Data source not available)";
UserGraphSource UserGraphSourceOf(const EngineData& model, const DynamicData& user, const std::string& folder);

}  // namespace qv
