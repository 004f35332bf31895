#include "engine/upkeep/node_folder_removal.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "common/model/engine_data.h"
#include "common/records/dynamic_data.h"
#include "engine/core/engine_log.h"
#include "engine/core/scanning_engine.h"
#include "platform/tree_removal.h"

namespace qv {

void MarkRemovedName(DynamicData& record) {
  std::string name = record.Name();
  std::size_t cut = 0;
  std::size_t characters = 0;
  for (; characters < 2 && cut < name.size(); ++characters) {
    ++cut;  // past the lead byte, then past its continuation bytes
    while (cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) ++cut;
  }
  if (cut == 0) return;
  name.replace(0, cut, std::string(characters, '_'));
  record.SetName(name);
}

void RemoveNodeFolder(ScanningEngine& engine, DynamicData& record) {
  std::string folder = engine.Model().FormatNodeCaption(&record);
  if (folder.empty()) return;
  std::replace(folder.begin(), folder.end(), '\\', '/');
  // Below the statistics folder as it was reached for the cycle (a refusal
  // of it is said there): nothing is removed by its path.
  if (auto script = engine.ScriptFolder(false)) {
    if (Status removed = RemoveTreeIn(script->fd, script->path, folder); !removed.IsOk()) {
      if (IsRefusal(removed)) SayRefusal(engine, "Cannot remove", script->path + folder, removed.Text());
      WriteEngineLog(engine, 5, 0, nullptr, false, "The folder of a removed record stays: " + removed.Text());
    }
  }
  MarkRemovedName(record);
}

}  // namespace qv
