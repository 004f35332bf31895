// The main window's dashboard without its widgets: the headlines, the two
// rich-text summaries, the GeneralInformation rows (monitoring events, task
// deadlines, notifications, a newer database), the status texts of the
// device and user pages and the counts text of the hidden page and the tray
// tip. The page gathers the facts of the settings object, the database front
// and the services into DashboardFacts and hands in its controls as a
// RichTextSink and a TreeRowTree.
//
// GeneralInformation rows: top rows are bold, red and on the bit-12
// background (0x1401); a row's id is the record it opens on a double click
// (a device or user id; 0 none). Task deadline rows of users are
// underlined.
//
// Everything reads the model and never changes it. User-interface thread
// only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "console/lists/domain_statistics.h"

namespace qv {

class EngineData;
class RichTextSink;
class TreeRowTree;
class VListViewHandler;

inline constexpr std::uint16_t kDashboardTopRow = 0x1401;
inline constexpr std::uint16_t kDashboardUserDeadline = 0x0004;
// The database revision this console supports (3.8).
inline constexpr std::uint32_t kSupportedDatabaseRevision = 0x30008;

// What the dashboard needs to know beside the model.
struct DashboardFacts {
  // The database front has a database mounted.
  bool mounted = false;
  // The settings object's initial-scan test: the service settings were read
  // and the engine has not completed a scan yet.
  bool initialScan = false;
  bool engineRunning = false;
  bool bothServicesInstalled = false;
  // The engine's status text from the registry; asked only while the
  // database waits to be populated.
  std::function<std::string()> engineStatus;
  // The mounted database was written by a newer program; its version word
  // (major in the high 16 bits, minor in the low 16).
  bool newerRevision = false;
  std::uint32_t databaseVersion = 0;
};

// The counters behind the summaries, the page texts and the counts text.
struct DashboardCounts {
  console::DomainStatistics stats;
  // The online count of CountAllUsersByState, and every user it counted
  // (online, offline and obsolete). Counters 17, 22 and 24 of `stats` hold
  // its online, offline and obsolete users.
  int usersOnline = 0;
  int usersHeld = 0;

  std::int32_t OnlineDevices() const { return stats[13] + stats[14] + stats[15]; }
  std::int32_t OfflineDevices() const { return stats[19] + stats[20] + stats[21]; }
  // The devices the database holds: online, offline and obsolete.
  std::int32_t HeldDevices() const { return OnlineDevices() + OfflineDevices() + stats[25]; }
  // The domains, with an online device or without.
  std::int32_t HeldDomains() const { return stats[18] + stats[23]; }
};

// What a fill decided for the page's other controls.
struct DashboardContent {
  std::string wizardHeadline;  // the headline panel shows only when not empty
  std::string deviceHeadline = "Devices";
  std::string userHeadline = "Users";
  // Set when the statistics were shown (a populated, mounted database).
  std::optional<DashboardCounts> counts;
  // Page status texts 1 and 2, set with the counts.
  std::string devicesStatus;
  std::string usersStatus;
};

// The statistics of all domains and the user counts by state. `users`,
// when given, receives the three user counters (the settings object's).
DashboardCounts GatherDashboardCounts(EngineData& model, console::UserCounters* users = nullptr);

// Empties the three controls and refills them. The tree is refilled inside
// one held update and expanded whole.
DashboardContent FillDashboardContent(EngineData& model, const DashboardFacts& facts, const VListViewHandler& handler,
                                      RichTextSink& deviceText, RichTextSink& userText, TreeRowTree& information,
                                      console::UserCounters* users = nullptr);

// The GeneralInformation rows of a populated database, appended at the top
// level of the tree (which the caller empties).
void AddGeneralInformation(EngineData& model, const DashboardFacts& facts, TreeRowTree& information);

// "N devices online. M devices offline. "
std::string DevicesStatusText(const DashboardCounts& counts);
// "N users online on D devices. M users offline. "
std::string UsersStatusText(const DashboardCounts& counts);
// "\rDomains: ..\rDevices: .. (.. online)\rUsers: .. (.. online)\r\rEvents: .."
// (what the database holds) and, with open notifications, "\rNotifications: ..".
std::string DashboardCountsText(EngineData& model, const DashboardCounts& counts);

// The events whose responses were triggered (not deleted).
std::int32_t TriggeredResponseCount(const EngineData& model);

}  // namespace qv
