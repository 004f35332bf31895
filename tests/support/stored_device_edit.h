// StoredDeviceEdit: a test's change to one device record stored in a real
// database file, the way the engine's save leaves it: the record as a mount
// reads it, the file open for writing beside it, and the record written back
// over its own locator before the file closes.
#pragma once

#include <string>

#include "common/database/ydb_database_engine.h"
#include "common/model/engine_data.h"
#include "common/records/dynamic_data.h"
#include "platform/status.h"

namespace qv::test {

class StoredDeviceEdit {
 public:
  // Mounts `database`, finds the device (or user) named `device` and opens
  // the file for writing; Record and Engine serve only after it succeeded.
  Status Open(const std::string& database, const std::string& device);
  DynamicData& Record() { return *record_; }
  YDB_DataBaseEngine& Engine() { return engine_; }
  // Writes the record back and closes the file.
  Status Finish();

 private:
  std::string database_;
  EngineData model_;
  DynamicData* record_ = nullptr;
  YDB_DataBaseEngine engine_;
};

}  // namespace qv::test
