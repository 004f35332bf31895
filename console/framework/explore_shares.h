// The "Explore" submenus of a device and the share each of their items
// opens: the entries of a menu built at run time, shared by the main
// window's pop-up menu and the device window's "Explore" menu.
//
// Pure functions but ExploreShare, which hands the address to the desktop;
// the user-interface thread runs it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class DynamicData;
class ShellService;

// The Tags of the Explore items: by the device's name, IPv4 or IPv6 text.
inline constexpr int32_t kTagExploreName = 51;
inline constexpr int32_t kTagExploreIPv4 = 52;
inline constexpr int32_t kTagExploreIPv6 = 53;

// At most this many drive shares ("A$" to "Z$") are offered.
inline constexpr int kMaxDriveLetters = 26;

// One entry of a submenu built at run time; a separator has no caption.
struct PopUpEntry {
  std::string caption;
  int32_t image = -1;
  int32_t tag = 0;
  bool separator = false;
  std::vector<PopUpEntry> children;
};

// The "Explore" submenus of a device: "Name" (when the name is not its IPv4
// text), "IPv4 address" and "IPv6 address" where set, each with one item
// per drive share ("A$" on, Tag 51, 52 or 53) and a separator after the
// second. The drives are the low 7 bits of the highest-drive byte, 26 for 0,
// and never more than 26 (A to Z).
std::vector<PopUpEntry> ExploreEntries(const DynamicData& device);
// The host an Explore Tag names: the device name (51), its IPv4 text (52)
// or its IPv6 text in brackets (53); "" for any other Tag.
std::string ExploreHost(const DynamicData& device, int32_t tag);
// Opens the administrative share of `letter` on `host` with the shell, when
// the host is a host name or address (a name from the network never reaches
// the shell otherwise). Answers the status text: "Exploring: <address>",
// "Error exploring: <address>: the desktop refused it", or the refusal.
std::string ExploreShare(const std::string& host, char letter, ShellService* shell);

}  // namespace qv
