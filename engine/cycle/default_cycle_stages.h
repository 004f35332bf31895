// The stages a real scan cycle runs: the database loader, the commit
// application, the file operations, the daily upkeep, the scan phase, mail,
// the save and the heartbeat, each filled into a CycleStages table
// (engine/core/cycle_stages.h) for the engine object to call.
//
// This room sits on top of the engine's others: it is the one place that
// names every stage, so the host, the tools and the tests that run a real
// cycle take the table from here.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/cycle_stages.h"

namespace qv {

CycleStages DefaultCycleStages();

// The default file operations of the folder moves: 1, or -1 with the
// engine's move-error text set.
int32_t MoveFilesByPattern(ScanningEngine& engine, const std::string& from, const std::string& to,
                           const std::string& pattern);
int32_t MoveFolder(ScanningEngine& engine, const std::string& from, const std::string& to);

}  // namespace qv
