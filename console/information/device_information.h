// DeviceInformation: the device information window (TDeviceInfo) without
// its widgets. It holds the window's copy of the device record and what the
// frame derives from it: loading and reloading the copy by id, the menus
// (event file, "Lock to domain", "Device type", "Explore"), "Detected
// users", the share that an Explore item opens, the orders of the tool
// commands, and the device's cached history heads (DeviceHistory).
//
// The copy is a whole record taken from the model, never chained (copying a
// DynamicData copies its image only). The domain is looked up in the model
// whenever it is asked for, so a new mount never leaves a stale pointer.
//
// Orders that carry a text (the ping window's device name, the WMI
// browser's query) carry their own copy as the order's payload, so the text
// outlives the window and an order dropped unread frees it.
//
// Not thread-safe; the user-interface thread owns it, and the settings
// object (with its model) outlives it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/records/dynamic_data.h"
#include "console/framework/explore_shares.h"
#include "console/framework/tova_order.h"
#include "console/information/device_history.h"

namespace qv {

class Audit_Information;
class ClientSetupData;
class DomainWorkGroup;
class EngineData;
class ShellService;

// One item of "Detected users": the user id and its caption.
struct DetectedUser {
  uint32_t id = 0;
  std::string caption;
};

// One item of "Device type".
struct DeviceTypeItem {
  std::string caption;
  int type = 0;
  int image = 0;
  bool checked = false;
};

// What BuildMenus decides.
struct DeviceMenus {
  std::string eventFile;  // the device's "Events.csv"; empty without a folder
  bool eventFileExists = false;
  bool lockedToDomain = false;  // bit 21 of the flag word
  bool changesDenied = false;   // every changing item disabled
  std::vector<DeviceTypeItem> types;
  std::vector<PopUpEntry> explore;  // "Name", "IPv4 address", "IPv6 address"
  bool remoteDesktopShown = false;  // the remote-desktop client's program is found
};

// The tool commands of the window.
enum class DeviceTool {
  kRemoteDesktop,      // post {0, 49}
  kDomainInformation,  // post {17, 1}
  kLoggedOnUser,       // post {2, 1}
  kDetectedUser,       // replace {2, 1}
  kSendMessage,        // replace {15, 2}
  kShutdown,           // replace {15, 3}
  kWakeOnLan,          // replace {15, 1}
  kPing,               // replace {10, 11}, the device name as payload
  kEditSettings,       // replace {11, 1310}
  kMonitorWizard,      // replace {12, 1}
  kResponseWizard,     // replace {13, 1}
};

// An order a tool command posts, and whether it replaces what waits.
struct DeviceToolOrder {
  TovaOrderItem order;
  bool replace = false;
};

// The Tags of the items that post {Tag >> 16, Tag & 0xFFFF}.
inline constexpr int32_t kEditSettingsTag = 722206;   // {11, 1310}
inline constexpr int32_t kMonitorWizardTag = 786433;  // {12, 1}
inline constexpr int32_t kResponseWizardTag = 851969; // {13, 1}

// The WMI browser's order for a device and a query: replace {4, 2}, the
// device id as data, the address of the payload's "query|namespace" in
// extra.
DeviceToolOrder BrowseWmiOrder(uint32_t deviceId, const std::string& query, const std::string& nameSpace);

class DeviceInformation {
 public:
  explicit DeviceInformation(ClientSetupData& settings);

  // Commands 1 to 4: copies the device with that id from the model's device
  // chain. False (the copy unchanged) when no device has the id (a user's
  // id included).
  bool Load(uint32_t deviceId);
  // DataChanged: the record with the copy's id looked up again and copied
  // over the copy and the baseline. None when it is gone; else whether it
  // is unchanged (its change stamp, the first part's `recorded`, equals the
  // copy's).
  std::optional<bool> Reload();
  bool Loaded() const { return device_.recordId != 0; }
  const DynamicData& Device() const { return device_; }
  // The copy that the editable pages change; nothing reaches the model or
  // the commit file before the device commits send it.
  DynamicData& EditDevice() { return device_; }
  // The device as Load or Reload read it, or as the last commit left it:
  // what a commit's field mark is computed against, so that a field the
  // user did not touch is not sent as changed, and a value made again after
  // another console changed it is. The pages write back only the controls
  // the user changed (DeviceSettings::Apply).
  DynamicData& Baseline() { return baseline_; }
  uint32_t DeviceId() const { return device_.recordId; }
  // The device's domain in the model; null when none.
  const DomainWorkGroup* Domain() const;
  EngineData& Model() const;
  ClientSetupData& Settings() const { return settings_; }
  bool ChangesDenied() const;
  // A restricted console whose restriction word has bit 2 shows no Notes.
  bool HidesNotes() const;

  // ---- menus ----
  DeviceMenus BuildMenus() const;
  // AddDetectedUser: 0 when the user is listed already, -1 when no user has
  // the id, else 1.
  int AddDetectedUser(uint32_t userId);
  void ClearDetectedUsers() { users_.clear(); }
  const std::vector<DetectedUser>& DetectedUsers() const { return users_; }
  // The share an Explore item names (Tag 51 name, 52 IPv4, 53 IPv6; the
  // caption "C$", "&" removed), opened with the shell when its host is a
  // host name or address; the status text to show.
  std::string ExploreShare(int32_t tag, const std::string& caption, ShellService* shell) const;

  // ---- tool orders ----
  // The order of a tool command; none where it has nothing to name (no user
  // logged on for kLoggedOnUser). `userId` is the item's user for
  // kDetectedUser.
  std::optional<DeviceToolOrder> ToolOrder(DeviceTool tool, uint32_t userId = 0) const;
  // The WMI browser's order for a query of this device.
  DeviceToolOrder BrowseWmiOrder(const std::string& query, const std::string& nameSpace) const {
    return qv::BrowseWmiOrder(device_.recordId, query, nameSpace);
  }

  // A copy without an IPv4 address takes the one of its newest audit, when
  // it has one.
  void FillAddressFromAudit();

  // ---- pages ----
  // The device's newest audit (through the console's audit cache); null
  // without one.
  std::shared_ptr<const Audit_Information> NewestAudit() const;
  DeviceHistory& History() { return history_; }

 private:
  ClientSetupData& settings_;
  DynamicData device_;
  DynamicData baseline_;
  DeviceHistory history_;
  std::vector<DetectedUser> users_;
};

}  // namespace qv
