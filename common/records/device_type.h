// The device type byte of a device or user record: codes, display names and
// the base index of each kind in the console's image list (four images per
// kind: normal, alert, events, offline). Pure functions; safe from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

enum DeviceType : uint8_t {
  kDeviceUser = 0,
  kDeviceComputer = 1,
  kDeviceLaptop = 2,
  kDeviceServer = 3,
  kDeviceVirtualServer = 4,
  kDeviceDatabaseServer = 5,
  kDeviceMailServer = 6,
  kDeviceLdapServer = 7,
  kDeviceFileServer = 8,
  kDeviceTerminalServer = 9,
  kDeviceNetworkDevice = 10,
  kDevicePrinter = 11,
  kDeviceRouter = 12,
  kDeviceSwitch = 13,
  kDeviceFirewall = 14,
  kDeviceHub = 15,
  kDeviceWebServer = 20,
  kDeviceLastServerKind = 28,  // 21 to 28: server kinds without a name yet
  kDeviceSpecialPurpose = 99,  // also the pseudo type of IP-range monitor targets
  kDeviceVolatile = 100,
  kDeviceDomain = 125,
  kDeviceList = 126,
  kDeviceRenegade = 127,
};

// The kind's name ("Computer", "Web server"...); "" for codes without one.
std::string DeviceTypeName(int code);

// Image base of the kind plus the state offset, the first that applies:
// offline +3, events +2, alert +1. Whether a user belongs to a domain does not
// change the image.
int DeviceTypeImageIndex(int code, bool offline, bool hasEvents, bool domainUser, bool alert);

// Codes 3 to 9 and 20 to 28.
constexpr bool IsServerKind(int code) { return (code >= 3 && code <= 9) || (code >= 20 && code <= 28); }
// Codes 1 and 2 and the server kinds: the machines that monitors needing a
// Windows machine accept.
constexpr bool IsWindowsMachineKind(int code) { return code == 1 || code == 2 || IsServerKind(code); }

}  // namespace qv
