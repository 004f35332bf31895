#include "common/records/device_type.h"

namespace qv {
namespace {

struct DeviceTypeEntry {
  int code;
  const char* name;
  int imageBase;
};

constexpr int kDefaultImageBase = 79;

constexpr DeviceTypeEntry kDeviceTypes[] = {
    {kDeviceUser, "User", 115},
    {kDeviceComputer, "Computer", 59},
    {kDeviceLaptop, "Laptop", 67},
    {kDeviceServer, "Server", 75},
    {kDeviceVirtualServer, "Virtual server", 119},
    {kDeviceDatabaseServer, "Database server", 83},
    {kDeviceMailServer, "Mail server", 99},
    {kDeviceLdapServer, "LDAP server", 95},
    {kDeviceFileServer, "File server", 87},
    {kDeviceTerminalServer, "Terminal server", 123},
    {kDeviceNetworkDevice, "Network device", 79},
    {kDevicePrinter, "Printer", 71},
    {kDeviceRouter, "Router", 103},
    {kDeviceSwitch, "Switch", 107},
    {kDeviceFirewall, "Firewall", 63},
    {kDeviceHub, "Hub", 91},
    {kDeviceWebServer, "Web server", 130},
    {kDeviceSpecialPurpose, "Special purpose", 79},
    {kDeviceVolatile, "Volatile device", 79},
    {kDeviceDomain, "Domain", 79},
    {kDeviceList, "Device list", 79},
    {kDeviceRenegade, "Renegade", 79},
};

const DeviceTypeEntry* Find(int code) {
  for (const auto& entry : kDeviceTypes) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

}  // namespace

std::string DeviceTypeName(int code) {
  const auto* entry = Find(code);
  return entry ? entry->name : "";
}

int DeviceTypeImageIndex(int code, bool offline, bool hasEvents, bool /*domainUser*/, bool alert) {
  const auto* entry = Find(code);
  const int base = entry ? entry->imageBase : kDefaultImageBase;
  if (offline) return base + 3;
  if (hasEvents) return base + 2;
  if (alert) return base + 1;
  return base;
}

}  // namespace qv
