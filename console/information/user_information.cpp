#include "console/information/user_information.h"

#include <filesystem>

#include "common/base/fixed_text.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/console_tools.h"
#include "console/information/device_pages.h"

namespace qv {

namespace {

// DisplayName's option: users show "full name (name)".
constexpr int kUserDisplayOption = 1;
// A user's option bit that enables mail to it ("Send mail").
constexpr uint32_t kUserMailEnabled = 0x20;

}  // namespace

UserInformation::UserInformation(ClientSetupData& settings) : settings_(settings) {}

EngineData& UserInformation::Model() const { return *settings_.Model(); }

bool UserInformation::Load(uint32_t userId) {
  const DynamicData* found = userId != 0 ? Model().FindNode(nullptr, userId, true) : nullptr;
  if (found == nullptr || !found->IsUser()) return false;
  if (found->recordId != user_.recordId) devices_.clear();
  user_ = *found;
  baseline_ = *found;
  return true;
}

bool UserInformation::Reload() {
  const DynamicData* found = user_.recordId != 0 ? Model().FindNode(nullptr, user_.recordId, true) : nullptr;
  if (found == nullptr || !found->IsUser()) return false;
  user_ = *found;
  baseline_ = *found;
  return true;
}

const DomainWorkGroup* UserInformation::Domain() const {
  return Model().FindDomain(static_cast<int16_t>(user_.basic.domainId));
}

const DomainWorkGroup* UserInformation::DirectoryDomain() const {
  const DomainWorkGroup* domain = Domain();
  if (domain == nullptr || (domain->flags & kDwgDirectoryEnabled) == 0 || domain->id < 0) return nullptr;
  return domain;
}

bool UserInformation::ChangesDenied() const { return settings_.IsChangeDenied(); }

bool UserInformation::HidesNotes() const { return RestrictsNotesPage(Model()); }

std::string UserInformation::DisplayName() const { return Utf16ToUtf8(user_.DisplayName(kUserDisplayOption)); }

std::string UserInformation::Folder() const { return settings_.NodeFolder(&user_); }

const std::vector<UsedDevice>& UserInformation::LoadDevices() {
  std::vector<uint32_t> ids;
  if (Loaded()) settings_.ReadLinkedIds(user_, ids);
  devices_ = UsedDevices(Model(), ids, user_.recordId);
  return devices_;
}

UserMenus UserInformation::BuildMenus() const {
  UserMenus menus;
  const std::string folder = Folder();
  if (!folder.empty()) {
    menus.eventFile = (std::filesystem::path(folder) / "Events.csv").string();
    std::error_code ignored;
    menus.eventFileExists = std::filesystem::is_regular_file(menus.eventFile, ignored);
  }
  menus.changesDenied = ChangesDenied();
  menus.lockedToDomain = (user_.flags & kDdLockedToDomain) != 0;
  menus.directoryConsoleShown = ToolCommandFor(kDirectoryConsoleTag, settings_.toolCommands).has_value();
  menus.directoryConsoleEnabled = DirectoryDomain() != nullptr;
  menus.mailShown = (user_.optionsB & kUserMailEnabled) != 0 && !Model().NodeMailAddress(&user_, false).empty();
  return menus;
}

std::optional<DeviceToolOrder> UserInformation::ToolOrder(UserTool tool, uint32_t deviceId) const {
  const auto order = [](int32_t group, int32_t command, OrderValue data, bool replace) {
    return DeviceToolOrder{TovaOrderItem{group, command, data, 0, nullptr}, replace};
  };
  const auto tagged = [&order](int32_t tag) { return order(tag >> 16, tag & 0xFFFF, 0, true); };
  switch (tool) {
    case UserTool::kDeviceInformation: {
      const DynamicData* device = deviceId != 0 ? Model().FindNode(nullptr, deviceId, false) : nullptr;
      if (device == nullptr || device->IsUser()) return std::nullopt;
      return order(1, 1, static_cast<OrderValue>(deviceId), false);
    }
    case UserTool::kDomainInformation:
      return order(17, 1, static_cast<int16_t>(user_.basic.domainId), false);
    case UserTool::kSendMail: return order(0, 81, static_cast<OrderValue>(user_.recordId), true);
    case UserTool::kMonitorWizard: return tagged(kMonitorWizardTag);
    case UserTool::kResponseWizard: return tagged(kResponseWizardTag);
    case UserTool::kDirectoryConsole: return tagged(kDirectoryConsoleTag);
  }
  return std::nullopt;
}

}  // namespace qv
