// The main window's list of recently mounted databases ("Recent") and the
// size rule for opening the engine's log files.
//
// A Linux path is kept and compared as given: lower-cased it would name
// another file. A Windows-form path (a drive letter, or a "\\server\share"
// path) is kept lower-cased, as that file system compares names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr size_t kRecentLimit = 7;
inline constexpr uint64_t kLocalLogAskAbove = 8388608;   // 8 MB
inline constexpr uint64_t kRemoteLogAskAbove = 2097152;  // 2 MB

bool IsWindowsFormPath(std::string_view path);
// The path as "Recent" keeps it.
std::string RecentForm(std::string_view path);
// -1 for an empty path, 0 when already listed, 1 when appended (the oldest
// entry leaves when the list would hold more than seven).
int AddRecentPath(std::vector<std::string>& recent, std::string_view path);
// The menu caption of an entry: "<file name> (<path>)".
std::string RecentCaption(std::string_view path);
// Whether opening a log file of `size` bytes asks the user first.
bool LogFileNeedsConfirmation(uint64_t size, bool remoteMount);
// The question asked then: "The file is 12.5 MB. Continue launch?".
std::string LogFileQuestion(uint64_t size);

}  // namespace qv
