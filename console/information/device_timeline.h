// The "Usage tracking" page of the device information window without its
// widgets: the periods of a device's history (DeviceHistory) as entries of a
// tree, newest on top, each with rows for type, operating system, user,
// domain, addresses, ping, processors, memory, discs, peripherals, security
// products, roles, sessions, events and audit errors, and one date item per
// entry for the page's pop-up menu.
//
// In differential mode an entry lists only what changed against the entry
// before it (underlined); otherwise every row, with the changed ones in the
// change colours. The oldest entry shown compares its heads with themselves.
//
// Row flags (the lists' flag word): an entry 0x1001, an "Offline" row 0x401,
// the change mark 0x4 (differential) or 0x2100, sub-rows of peripherals and
// security products 0x2.
//
// Not thread-safe; reads the model and never changes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/base/time_tag.h"
#include "common/presentation/tree_rows.h"

namespace qv {

class DateMenu;
class DeviceHistory;
class DynamicData;
class EngineData;

inline constexpr uint16_t kTimelineEntryFlags = 0x1001;
inline constexpr uint16_t kTimelineOfflineFlags = 0x401;
inline constexpr uint16_t kTimelineDifferentialMark = 0x4;
inline constexpr uint16_t kTimelineChangeMark = 0x2100;
inline constexpr uint16_t kTimelineSubRowFlags = 0x2;

struct TimelineRequest {
  // The filter start, already raised to the database's first scan.
  TimeTag filterStart;
  // None ("Now"): no end, so a period that began in the current minute
  // shows.
  std::optional<TimeTag> filterEnd;
  bool differential = false;
};

struct TimelineResult {
  // "Timeline - From <start of the first entry>"; empty when none was shown.
  std::string boxCaption;
  // Entries shown plus the offline periods passed over.
  int count = 0;
  // "<count> entries shown" or "No data to show".
  std::string statusText;
};

// The filter start of the page: the picker's date, raised to the database's
// first scan when it lies before it.
TimeTag TimelineFilterStart(TimeTag picked, TimeTag firstScan);

// Walks the periods of the loaded history from its first step and appends
// the entries to `tree` (which the caller cleared; newest on top, each
// entry's rows below it) and their date items to `dates`, oldest first.
// `device` is the live record the history belongs to. The view opens the
// entries.
TimelineResult BuildTimeline(DeviceHistory& history, const DynamicData& device, EngineData& model,
                             const TimelineRequest& request, TreeRowTree& tree, DateMenu& dates);

}  // namespace qv
