#include "console/settings/security_page.h"

#include <algorithm>
#include <utility>

#include "common/base/counted_array.h"
#include "common/base/fixed_text.h"
#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "common/records/ping_result.h"
#include "common/records/response_object.h"
#include "common/records/security_object.h"
#include "console/framework/tree_node_helpers.h"
#include "console/settings/name_order.h"

namespace qv {

namespace {

std::string YesNoLine(const char* head, bool usable) { return std::string(head) + (usable ? "Yes" : "No") + "'"; }

constexpr uint16_t kGroupRowFlags = kTreeRowBold;
constexpr uint16_t kOnlineRowFlags = 1u << 8;   // colour group 1
constexpr uint16_t kOfflineRowFlags = 4u << 8;  // colour group 4

}  // namespace

std::string LoginListCaption(const SecurityObject& login) {
  std::string caption = login.GetCaption(true);
  if (login.IsDisabled()) caption += kLoginDisabledSuffix;
  return caption;
}

std::vector<LoginItem> LoginItems(const EngineData& model) {
  std::vector<LoginItem> items;
  for (const auto& login : model.Logins()) {
    if (!login->IsDeleted()) items.push_back({LoginListCaption(*login), login->id});
  }
  SortByNameIgnoringCase(items, [](const LoginItem& item) -> const std::string& { return item.caption; });
  return items;
}

LoginUses CollectLoginUses(const EngineData& model, std::int32_t id) {
  LoginUses uses;
  uses.count = model.CountSecurityObjectUses(id, kLoginUsesNodes | kLoginUsesMonitors | kLoginUsesResponses,
                                             &uses.nodes, &uses.monitors, &uses.responses);
  if (uses.count == 0) return uses;  // unused, or no such login
  uses.engineDefault = model.store.defaultLoginId == id;
  uses.mailServer = model.RegistrySettings().SmtpLogin() == id;
  return uses;
}

std::string LoginInUseText(const LoginUses& uses) {
  if (uses.count == 0) return {};
  std::vector<std::string> parts;
  if (uses.engineDefault) parts.emplace_back("the engine's default login");
  std::uint32_t devices = 0;
  for (std::uint32_t i = 0; i < uses.nodes.Count(); ++i) devices += uses.nodes[i]->IsUser() ? 0 : 1;
  const auto counted = [&parts](std::uint32_t n, const char* one, const char* many) {
    if (n > 0) parts.push_back(std::to_string(n) + " " + (n == 1 ? one : many));
  };
  counted(devices, "device", "devices");
  counted(uses.nodes.Count() - devices, "user", "users");
  counted(uses.monitors.Count(), "monitor", "monitors");
  counted(uses.responses.Count(), "response", "responses");
  if (uses.mailServer) parts.emplace_back("the mail server");
  std::string text = "Cannot be deleted: used by ";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
    text += parts[i];
  }
  return text;
}

