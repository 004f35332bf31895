#include "console/information/device_graphs.h"

#include <filesystem>

#include "common/model/engine_data.h"
#include "common/records/dynamic_data.h"
#include "common/records/engine_data_store.h"

namespace qv {

std::string DeviceGraphsInformation(const EngineData& model, const DynamicData& device) {
  if ((model.store.engineOptions & kEngineOptionPerNodeFolders) == 0) return kGraphsDatabaseOff;
  if ((device.optionsB & kDdOptionBGraphs) == 0) return kGraphsDeviceOff;
  return {};
}

DeviceGraphRead ReadDeviceGraphs(const std::string& root, const std::string& folder, const DeviceGraphBox& box) {
  DeviceGraphRead read;
  const int32_t added = folder.empty() ? 0
                                       : ReadGraphFile((std::filesystem::path(folder) / box.file).string(),
                                                       read.graphs, nullptr, nullptr, root);
  if (added <= 0) {
    read.graphs.clear();
    read.caption = std::string(box.caption) + " (Data source not available)";
  } else if (read.graphs.size() == 1) {
    read.caption = box.caption;
  } else {
    read.caption = std::string(box.caption) + ". " + std::to_string(read.graphs.size()) +
                   " graphs (Right click to choose graphs)";
  }
  return read;
}

}  // namespace qv
