// The main window's pop-up menu over its four lists, as data: which root
// items show for the active page and selection (separators ruled so that
// they never lead and never double), the submenus built for the selection
// ("Device information" and "Explore"), and the orders each command posts.
// The window only mirrors this into its QMenu and posts the orders.
//
// The main window starts nothing itself: ping, wake-on-LAN, message and
// shutdown are orders to the windows of kinds 10 and 15, each carrying its
// own copy of the selected devices' names; remote desktop, explore and mail
// are group-0 orders per selected record.
//
// Thread-safety: none; the user-interface thread prepares and runs it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/framework/explore_shares.h"
#include "console/framework/tova_order.h"

namespace qv {

class DynamicData;
class EngineData;

enum class MainPage { kDashboard, kDevices, kUsers, kMonitors, kEvents };

// The root items of the pop-up menu, in form order.
enum PopUpItem : int {
  kPopMoreInformation,
  kPopDeviceInformation,
  kPopDateRange,
  kPopSeparator1,
  kPopAddDevices,
  kPopFilter,
  kPopSeparator2,
  kPopChooseFields,
  kPopSeparator3,
  kPopCollapse,
  kPopExpand,
  kPopSeparator4,
  kPopExplore,
  kPopRemoteDesktop,
  kPopMonitors,
  kPopResponses,
  kPopEventLog,
  kPopSeparator5,
  kPopPing,
  kPopSendMessage,
  kPopShutdown,
  kPopWakeOnLan,
  kPopSendMail,
  kPopSeparator6,
  kPopCopy,
  kPopItemCount
};

bool IsPopUpSeparator(int item);

// Tags of the commands.
inline constexpr int32_t kTagPing = 11;
inline constexpr int32_t kTagSendMail = 81;
inline constexpr int32_t kTagRdpNormal = 49;
inline constexpr int32_t kTagRdpConsole = 50;
inline constexpr int32_t kTagWakeOnLan = 983041;  // {15, 1}
inline constexpr int32_t kTagSendMessage = 983042;
inline constexpr int32_t kTagShutdown = 983043;

// A selected row of the active list: its record (null for a placeholder
// row without one).
struct PopUpRow {
  const DynamicData* record = nullptr;
};

struct PopUpState {
  std::array<bool, kPopItemCount> visible{};
  std::vector<PopUpEntry> deviceInformation;
  std::vector<PopUpEntry> explore;
  int32_t focusedId = 0;
  std::vector<uint32_t> selectedIds;
};

struct PopUpContext {
  MainPage page = MainPage::kDashboard;
  bool hasList = false;  // the active page has a list
  int32_t connectMax = 26;
  bool rdpClient = true;  // a remote-desktop client is available
  // The device ids linked to a user record (the settings object's reader).
  std::function<std::vector<uint32_t>(const DynamicData&)> linkedIds;
};

// What the menu shows for the selection (PreparePopUp). Without a list
// nothing is visible.
PopUpState PreparePopUp(const PopUpContext& context, std::span<const PopUpRow> selected, EngineData& model);

// Step 9 of the preparation: hides every separator that would lead the menu
// or follow another visible separator.
void RuleSeparators(std::array<bool, kPopItemCount>& visible);

// An order a command posts, with the names it carries when it has them (the
// order's own copy, handed over as its payload).
struct PopUpOrder {
  TovaOrderItem order;
  std::optional<std::string> names;

  friend bool operator==(const PopUpOrder&, const PopUpOrder&) = default;
};

// The orders of a command item (DoSomething) other than Expand and
// Collapse: `tag` and `caption` are the item's, `selectedIds` the ids the
// pop-up kept.
std::vector<PopUpOrder> PopUpCommandOrders(int32_t tag, const std::string& caption,
                                           std::span<const uint32_t> selectedIds, EngineData& model);

// The order of an item of "Device information" (DoSomethingElse): a domain
// for a negative tag, else the device or user with that id; none when the
// model lacks it.
std::optional<TovaOrderItem> DeviceInformationOrder(int32_t tag, EngineData& model);

// The double click on a monitor-list or event row (MonitorListDblClick):
// the monitors page of the row's device or user, or of an event's source.
// `rowFlags` are the row's flags, `record` its record.
std::optional<TovaOrderItem> MonitorRowOrder(uint16_t rowFlags, const void* record, EngineData& model);

}  // namespace qv
