// LoadDatabaseSections: the engine's mount at the start of a cycle. It opens
// the database for writing and loads the whole model through the loader it
// shares with the console (common/mount/database_loader.h, under the
// engine's LoaderRules), or, when the file does not exist, creates a new
// database with the twelve tables and answers kMountCreated. Any other open
// failure answers the open's code: creating over an existing file could only
// fail and hide why it could not be opened.
//
// The engine's table numbers land in `tables` (YDB_Status order, -1 for a
// missing pair table of a database before 3.4); every step appends one line
// to `log`.
//
// Service thread only.
#pragma once

#include <cstdint>
#include <string>

#include "common/mount/database_loader.h"

namespace qv {

class EngineData;
class ScanningEngine;
class YDB_DataBaseEngine;

// 1 loaded, kMountCreated (1003) created, or a negative code.
int32_t LoadDatabaseSections(EngineData& model, YDB_DataBaseEngine& engine, MountTableSlots& tables,
                             std::string& log, const std::string& path);

// Fills each slot still -1 with the number of its table in the current
// generation, looked up by name (a mount stage that did not load, tests'
// and qvdiag's, leaves them unknown).
void FindEngineTables(const YDB_DataBaseEngine& engine, MountTableSlots& tables);

// The cycle's mount stage: LoadDatabaseSections into the engine's model and
// tables, the mount log written to the engine log at level 5.
int32_t MountEngineDatabase(ScanningEngine& engine, const std::string& path);

}  // namespace qv
