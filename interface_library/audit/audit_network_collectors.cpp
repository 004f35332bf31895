// The network collectors: the adapter configurations, which find the MAC
// address of the adapter carrying the audited IPv4 address and, when asked,
// make a node per IP-enabled configuration; and the adapters, which
// complete those nodes by MAC address and index.
#include <string>

#include <fmt/format.h>

#include "interface_library/audit/audit_collector.h"

namespace qv {

int AuditCollector::CollectNetworkAdapterConfigurations(bool buildNodes) {
  if (result_.networkAdapters != nullptr) return 0;
  static constexpr const char* kNames[] = {"IPEnabled", "IPAddress", "DHCPEnabled", "MACAddress", "Index"};
  const uint32_t ip = result_.ipv4;
  const std::string target = fmt::format("{}.{}.{}.{}", (ip >> 24) & 0xFF, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
  bool targetSeen = false;
  bool macTaken = false;
  int nodes = 0;
  WmiNamespaceConnection* connection = connections_[kCimV2];
  if (StartQuery(connection, "Win32_NetworkAdapterConfiguration", static_cast<int>(std::size(kNames)), true)) {
    bool stopped = false;
    while (!stopped && connection->NextObject()) {
      const WmiObject* object = connection->CurrentObject();
      const auto read = [&](std::size_t index) -> std::optional<AuditValue> {
        const WmiProperty* property = object->Find(kNames[index]);
        if (property == nullptr) return std::nullopt;
        AuditValue value = AuditValueOf(*property);
        if (value.type == kVariantNull) return std::nullopt;
        return value;
      };
      const std::optional<AuditValue> enabled = read(0);
      if (!AuditIsYesNo(enabled) || !enabled->boolean) continue;
      PK_WMI_NetworkAdapter* node = buildNodes ? new PK_WMI_NetworkAdapter() : nullptr;
      try {
        std::string addresses;
        if (auto v = read(1); v && v->type == kVariantArray) {
          for (const AuditValue& element : v->elements) {
            if (element.type != kVariantText) continue;
            if (element.text == target) targetSeen = true;
            if (node != nullptr) {
              if (!addresses.empty()) addresses += ';';
              addresses += element.text;
            }
          }
        }
        if (auto v = read(2); node != nullptr && AuditIsYesNo(v)) node->dhcpEnabled = v->boolean ? 1 : 0;
        if (auto v = read(3); AuditIsText(v)) {
          const uint64_t mac = AuditMacValue(v->text);
          if (node != nullptr) node->macAddress = mac;
          if (targetSeen && !macTaken) {
            result_.macAddress = mac;
            macTaken = true;
          }
        }
        if (auto v = read(4); node != nullptr && AuditIsInteger(v)) node->adapterType = static_cast<uint16_t>(v->integer);
        if (node != nullptr) {
          if (!addresses.empty()) node->addresses = NewAuditText(addresses);
          PushAuditNode(result_.networkAdapters, node);
          ++nodes;
        }
      } catch (...) {
        if (node != nullptr && result_.networkAdapters != node) delete node;
        throw;
      }
      if (!buildNodes && targetSeen) {
        connection->CloseQuery();
        return 0;
      }
    }
  }
  if (!targetSeen) result_.macAddress = ~uint64_t{0};
  if (!buildNodes) return 0;
  result_.adapterCount = static_cast<uint32_t>(nodes);
  return CollectAdapters();
}

int AuditCollector::CollectAdapters() {
  static constexpr const char* kNames[] = {"MACAddress",    "Index",   "Description", "AdapterTypeID",
                                           "NetConnectionID", "NetConnectionStatus", "Speed"};
  int matched = 0;
  ReadRows(connections_[kCimV2], "Win32_NetworkAdapter", true, kNames, [&](const PropertyReader& read) {
    const std::optional<AuditValue> macText = read(0);
    if (!AuditIsText(macText)) return;
    const uint64_t mac = AuditMacValue(macText->text);
    const std::optional<AuditValue> index = read(1);
    if (!AuditIsInteger(index)) return;
    // The configuration node keeps its index in the type field until a row
    // completes it; 0xFFFF then marks it as taken.
    PK_WMI_NetworkAdapter* node = result_.networkAdapters;
    while (node != nullptr && !(node->macAddress == mac && node->adapterType == static_cast<uint16_t>(index->integer))) {
      node = node->next;
    }
    if (node == nullptr) return;
    node->adapterType = 0xFFFF;
    ++matched;
    if (auto v = read(2); AuditIsText(v)) SetAuditTextCopy(node->description, v->text);
    if (auto v = read(3); AuditIsInteger(v)) node->adapterType = static_cast<uint16_t>(v->integer);
    if (auto v = read(4); AuditIsText(v)) SetAuditTextCopy(node->connectionId, v->text);
    if (auto v = read(5); AuditIsInteger(v)) node->connectionStatus = static_cast<uint16_t>(v->integer);
    if (auto v = read(6); AuditIsText(v)) node->speed = static_cast<uint32_t>(AuditDecimal64(v->text) / 1000);
  });
  return matched;
}

}  // namespace qv
