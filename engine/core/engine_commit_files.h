// ApplyEngineCommitFiles: the engine's take-over of the consoles' commit
// files at the start of a cycle (docs/engine.md, "Commit take-over").
//
// A secondary file left by an earlier cycle (which ended before it could
// delete it) is applied alone, and the primary waits for the next cycle.
// Otherwise the primary is renamed to the secondary name under the
// consoles' lock (TakeCommitFile), so that a record appended meanwhile lands
// in a fresh primary and none is lost, and the taken image is applied. The
// secondary-pending mark tells the cycle to delete the secondary after the
// database has been saved and closed. A take-over that fails leaves both
// files for the next cycle and answers 0 with the reason in the log; nothing
// is applied in place, so no record is ever applied twice. A taken file that
// cannot be read stays unmarked as the secondary and is recovered next cycle.
// The rename is flushed to the disk before anything is applied, and the
// removal of the secondary after the save likewise, so that a power cut
// cannot hand the same records to a later cycle again.
//
// Both files are opened beneath the database's folder (commit_file_reader.h):
// a symbolic link or a named pipe at either name is refused, neither read nor
// waited for, and said once a cycle through the warning handler, which also
// hears each record left out for a damaged id delta.
//
// A damaged file (bytes that are no records from some offset on: a write
// that never finished, the zeros a power cut leaves) has its whole records
// before the damage applied and nothing after it; a copy of the whole file
// is kept beside it ("<database>_2commit_damaged_<n>.bdat") before the
// secondary is deleted, and the damage is reported: where it starts, what
// stands there, how many bytes were not applied, and where the copy is.
//
// A record made against another database than the engine's (a "_Database"
// record before it names another identity: the database at the path was
// replaced, or made anew, after the console read it) is not applied: its
// ids would name other records here. The engine's model knows its
// database's identity; such records are copied, each with its "_Database"
// record, to "<database>_commit_foreign_<n>.bdat" before the secondary is
// deleted, and reported.
//
// Service thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/model/commit_applier.h"
#include "common/model/commit_writer.h"

namespace qv {

class EngineData;
class ScanningEngine;

// Answers (beside CommitApplier's codes for the file applied):
inline constexpr int kEngineCommitNone = 0;       // no file, or it could not be opened or taken over
inline constexpr int kEngineCommitSecondary = 1;  // the secondary file was applied completely
inline constexpr int kEngineCommitTaken = 2;      // the primary was taken over and applied

// A damaged commit file that the engine applied.
struct EngineCommitDamage {
  CommitFileDamage damage;
  std::string keptAs;       // the copy of the whole file; empty when none could be made
  std::string keepFailure;  // why no copy could be made
};
using EngineCommitDamageHandler = std::function<void(const EngineCommitDamage&)>;

// The records of a commit file made against another database, kept aside.
struct EngineCommitForeign {
  std::string file;  // the commit file they were in
  std::vector<CommitForeignRecord> records;
  std::uint64_t identity = 0;  // the engine's database's
  std::string keptAs;          // the copy; empty when none could be made
  std::string keepFailure;     // why no copy could be made
};
using EngineCommitForeignHandler = std::function<void(const EngineCommitForeign&)>;

// `log` (may be null) collects the notes; the model's commit counter counts
// the changes applied; `onCollision` hears each creation collision,
// `onDamage` a damaged file and `onWarning` each record applied whole for a
// damaged field mark.
int ApplyEngineCommitFiles(EngineData& model, const std::string& primary, const std::string& secondary,
                           std::string* log, const CommitCollisionHandler& onCollision = {},
                           const CommitFileAccess& access = {}, const EngineCommitDamageHandler& onDamage = {},
                           const CommitWarningHandler& onWarning = {},
                           const EngineCommitForeignHandler& onForeign = {});

// The damage as one line of the engine's log.
std::string EngineCommitDamageText(const EngineCommitDamage& report);

// The records kept aside as one line of the engine's log.
std::string EngineCommitForeignText(const EngineCommitForeign& report);

// Deletes the secondary commit file after the database was saved, and
// flushes the folder so that the deletion survives a power cut. False when
// the file could not be deleted (it is then recovered next cycle).
bool RemoveSecondaryCommitFile(const std::string& secondary, const CommitFileAccess& access = {});

// The cycle's stage: the engine's files, each collision logged (level 1,
// code 2) and turned into a notification event, each record applied whole
// for a damaged field mark logged (level 1, code 2), records made against
// another database logged (level 1, code 2) and turned into a notification.
// Answers the number of changes applied.
int32_t ApplyEngineCommitStage(ScanningEngine& engine, std::string& logText);

}  // namespace qv
