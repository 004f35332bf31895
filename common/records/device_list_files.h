// Which files of a folder are device lists: the one name matcher of the
// engine's list reader and the console's list editor. A list file is
// "<name>_QV.xml" (kind 0, XML), "qv2_net_<name>.txt" (kind 1, network) or
// "qv2_pc_<name>.txt" (kind 2, computer), ASCII case ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr int kDeviceListKindXml = 0;
inline constexpr int kDeviceListKindNetwork = 1;
inline constexpr int kDeviceListKindComputer = 2;
// Files of this size or more are never read as lists.
inline constexpr std::uint64_t kDeviceListFileLimit = 4ull << 30;

// Whether a file name is a list file of the kind.
bool MatchesDeviceListKind(int kind, std::string_view fileName);

// The list file names of a folder for the kinds asked, kind by kind (XML,
// network, computer), each kind's names sorted. At most `limit` directory
// entries are examined in all, the count running across the kinds; each
// kind looks at its first entry in any case. Folders, and regular files of
// kDeviceListFileLimit bytes or more, are skipped; a symbolic link, a named
// pipe or anything else at a list's name is named (the list's reader
// refuses it and says why). An unreadable folder gives none.
std::vector<std::string> FindDeviceListFiles(const std::string& folder, bool xml, bool network, bool computer,
                                             int limit = 256);

}  // namespace qv