LoginDetails ShowLoginDetails(EngineData& model, std::int32_t id, RowTree& usage) {
  usage.Clear();
  LoginDetails details;
  details.usageText = "Usage";
  const SecurityObject* login = model.FindSecurityObject(id);
  if (login == nullptr || login->IsDeleted()) return details;
  details.found = true;
  const LoginUses uses = CollectLoginUses(model, id);
  details.uses = uses.count;
  const std::string description = login->Description();
  if (!description.empty()) details.lines.push_back("Name: '" + description + "'");
  details.lines.push_back("Username: '" + login->UserNameUtf8() + "'");
  details.disabled = login->IsDisabled();
  if (details.disabled) details.lines.push_back("[Disabled]");
  details.lines.push_back(YesNoLine("WMI: '", (login->flags & kLoginNotForWmi) == 0));
  details.lines.push_back(YesNoLine("SNMP: '", (login->flags & kLoginNotForSnmp) == 0));
  details.lines.push_back(YesNoLine("SMTP: '", (login->flags & kLoginNotForSmtp) == 0));
  details.deleteEnabled = details.uses == 0;
  details.deleteNote = LoginInUseText(uses);
  details.usageText = "Usage count: " + std::to_string(details.uses);

  const CountedArray<DynamicData*>& nodes = uses.nodes;
  const CountedArray<MonitorObject*>& monitors = uses.monitors;
  const CountedArray<ResponseObject*>& responses = uses.responses;
  // One row per use and at most five group rows: room for all at once, so
  // that a large usage list never moves its rows while growing.
  usage.Reserve(static_cast<size_t>(nodes.Count()) + monitors.Count() + responses.Count() + 2 + 5);
  RowId devices = RowTree::kNoRow;
  RowId users = RowTree::kNoRow;
  for (std::uint32_t i = 0; i < nodes.Count(); ++i) {
    const DynamicData* node = nodes[i];
    const bool user = node->IsUser();
    RowId& group = user ? users : devices;
    if (group == RowTree::kNoRow) {
      group = AddTreeNode(usage, nullptr, RowTree::kNoRow, user ? "Users" : "Devices", "", kGroupRowFlags, 0, nullptr);
    }
    const uint16_t ping = node->basic.pingResult;
    const uint16_t colour = (ping == 0 || PingIsOffline(ping)) ? kOfflineRowFlags : kOnlineRowFlags;
    // The row whole, id included, moved in by one append (no lookup or
    // copy afterwards).
    TreeRowRecord row;
    row.caption = Utf16ToUtf8(node->DisplayName(user ? 1 : 0));
    row.flags = static_cast<uint16_t>(colour | (kTreeRowDeviceOrUser << 4));
    row.imageIndex = static_cast<int16_t>(node->ImageIndex(true));
    row.record = node;
    row.id = static_cast<int32_t>(node->recordId);
    usage.AppendRow(group, std::move(row));
  }
  if (monitors.Count() > 0) {
    const RowId group = AddTreeNode(usage, nullptr, RowTree::kNoRow, "Monitors", "", kGroupRowFlags, 0, nullptr);
    for (std::uint32_t i = 0; i < monitors.Count(); ++i) {
      AddTreeNode(usage, nullptr, group, monitors[i]->GetName(), "", kTreeRowMonitor << 4, 0, monitors[i]);
    }
  }
  if (responses.Count() > 0) {
    const RowId group = AddTreeNode(usage, nullptr, RowTree::kNoRow, "Responses", "", kGroupRowFlags, 0, nullptr);
    for (std::uint32_t i = 0; i < responses.Count(); ++i) {
      AddTreeNode(usage, nullptr, group, responses[i]->GetName(), "", kTreeRowResponse << 4, 0, responses[i]);
    }
  }
  if (uses.engineDefault || uses.mailServer) {
    const RowId group = AddTreeNode(usage, nullptr, RowTree::kNoRow, "Settings", "", kGroupRowFlags, 0, nullptr);
    if (uses.engineDefault) AddTreeNode(usage, nullptr, group, kEngineDefaultUseCaption, "", 0, 0, nullptr);
    if (uses.mailServer) AddTreeNode(usage, nullptr, group, kMailServerUseCaption, "", 0, 0, nullptr);
  }
  return details;
}

std::string LoginTestDeviceText(EngineData& model, std::uint32_t deviceId) {
  const DynamicData* device = deviceId == 0 ? nullptr : model.FindNode(nullptr, deviceId, false);
  return device != nullptr ? device->Name() : ".";
}

std::optional<TovaOrderItem> UsageRowOrder(EngineData& model, const TreeRowRecord& row) {
  if (row.id == 0) return std::nullopt;
  const auto id = static_cast<std::uint32_t>(row.id);
  const DynamicData* node = model.FindNode(nullptr, id, true);
  if (node == nullptr) return std::nullopt;
  const int type = node->basic.deviceType;
  if (type == 0) return TovaOrderItem{2, 1, static_cast<OrderValue>(id), 0, nullptr};
  if (type >= 1 && type <= 19) return TovaOrderItem{1, 1, static_cast<OrderValue>(id), 0, nullptr};
  return std::nullopt;
}

std::vector<RowTree::RowId> UsageRowsInListOrder(const RowTree& usage) {
  std::vector<RowTree::RowId> rows;
  rows.reserve(usage.Size());
  for (const RowTree::RowId group : usage.Children(RowTree::kNoRow)) {
    for (const RowTree::RowId row : usage.Children(group)) rows.push_back(row);
  }
  return rows;
}

}  // namespace qv
