#include "console/main_window/popup_commands.h"

#include <algorithm>

#include "common/base/fixed_text.h"
#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"

namespace qv {
namespace {

constexpr uint16_t kRowIsNode = 1u << 5;
constexpr uint16_t kRowIsEvent = 1u << 7;

std::string DisplayName(const DynamicData& node) { return Utf16ToUtf8(node.DisplayName(1)); }

}  // namespace

bool IsPopUpSeparator(int item) {
  return item == kPopSeparator1 || item == kPopSeparator2 || item == kPopSeparator3 || item == kPopSeparator4 ||
         item == kPopSeparator5 || item == kPopSeparator6;
}

void RuleSeparators(std::array<bool, kPopItemCount>& visible) {
  bool first = true;
  bool lastWasSeparator = false;
  for (int item = 0; item < kPopItemCount; ++item) {
    if (IsPopUpSeparator(item)) {
      visible[static_cast<std::size_t>(item)] = !first && !lastWasSeparator;
      if (visible[static_cast<std::size_t>(item)]) lastWasSeparator = true;
      continue;
    }
    if (!visible[static_cast<std::size_t>(item)]) continue;
    first = false;
    lastWasSeparator = false;
  }
}

PopUpState PreparePopUp(const PopUpContext& context, std::span<const PopUpRow> selected, EngineData& model) {
  PopUpState state;
  if (!context.hasList) return state;
  auto show = [&state](int item, bool on = true) { state.visible[static_cast<std::size_t>(item)] = on; };

  const bool multi = selected.size() > 1;
  const bool nodePage = context.page == MainPage::kDevices || context.page == MainPage::kUsers;
  show(kPopFilter);
  show(kPopChooseFields);
  show(kPopCollapse);
  show(kPopExpand);
  show(kPopCopy);

  const DynamicData* row = selected.empty() ? nullptr : selected.front().record;
  if (nodePage) {
    state.focusedId = row != nullptr ? static_cast<int32_t>(row->recordId) : 0;
    show(kPopMoreInformation, !multi && state.focusedId != 0);
  }
  if (multi) {
    for (const PopUpRow& r : selected) {
      if (r.record == nullptr || r.record->recordId == 0) continue;
      state.selectedIds.push_back(r.record->recordId);
      row = r.record;  // the last selected row with a record
    }
    state.focusedId = 0;
  } else if (state.focusedId != 0) {
    state.selectedIds.push_back(static_cast<uint32_t>(state.focusedId));
  }

  bool stop = false;
  if (context.page == MainPage::kDevices) show(kPopAddDevices);
  if (nodePage && std::any_of(selected.begin(), selected.end(), [](const PopUpRow& r) { return r.record == nullptr; })) {
    stop = true;  // a placeholder row: only the generic items
  }
  if (!stop && !selected.empty()) {
    switch (context.page) {
      case MainPage::kDevices:
        for (const int item : {kPopChooseFields, kPopRemoteDesktop, kPopPing, kPopSendMessage, kPopShutdown,
                               kPopWakeOnLan, kPopExplore}) {
          show(item);
        }
        show(kPopRemoteDesktop, context.rdpClient);
        show(kPopSendMail, false);
        if (row != nullptr && !multi) {
          if (row->basic.loggedOnUserId != 0 && model.FirstUser() != nullptr) {
            const DynamicData* user = model.FindNode(model.FirstUser(), row->basic.loggedOnUserId, false);
            if (user != nullptr) {
              state.deviceInformation.push_back(
                  {DisplayName(*user), user->ImageIndex(false), static_cast<int32_t>(user->recordId), false, {}});
            }
          }
          if (const DomainWorkGroup* domain = model.FindDomain(static_cast<int16_t>(row->basic.domainId))) {
            state.deviceInformation.push_back({domain->FullName() + " (" + domain->KindText() + ")",
                                               domain->ImageIndex(),
                                               static_cast<int32_t>(0x80000000u | static_cast<uint16_t>(domain->id)),
                                               false,
                                               {}});
          }
        }
        if (row != nullptr) state.explore = ExploreEntries(*row);
        break;
      case MainPage::kUsers:
        show(kPopSendMail);
        show(kPopChooseFields);
        show(kPopExplore, false);
        if (row != nullptr && !multi && context.linkedIds) {
          for (const uint32_t id : context.linkedIds(*row)) {
            const DynamicData* device =
                model.FirstDevice() != nullptr ? model.FindNode(model.FirstDevice(), id, false) : nullptr;
            if (device == nullptr) continue;
            state.deviceInformation.push_back(
                {DisplayName(*device), device->ImageIndex(false), static_cast<int32_t>(device->recordId), false, {}});
          }
        }
        break;
      case MainPage::kMonitors:
        show(kPopExplore, false);
        show(kPopSendMail, false);
        show(kPopEventLog);
        show(kPopMonitors);
        show(kPopResponses);
        break;
      case MainPage::kEvents:
        show(kPopExplore, false);
        show(kPopDateRange);
        break;
      default:
        break;
    }
  }
  show(kPopDeviceInformation, !state.deviceInformation.empty() && !multi);
  RuleSeparators(state.visible);
  return state;
}

std::vector<PopUpOrder> PopUpCommandOrders(int32_t tag, const std::string& caption,
                                           std::span<const uint32_t> selectedIds, EngineData& model) {
  std::vector<PopUpOrder> orders;
  if (selectedIds.empty()) return orders;
  int32_t command = tag;
  int32_t group = 0;
  if (command > 0xE0000) {
    group = 15;
    command = (command & 0xF) + 10;
  }
  if (command == kTagPing || group == 15) {
    std::string names;
    for (const uint32_t id : selectedIds) {
      const DynamicData* device =
          model.FirstDevice() != nullptr ? model.FindNode(model.FirstDevice(), id, false) : nullptr;
      if (device == nullptr) continue;
      if (!names.empty()) names += ";";
      names += device->Name();
    }
    if (group == 0) group = 10;
    PopUpOrder order{{group, command, 0, 0}, std::nullopt};
    if (!names.empty()) order.names = names;
    orders.push_back(order);
    return orders;
  }
  if ((command >= kTagRdpNormal && command <= kTagExploreIPv6) || command == kTagSendMail) {
    OrderValue extra = 0;
    if (command >= kTagExploreName) {
      const std::string letters = TextTools::ReplaceAll(caption, "&", "");
      if (letters.size() >= 2) extra = static_cast<unsigned char>(letters[letters.size() - 2]);
    }
    for (const uint32_t id : selectedIds) orders.push_back({{0, command, static_cast<OrderValue>(id), extra}, std::nullopt});
    return orders;
  }
  orders.push_back({{group, command, 0, 0}, std::nullopt});
  return orders;
}

std::optional<TovaOrderItem> DeviceInformationOrder(int32_t tag, EngineData& model) {
  if (tag < 0) {
    const auto id = static_cast<int16_t>(tag & 0xFFFF);
    if (model.FindDomain(id) == nullptr) return std::nullopt;
    return TovaOrderItem{17, 1, static_cast<OrderValue>(tag & 0xFFFF), 0};
  }
  const DynamicData* node = model.FindNode(nullptr, static_cast<uint32_t>(tag), true);
  if (node == nullptr) return std::nullopt;
  return TovaOrderItem{node->IsUser() ? 2 : 1, 1, static_cast<OrderValue>(node->recordId), 0};
}

std::optional<TovaOrderItem> MonitorRowOrder(uint16_t rowFlags, const void* record, EngineData& model) {
  if (record == nullptr || (rowFlags & (kRowIsNode | kRowIsEvent)) == 0) return std::nullopt;
  const DynamicData* node = nullptr;
  if ((rowFlags & kRowIsEvent) != 0) {
    const auto* event = static_cast<const EventObject*>(record);
    node = model.FindNode(nullptr, event->Source() & kEventSourceIdMask, true);
  } else {
    node = static_cast<const DynamicData*>(record);
  }
  if (node == nullptr) return std::nullopt;
  return TovaOrderItem{node->IsUser() ? 2 : 1, 2, static_cast<OrderValue>(node->recordId), 0};
}

}  // namespace qv
