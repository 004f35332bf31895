// The device window's _Monitors choice and Notifications list without
// widgets.
//
// EditMonitors runs the monitor or response choice: the selection dialog
// is a chooser handed in by the window (a script in tests and tools), asked
// with the dialog's mode and capacity; its answer becomes the device's own
// id lists (the domain's items stay the domain's: choosing none for a
// device that takes its domain's monitors keeps them). The lists are
// committed as "DD_Monitor" first; only when that was written does the
// model's record change. Changed pairings follow as "MonResPair", made on a
// copy of the model's pairing table (an empty one when the database holds
// none yet: the chosen pairings always have a place), which the model
// takes only once it was written; when it was not, the answer is kFailed
// with the lists stored and the pairings as they were. A cancelled dialog
// changes and commits nothing.
//
// DeviceNotifications picks the model's notification events of the device
// (never a domain's, even when the low bits of its source match).
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/presentation/tree_rows.h"
#include "console/editors/select_list.h"
#include "console/information/node_commits.h"

namespace qv {

class DeviceInformation;
class DynamicData;
class EngineData;
class EventObject;

// The selection dialog's request: its mode word (select_list.h) and capacity.
struct SelectionRequest {
  // kSelectMonitors or kSelectResponses with kSelectDeviceKinds (a user's:
  // kSelectUserKinds), and
  // kSelectDomainItems when the device takes its domain's items.
  std::uint32_t mode = 0;
  int capacity = 0;  // 64 monitors or 32 responses
};

struct SelectionAnswer {
  std::vector<uint16_t> ids;
  // Responses: the pairs to keep, {monitor, response} each.
  std::vector<uint16_t> pairs;
};

using SelectionChooser = std::function<std::optional<SelectionAnswer>(const SelectionRequest&)>;

// Whether the "Monitors" and "Responses" buttons are enabled.
struct MonitorButtons {
  bool monitors = false;
  bool responses = false;
};
MonitorButtons MonitorButtonsOf(const DynamicData& record);

// EditMonitorClick: kNothing when denied or cancelled, kCommitted when the
// lists and the changed pairings were written, kFailed when either was
// not (StatusText says why).
// Runs on the commits' copy (a device's or a user's).
NodeEditResult EditMonitors(NodeCommits& commits, bool responses, const SelectionChooser& chooser);

// The notification events of the device in the model's order: flag bit 3,
// kind 191 or no monitor, and the device as source (domain bit clear).
std::vector<const EventObject*> DeviceNotifications(const EngineData& model, uint32_t deviceId);
// NotificationsShow: one row per notification (the monitor's name, else
// the device's name; the message as plain text; its list flags and image;
// the event as the row's record). Answers the number of rows.
std::size_t FillDeviceNotifications(TreeRowTree& tree, EngineData& model, const DynamicData& device);
// "<n> notifications", or "No notifications".
std::string NotificationsStatus(std::size_t count);

}  // namespace qv
