// One console mount of a database, as the mount thread performs it: the
// loader (MountDatabase), the identity check, the pending commit files
// applied to the fresh model, and the events record parsed into it. The
// mount thread calls MountModel on its own engine; tools and tests that
// want a model exactly as a console sees it call MountDatabaseFile.
//
// Thread-safety: none of its own; one thread uses the engine and the model.
#pragma once

#include <cstdint>
#include <string>

#include "common/mount/database_loader.h"
#include "common/mount/mount_codes.h"

namespace qv {

class EngineData;
class FileConnectionControl;
class YDB_DataBaseEngine;

struct MountOptions {
  bool applyCommits = true;  // the console's commit-apply switch
  // The expected database identity as two words of its 64-bit image;
  // 0 and 0 mean no check.
  uint32_t identityLow = 0;
  uint32_t identityHigh = 0;
};

struct MountOutcome {
  int32_t result = 0;       // the loader's generation, or a negative code
                            // (kMountFailed: the identity is not the expected one)
  int32_t commitResult = -1;  // the commit applier's code; -1 when not applied
  int32_t eventsResult = 0;   // LoadEvents' answer; 0 when no events record was read
  MountTableSlots slots{};
};

// Mounts the database of `location` (its path as given) into `model`, a
// freshly constructed EngineData whose location and sender name the caller
// has set. Appends the loader's lines to `log`. Answers the outcome's
// result; a failed mount leaves the model partly filled (discard it).
int32_t MountModel(YDB_DataBaseEngine& engine, EngineData& model, const FileConnectionControl& location,
                   const MountOptions& options, std::string& log, MountOutcome& outcome);

// Reads the events record named by the model's settings block into the
// model's event list (freed first): only when the record belongs to the
// last scan; a record whose own size differs from the stated one is read
// again with the size the parse asks for. Answers LoadEvents' code, or 0
// when nothing was read.
int32_t RefreshModelEvents(YDB_DataBaseEngine& engine, EngineData& model);

// Sets the model's location and sender name for a database path as a
// console on `machine` sees it.
void SetModelLocation(EngineData& model, const FileConnectionControl& location);

// A synchronous console mount with a private engine: the path as given,
// this machine's name as the console's name. For tools (qvdiag mount and
// commit-apply --mounted) and tests.
int32_t MountDatabaseFile(const std::string& path, const std::string& machine, EngineData& model,
                          const MountOptions& options, std::string& log, MountOutcome& outcome);

}  // namespace qv
