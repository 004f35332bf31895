// The Details page of the device information window without its widgets:
// the key-value tree DeviceNumbers of dates, counters and per-device files,
// in four groups ("Device", "Audit", "Database", "Per device logs"). The key
// is a row's caption, the value its second text.
//
// Reads the model and never changes it; not thread-safe.
#pragma once

#include <cstdint>
#include <string>

#include "common/presentation/tree_rows.h"
#include "platform/date_time.h"

namespace qv {

class DynamicData;
class EngineData;

inline constexpr uint16_t kDetailsGroupFlags = 0x1001;
inline constexpr uint16_t kDetailsWarningFlags = 0x400;
inline constexpr uint16_t kDetailsNoticeFlags = 0x100;

// What the page learns of the per-device folder.
struct DeviceFolderFacts {
  // The device's own folder (ClientSetupData::NodeFolder); empty when the
  // database has no per-device root.
  std::string folder;
  bool exists = false;
};

// The facts of the folder as this console reaches it.
DeviceFolderFacts DeviceFolderFactsOf(const std::string& folder);

// The rows "Uptime" and "Downtime" under `parent`, when either counter is
// not 0 ("Never online" / "Never offline" for the one that is).
void AppendUptimeRows(TreeRowTree& tree, TreeRowTree::RowId parent, const DynamicData& node);

// Appends the four groups and their rows (NumberPageShow); the caller
// cleared the tree. `now` decides whether a note deadline has passed.
void FillDeviceDetails(TreeRowTree& tree, const DynamicData& device, EngineData& model, const DeviceFolderFacts& folder,
                       DateTime now);

}  // namespace qv
