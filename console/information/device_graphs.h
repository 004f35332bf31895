// The Graphs page of the device information window without widgets: whether
// the three boxes show (per-device settings of the database and the
// device's graph option), which statistics file each reads, and a box's
// caption after its read.
//
// Stateless; safe from any thread.
#pragma once

#include <array>
#include <string>

#include "common/presentation/graph_file_reader.h"

namespace qv {

class DynamicData;
class EngineData;

inline constexpr const char* kGraphsDatabaseOff = "Per-device settings is disabled";
inline constexpr const char* kGraphsDeviceOff = "Per-device settings for this device is disabled";

struct DeviceGraphBox {
  const char* name;     // the box's form name
  const char* file;     // in the per-device folder
  const char* caption;
};
inline constexpr std::array<DeviceGraphBox, 3> kDeviceGraphBoxes = {{
    {"GraphBoxPing", "Ping.ys3", "Ping"},
    {"GraphBoxProcessor", "CPU.ys3", "Processor"},
    {"GraphBoxMemory", "RAM.ys3", "Memory"},
}};

// The text of GraphInformation: empty when the boxes show.
std::string DeviceGraphsInformation(const EngineData& model, const DynamicData& device);

// LoadGraphPane's read: the series of the file (none when it is missing or
// rejected) and the box caption: the caption alone for one series, else
// "<caption>. <n> graphs (Right click to choose graphs)", and
// "<caption> (Data source not available)" without a series. The file is
// read below `root`, the per-device root the device's `folder` lies in: a
// link on the way or at the name, or a pipe there, is not read.
struct DeviceGraphRead {
  GraphList graphs;
  std::string caption;
};
DeviceGraphRead ReadDeviceGraphs(const std::string& root, const std::string& folder, const DeviceGraphBox& box);

}  // namespace qv
