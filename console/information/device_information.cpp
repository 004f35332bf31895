#include "console/information/device_information.h"

#include <filesystem>
#include <utility>

#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "common/records/audit_information.h"
#include "common/records/domain_work_group.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/console_services.h"
#include "console/framework/console_tools.h"
#include "console/information/device_overview.h"
#include "console/information/device_pages.h"
#include "console/lists/record_audit_facts.h"
#include "console/lists/selection_boxes.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {

namespace {

constexpr int kMenuTypeLimit = 31;  // "Device type" offers the codes 1 to 31

}  // namespace

DeviceInformation::DeviceInformation(ClientSetupData& settings)
    : settings_(settings), history_(HistoryHeadReader::Of(settings)) {}

EngineData& DeviceInformation::Model() const { return *settings_.Model(); }

bool DeviceInformation::Load(uint32_t deviceId) {
  EngineData& model = Model();
  const DynamicData* found =
      deviceId != 0 && model.FirstDevice() != nullptr ? model.FindNode(model.FirstDevice(), deviceId, false) : nullptr;
  if (found == nullptr || found->IsUser()) return false;
  if (found->recordId != device_.recordId) {
    history_.Clear();  // another device: its heads are not these
    users_.clear();
  }
  device_ = *found;
  baseline_ = *found;
  return true;
}

std::optional<bool> DeviceInformation::Reload() {
  EngineData& model = Model();
  const DynamicData* found = device_.recordId != 0 && model.FirstDevice() != nullptr
                                 ? model.FindNode(model.FirstDevice(), device_.recordId, false)
                                 : nullptr;
  if (found == nullptr || found->IsUser()) return std::nullopt;
  const bool unchanged = found->basic.recorded == device_.basic.recorded;
  device_ = *found;
  baseline_ = *found;
  return unchanged;
}

const DomainWorkGroup* DeviceInformation::Domain() const {
  return Model().FindDomain(static_cast<int16_t>(device_.basic.domainId));
}

bool DeviceInformation::ChangesDenied() const { return settings_.IsChangeDenied(); }

bool DeviceInformation::HidesNotes() const { return RestrictsNotesPage(Model()); }

DeviceMenus DeviceInformation::BuildMenus() const {
  DeviceMenus menus;
  const std::string folder = settings_.NodeFolder(&device_);
  if (!folder.empty()) {
    menus.eventFile = (std::filesystem::path(folder) / "Events.csv").string();
    std::error_code ignored;
    menus.eventFileExists = std::filesystem::is_regular_file(menus.eventFile, ignored);
  }
  menus.changesDenied = ChangesDenied();
  menus.lockedToDomain = (device_.flags & kDdLockedToDomain) != 0;
  for (const DeviceTypeChoice& choice : DeviceTypeChoices()) {
    if (choice.type > kMenuTypeLimit) continue;
    menus.types.push_back({choice.name, choice.type, choice.imageIndex, choice.type == device_.basic.deviceType});
  }
  menus.explore = ExploreEntries(device_);
  for (const ToolMenuItem& item : ExternalToolMenu(settings_.toolCommands, ToolProgramFound)) {
    if (item.tag == kRemoteSessionTool) menus.remoteDesktopShown = item.shown;
  }
  return menus;
}

int DeviceInformation::AddDetectedUser(uint32_t userId) {
  const uint32_t id = userId & DeviceHistory::kOwnerMask;
  for (const DetectedUser& user : users_) {
    if (user.id == id) return 0;
  }
  const DynamicData* user = id != 0 ? FindUserRecord(Model(), id) : nullptr;
  if (user == nullptr) return -1;
  std::string caption = UserCaption(*user);
  if ((user->flags & kDdUserInDirectory) == 0) caption += " [Local user]";
  if (id == (device_.basic.loggedOnUserId & DeviceHistory::kOwnerMask)) caption += " [Current user]";
  users_.push_back({id, std::move(caption)});
  return 1;
}

std::string DeviceInformation::ExploreShare(int32_t tag, const std::string& caption, ShellService* shell) const {
  const std::string letters = TextTools::ReplaceAll(caption, "&", "");
  const char letter = letters.empty() ? '\0' : letters.front();
  return qv::ExploreShare(ExploreHost(device_, tag), letter, shell);
}

std::optional<DeviceToolOrder> DeviceInformation::ToolOrder(DeviceTool tool, uint32_t userId) const {
  const auto id = static_cast<OrderValue>(device_.recordId);
  const auto post = [](int32_t group, int32_t command, OrderValue data) {
    return DeviceToolOrder{TovaOrderItem{group, command, data, 0, nullptr}, false};
  };
  const auto replace = [](int32_t group, int32_t command, OrderValue data) {
    return DeviceToolOrder{TovaOrderItem{group, command, data, 0, nullptr}, true};
  };
  const auto tagged = [&replace](int32_t tag) { return replace(tag >> 16, tag & 0xFFFF, 0); };
  switch (tool) {
    case DeviceTool::kRemoteDesktop: return post(0, 49, id);
    case DeviceTool::kDomainInformation: return post(17, 1, static_cast<uint16_t>(device_.basic.domainId));
    case DeviceTool::kLoggedOnUser: {
      const uint32_t user = device_.basic.loggedOnUserId & DeviceHistory::kOwnerMask;
      if (user == 0) return std::nullopt;
      return post(2, 1, static_cast<OrderValue>(user));
    }
    case DeviceTool::kDetectedUser: return replace(2, 1, static_cast<OrderValue>(userId));
    case DeviceTool::kSendMessage: return replace(15, 2, id);
    case DeviceTool::kShutdown: return replace(15, 3, id);
    case DeviceTool::kWakeOnLan: return replace(15, 1, id);
    case DeviceTool::kPing: {
      // The ping window gets its own copy of the name: the text outlives
      // this window and is freed with the order.
      auto name = std::make_shared<std::string>(device_.Name());
      DeviceToolOrder order = replace(10, 11, reinterpret_cast<OrderValue>(name.get()));
      order.order.payload = std::move(name);
      return order;
    }
    case DeviceTool::kEditSettings: return tagged(kEditSettingsTag);
    case DeviceTool::kMonitorWizard: return tagged(kMonitorWizardTag);
    case DeviceTool::kResponseWizard: return tagged(kResponseWizardTag);
  }
  return std::nullopt;
}

DeviceToolOrder BrowseWmiOrder(uint32_t deviceId, const std::string& query, const std::string& nameSpace) {
  auto text = std::make_shared<std::string>(query + "|" + nameSpace);
  DeviceToolOrder order{TovaOrderItem{4, 2, static_cast<OrderValue>(deviceId),
                                      reinterpret_cast<OrderValue>(text.get()), nullptr},
                        true};
  order.order.payload = std::move(text);
  return order;
}

void DeviceInformation::FillAddressFromAudit() {
  if (device_.plus.identity.ipv4 != 0) return;
  if (const auto audit = NewestAudit()) {
    const uint32_t address = RecordAuditFactsOf(*audit).ipv4;
    if (address != 0) device_.plus.identity.ipv4 = address;
  }
}

std::shared_ptr<const Audit_Information> DeviceInformation::NewestAudit() const {
  if (device_.auditLocator == 0) return nullptr;
  return settings_.LoadAuditInformation(static_cast<uint32_t>(device_.auditLocator),
                                        static_cast<uint32_t>(device_.auditLocator >> 32), device_.auditLength);
}

}  // namespace qv
