// The pages of the user information window as data: their captions and Tags
// in form order, the groups of its content index, which page each "show
// user" order opens, and which pages offer Apply.
//
// Plain values; safe from any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "console/information/information_index.h"

namespace qv {

// Page Tags as the form gives them (above 1000: folded into a group, see
// information_index.h).
inline constexpr int32_t kUserPageOverview = 1;
inline constexpr int32_t kUserPageUsage = 2;
inline constexpr int32_t kUserPageTracking = 10;
inline constexpr int32_t kUserPageDetails = 100;
inline constexpr int32_t kUserPageTaskDeadline = 1401;
inline constexpr int32_t kUserPageNotes = 1402;
inline constexpr int32_t kUserPageMonitors = 200;
inline constexpr int32_t kUserPageNotifications = 1201;
inline constexpr int32_t kUserPageSettings = 300;
// Command 3 asks for a page the user window does not have: the page stays.
inline constexpr int32_t kUserPageAbsent = 1003;

// The pages in form order; with hideNotes the Notes page gets 1000 more on
// its Tag, which keeps it out of the index.
std::vector<InformationPage> UserPages(bool hideNotes);
// The groups in creation order: Overview, Organization, Account, Monitors,
// Setup.
std::vector<InformationGroup> UserIndexGroups();
InformationIndex UserIndex(bool hideNotes);
// The page of a "show user" command (1 Overview, 2 _Monitors, 3 none that
// exists, 4 Notifications); 0 for any other command.
int32_t UserCommandPage(int32_t command);
// Whether the page offers Apply: _Task deadline, _Settings and _Notes.
bool UserPageHasApply(int32_t tag);

}  // namespace qv
