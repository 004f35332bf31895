// The mount state in the main window's status bar: panel 1 (the settings
// object's mount-state text and, after commits, their number in braces)
// and the status bar's hint (mounted or not, the database's warnings, why
// the write-access list refuses this console, the last scan's start and end
// and the next scan), and the message when a file chosen to mount is no
// database and the mounted one stays.
#pragma once

#include <cstdint>
#include <string>

#include "platform/date_time.h"

namespace qv {

// `stateText`, then " {<commits>}" when mounted and commits is not 0.
std::string MountPanelText(const std::string& stateText, bool mounted, uint32_t commits);

struct MountHintFacts {
  bool mounted = false;
  std::string frontStateText;    // the database front's state items, ". " after each
  std::string writeAccessRefusal;  // WriteAccessRefusal (write_access_refusal.h) of the mounted model
  bool registryKnown = false;    // the model has a service settings object
  int registryResult = 0;        // its last read's answer (-4 offline)
  DateTime scanStart;
  DateTime lastWrite;
  int32_t scanIntervalMinutes = 0;
};

std::string MountStateHint(const MountHintFacts& facts);

// "'<path>' cannot be mounted: <reason>.\n\nThe database '<mounted>' stays
// mounted." (`reason` as CheckDatabaseFile words it).
std::string MountRefusalText(const std::string& path, const std::string& reason, const std::string& mounted);

}  // namespace qv
