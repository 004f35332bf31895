#include "common/base/mac_address.h"

#include <cstdio>

#include "platform/ascii_chars.h"

namespace qv::SystemTools {
namespace {

constexpr int64_t kSmallestMac = 0xFFFFF;  // below: a plain number, not an address

struct VendorPrefix {
  uint32_t prefix;
  const char* vendor;
};

constexpr VendorPrefix kVendors[] = {
    {0x005056, "VMware"},  {0x000C29, "VMware"},       {0x005068, "VMware"}, {0x000569, "VMware"},
    {0x0003FF, "Microsoft"}, {0x00155D, "Hyper-V"},    {0x001C42, "Parallells"},
    {0x000F4B, "Virtual Iron"}, {0x00163E, "Xen"},      {0x080027, "Sun"},
};

}  // namespace

std::string MacText(int64_t mac, std::optional<std::string_view> fallback) {
  if (mac == 0) return fallback ? std::string(*fallback) : std::string("<n/a>");
  if (mac < kSmallestMac) return "<Error>";
  char buf[18];
  std::snprintf(buf, sizeof buf, "%02X-%02X-%02X-%02X-%02X-%02X", static_cast<unsigned>((mac >> 40) & 0xFF),
                static_cast<unsigned>((mac >> 32) & 0xFF), static_cast<unsigned>((mac >> 24) & 0xFF),
                static_cast<unsigned>((mac >> 16) & 0xFF), static_cast<unsigned>((mac >> 8) & 0xFF),
                static_cast<unsigned>(mac & 0xFF));
  return buf;
}

int64_t ParseMac(std::string_view text, MacMask* maskOut) {
  if (maskOut) *maskOut = 0;
  std::string digits;
  for (char c : text) {
    if (c == ' ' || c == '-' || c == '.' || c == ':' || c == '#') continue;
    digits += c;
  }
  if (digits.size() != 12) return kMacWrongLength;
  int64_t value = 0;
  MacMask mask = 0;
  for (char c : digits) {
    int digit = 0;
    unsigned nibble = 0xF;
    if (c == '*' || c == '?') {
      nibble = 0;
    } else {
      digit = AsciiHexValue(c);
      if (digit < 0) return kMacWrongCharacter;
    }
    value = value * 16 + digit;
    mask = mask * 16 + nibble;
  }
  if (maskOut) *maskOut = mask;
  return value;
}

std::string VirtualMachineVendor(int64_t mac) {
  const auto prefix = static_cast<uint32_t>((static_cast<uint64_t>(mac) >> 24) & 0xFFFFFF);
  for (const auto& entry : kVendors) {
    if (entry.prefix == prefix) return entry.vendor;
  }
  return "";
}

bool IsVirtualMachineMac(int64_t mac) { return !VirtualMachineVendor(mac).empty(); }

}  // namespace qv::SystemTools
