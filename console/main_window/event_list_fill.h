// The main window's event list: the entries of the event feed (NewsList) in
// one of four orders, filtered by kind, text, device and user, grouped
// under heads by date, kind or device, written into a row tree, with the
// page's status text.
//
// The fill takes the feed's lock without waiting: a busy feed (the mount
// thread loading it) postpones the fill, which the next refresh repeats.
// Entries are read, never reordered: the feed keeps its arrival order for
// other readers.
//
// Grouping by device uses the device name itself as the key, so two devices
// are never merged under one head, whatever their name checksums; the head's
// value stays the checksum of its name.
//
// Thread-safety: the user-interface thread fills; the feed's lock guards the
// entries while they are read.
#pragma once

#include <cstdint>
#include <string>

#include "common/presentation/tree_rows.h"

namespace qv {

class EngineData;
class NewsList;

// The four orders of "SortInformation".
inline constexpr int32_t kEventOrderArrival = 0;
inline constexpr int32_t kEventOrderDate = 1;
inline constexpr int32_t kEventOrderKind = 2;
inline constexpr int32_t kEventOrderDevice = 3;

struct EventListFilter {
  int32_t order = kEventOrderDate;
  int32_t mask = -1;        // "Main_Info": bit n shows kind n
  std::string text;         // the "Event text" filter
  std::string device;
  std::string user;
};

struct EventListFill {
  bool filled = false;  // false: the feed was busy, nothing changed
  int32_t total = 0;    // entries inside the window
  int32_t shown = 0;
  std::string columnOneCaption;  // "Time" when grouped by device, else "Device"
  std::string status;            // page status text 4
};

// Refills `tree` from the feed. `model` is the mounted model, or null when
// no database is mounted (the list then stays empty). The feed's changed
// mark is cleared when the fill ran.
EventListFill FillEventList(TreeRowTree& tree, NewsList& feed, const EngineData* model,
                            const EventListFilter& filter);

}  // namespace qv
