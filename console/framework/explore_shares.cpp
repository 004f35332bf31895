#include "console/framework/explore_shares.h"

#include <algorithm>
#include <optional>

#include "common/records/dynamic_data.h"
#include "console/framework/console_services.h"
#include "console/framework/console_tools.h"

namespace qv {

std::vector<PopUpEntry> ExploreEntries(const DynamicData& device) {
  const int fixed = device.maxDrive & 0x7F;
  const int drives = fixed == 0 ? kMaxDriveLetters : std::min(fixed, kMaxDriveLetters);
  const auto shares = [drives](int32_t tag) {
    std::vector<PopUpEntry> children;
    for (int i = 0; i < drives; ++i) {
      children.push_back({std::string(1, static_cast<char>('A' + i)) + "$", -1, tag, false, {}});
      if (i == 1) children.push_back({"", -1, 0, true, {}});
    }
    return children;
  };
  std::vector<PopUpEntry> entries;
  const DeviceIdentity& id = device.plus.identity;
  if (id.IPv4Text() != device.Name()) entries.push_back({"Name", -1, 0, false, shares(kTagExploreName)});
  if (id.ipv4 != 0) entries.push_back({"IPv4 address", -1, 0, false, shares(kTagExploreIPv4)});
  const auto words = id.IPv6Words();
  if (std::any_of(words.begin(), words.end(), [](uint32_t w) { return w != 0; })) {
    entries.push_back({"IPv6 address", -1, 0, false, shares(kTagExploreIPv6)});
  }
  return entries;
}

std::string ExploreHost(const DynamicData& device, int32_t tag) {
  switch (tag) {
    case kTagExploreName: return device.Name();
    case kTagExploreIPv4: return device.plus.identity.IPv4Text();
    case kTagExploreIPv6: return "[" + device.plus.identity.IPv6Text() + "]";
    default: return {};
  }
}

std::string ExploreShare(const std::string& host, char letter, ShellService* shell) {
  const std::optional<std::string> address = AdminShareAddress(host, letter);
  if (!address) return RefusedHostText(host);
  const bool opened = shell != nullptr && shell->Open(*address);
  return opened ? "Exploring: " + *address : "Error exploring: " + *address + ": the desktop refused it";
}

}  // namespace qv
