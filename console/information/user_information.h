// UserInformation: the user information window (TUserInformation) without
// its widgets. It holds the window's copy of the user record and what the
// frame derives from it: loading and reloading the copy by id (a device's
// id is refused), the menus (event file, "Lock to domain", the directory
// console item) and the orders of the window's commands.
//
// The copy is a whole record taken from the model, never chained. The
// domain is looked up in the model whenever it is asked for, so a new mount
// never leaves a stale pointer.
//
// Not thread-safe; the user-interface thread owns it, and the settings
// object (with its model) outlives it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/records/dynamic_data.h"
#include "console/information/device_information.h"
#include "console/information/user_timeline.h"

namespace qv {

class ClientSetupData;
class DomainWorkGroup;
class EngineData;

// What BuildMenus decides.
struct UserMenus {
  std::string eventFile;  // the user's "Events.csv"; empty without a folder
  bool eventFileExists = false;
  bool lockedToDomain = false;      // bit 21 of the flag word
  bool changesDenied = false;       // every changing item disabled
  bool directoryConsoleShown = false;    // "Tool_45" names a program
  bool directoryConsoleEnabled = false;  // the user's domain is a directory domain
  bool mailShown = false;  // mail is enabled for the user and it has an address
};

// The commands of the window that post orders.
enum class UserTool {
  kDeviceInformation,  // post {1, 1}, the device id
  kDomainInformation,  // post {17, 1}
  kSendMail,           // replace {0, 81}, the user id
  kMonitorWizard,      // replace {12, 1}
  kResponseWizard,     // replace {13, 1}
  kDirectoryConsole,   // replace {0, 45}
};

// The Tag of the directory console item ({0, 45}).
inline constexpr int32_t kDirectoryConsoleTag = 45;

class UserInformation {
 public:
  explicit UserInformation(ClientSetupData& settings);

  // Commands 1 to 4: copies the user with that id from the model's user
  // chain. False (the copy unchanged) when no record has the id or the
  // record is a device.
  bool Load(uint32_t userId);
  // DataChanged: the user looked up again and copied over the copy and the
  // baseline; false when it is gone (merged or deleted elsewhere).
  bool Reload();
  bool Loaded() const { return user_.recordId != 0; }
  const DynamicData& User() const { return user_; }
  // The copy that the editable pages change; nothing reaches the model or
  // the commit file before the user commits send it.
  DynamicData& EditUser() { return user_; }
  // The user as Load or Reload read it, or as the last commit left it:
  // what a commit's field mark is computed against
  // (DeviceInformation::Baseline).
  DynamicData& Baseline() { return baseline_; }
  uint32_t UserId() const { return user_.recordId; }
  const DomainWorkGroup* Domain() const;
  // A domain the directory serves: found, directory-enabled, id not
  // negative.
  const DomainWorkGroup* DirectoryDomain() const;
  EngineData& Model() const;
  ClientSetupData& Settings() const { return settings_; }
  bool ChangesDenied() const;
  bool HidesNotes() const;
  // "full name (name)" with a full name, else the name.
  std::string DisplayName() const;

  UserMenus BuildMenus() const;
  // The devices of the user's usage list found in the model, read anew
  // (FillDeviceLists); Devices keeps the last read.
  const std::vector<UsedDevice>& LoadDevices();
  const std::vector<UsedDevice>& Devices() const { return devices_; }
  // The per-user folder (ClientSetupData::NodeFolder); empty without one.
  std::string Folder() const;
  // The order of a command; none where it has nothing to name. `deviceId`
  // is the device of kDeviceInformation (none when it is not in the model).
  std::optional<DeviceToolOrder> ToolOrder(UserTool tool, uint32_t deviceId = 0) const;

 private:
  ClientSetupData& settings_;
  DynamicData user_;
  DynamicData baseline_;
  std::vector<UsedDevice> devices_;
};

}  // namespace qv
