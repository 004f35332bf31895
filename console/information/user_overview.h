// The Overview and Notifications pages of the user information window
// without their widgets.
//
// UserOverviewOf gives what the labels show (name, log-on name, domain,
// up-time, error, events, notifications), the icons' images and the status
// text, and fills the key-value tree DeviceNumbers ("User", "Database",
// "Per user logs"; key the caption, value the second text).
//
// FillUserNotifications lists the notification events of the model whose
// source is the user: caption the message's source (the user's name when
// empty), second text the message as plain text with CR LF between its
// lines, multi-line rows. A window rebuilds the list whenever it shows a
// user anew (another user must not keep the first one's rows).
//
// Reads the model and never changes it; not thread-safe.
#pragma once

#include <cstdint>
#include <string>

#include "common/presentation/tree_rows.h"
#include "console/information/device_details.h"
#include "console/information/device_overview.h"
#include "platform/date_time.h"

namespace qv {

class DomainWorkGroup;
class DynamicData;
class EngineData;

struct UserOverview {
  std::vector<OverviewLabel> labels;  // UserName, LoginName, Info_Domain, Info_UpPro, ErrorInfo, NotificationInfo, EventInfo
  int domainImage = 0;
  int userImage = 0;
  int statusImage = 0;
  // ". Delete pending", ". Ignored" or empty (status panel 2).
  std::string statusText;

  const OverviewLabel* Label(std::string_view name) const;
};

// What the tree needs besides the record: the devices found on the timeline
// by its last fill (0: none yet) and the per-user folder.
struct UserOverviewFacts {
  int timelineDevices = 0;
  DeviceFolderFacts folder;
};

UserOverview UserOverviewOf(const DynamicData& user, EngineData& model, const DomainWorkGroup* domain);
// Appends the groups and rows of DeviceNumbers; the caller cleared the tree.
void FillUserOverviewTree(TreeRowTree& tree, const DynamicData& user, EngineData& model, const UserOverviewFacts& facts,
                          DateTime now);

// NotificationsShow's rows, appended to `tree` (cleared by the caller); the
// number of rows.
int FillUserNotifications(TreeRowTree& tree, const DynamicData& user, EngineData& model);
// "<n> notifications" or "No notifications".
std::string NotificationCountText(int count);

}  // namespace qv
