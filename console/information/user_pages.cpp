#include "console/information/user_pages.h"

namespace qv {

namespace {

constexpr int32_t kHiddenStep = 1000;

}  // namespace

std::vector<InformationPage> UserPages(bool hideNotes) {
  return {{"Overview", kUserPageOverview},
          {"Device usage", kUserPageUsage},
          {"User tracking", kUserPageTracking},
          {"Details", kUserPageDetails},
          {"_Task deadline", kUserPageTaskDeadline},
          {"_Notes", hideNotes ? kUserPageNotes + kHiddenStep : kUserPageNotes},
          {"_Monitors", kUserPageMonitors},
          {"Notifications", kUserPageNotifications},
          {"_Settings", kUserPageSettings}};
}

std::vector<InformationGroup> UserIndexGroups() {
  return {{"Overview", 0, 99}, {"Organization", 400, 499}, {"Account", 100, 199}, {"Monitors", 200, 299},
          {"Setup", 300, 399}};
}

InformationIndex UserIndex(bool hideNotes) {
  const std::vector<InformationGroup> groups = UserIndexGroups();
  const std::vector<InformationPage> pages = UserPages(hideNotes);
  return InformationIndex(groups, pages);
}

int32_t UserCommandPage(int32_t command) {
  switch (command) {
    case 1: return kUserPageOverview;
    case 2: return kUserPageMonitors;
    case 3: return kUserPageAbsent;
    case 4: return kUserPageNotifications;
    default: return 0;
  }
}

bool UserPageHasApply(int32_t tag) {
  return tag == kUserPageTaskDeadline || tag == kUserPageSettings || tag == kUserPageNotes;
}

}  // namespace qv
