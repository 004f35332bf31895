#include "engine/core/engine_commit_files.h"

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "common/model/commit_database_identity.h"
#include "common/model/commit_file_tail.h"
#include "common/model/engine_data.h"
#include "common/records/event_object.h"
#include "engine/core/engine_log.h"
#include "engine/core/scanning_engine.h"
#include "platform/file_system.h"

namespace qv {
namespace {

bool Exists(FileSystem& fs, const std::string& path) {
  auto found = fs.Stat(path);
  return found.IsOk();
}

// A commit file refused at its name (a symbolic link, a named pipe, anything
// but a regular file): nothing was read or waited for. Said once, whatever
// the log level: the consoles' changes stay unapplied until it is mended.
void WarnRefused(const Status& status, const std::string& path, const CommitWarningHandler& onWarning) {
  if (status.Code() != StatusCode::kNotRegularFile || !onWarning) return;
  onWarning("The commit file " + path + " was refused and not read (" + status.Reason() + ")");
}


// Keeps a copy of the damaged file (its bytes in `image`, or read again when
// empty) and reports the damage.
void ReportDamage(const std::shared_ptr<FileSystem>& fs, const std::string& path, CommitFileDamage damage,
                  std::vector<uint8_t> image, const std::function<void(const std::string&)>& note,
                  const EngineCommitDamageHandler& onDamage) {
  EngineCommitDamage report;
  damage.file = path;
  report.damage = std::move(damage);
  std::string error;
  if (image.empty() && !ReadCommitFile(path, image, &error, fs.get())) {
    report.keepFailure = error;
  } else {
    auto kept = KeepDamagedCommitBytes(fs, path, image);
    if (kept) {
      report.keptAs = *kept;
    } else {
      report.keepFailure = kept.GetStatus().Text();
    }
  }
  note(report.keptAs.empty() ? "Damaged file not kept: " + report.keepFailure + ". "
                             : "Damaged file kept as " + report.keptAs + ". ");
  if (onDamage) onDamage(report);
}

// Copies the records made against another database (from `image`, or the
// file read again when empty) to a file of their own and reports them.
void KeepForeign(const std::shared_ptr<FileSystem>& fs, const std::string& primary, const std::string& path,
                 const EngineData& model, const std::vector<CommitForeignRecord>& records, std::vector<uint8_t> image,
                 const std::function<void(const std::string&)>& note, const EngineCommitForeignHandler& onForeign) {
  EngineCommitForeign report;
  report.file = path;
  report.records = records;
  report.identity = model.databaseIdentity;
  std::string error;
  if (image.empty() && !ReadCommitFile(path, image, &error, fs.get())) {
    report.keepFailure = error;
  } else {
    std::vector<uint8_t> kept;
    for (const CommitForeignRecord& record : records) {
      if (record.offset > image.size() || record.bytes > image.size() - record.offset) continue;
      const auto from = image.begin() + static_cast<std::ptrdiff_t>(record.offset);
      kept.insert(kept.end(), from, from + static_cast<std::ptrdiff_t>(record.bytes));
    }
    auto written = KeepForeignCommitBytes(fs, primary, kept);
    if (written) {
      report.keptAs = *written;
    } else {
      report.keepFailure = written.GetStatus().Text();
    }
  }
  note(report.keptAs.empty() ? "Records of another database not kept: " + report.keepFailure + ". "
                             : "Records of another database kept as " + report.keptAs + ". ");
  if (onForeign) onForeign(report);
}

}  // namespace

std::string EngineCommitForeignText(const EngineCommitForeign& report) {
  std::string text = "The commit file " + report.file + " holds " + std::to_string(report.records.size()) +
                     " change(s) made against another database than this one (" +
                     DatabaseIdentityText(report.identity) + "), as when the database was replaced or moved away " +
                     "after a console read it: they were not applied";
  for (const CommitForeignRecord& record : report.records) {
    text += "; " + record.kind + " from [" + record.sender + "] for database " + DatabaseIdentityText(record.identity);
  }
  text += report.keptAs.empty() ? "; no copy of them could be kept (" + report.keepFailure + ")"
                                : "; they are kept as " + report.keptAs;
  return text;
}

std::string EngineCommitDamageText(const EngineCommitDamage& report) {
  const CommitFileDamage& damage = report.damage;
  std::string text = "The commit file " + damage.file + " is damaged from offset " + std::to_string(damage.offset) +
                     " on (" + damage.reason + "): the records before it were applied, the " +
                     std::to_string(damage.bytes) + " bytes from there were not";
  text += report.keptAs.empty() ? "; no copy of the file could be kept (" + report.keepFailure + ")"
                                : "; the whole file is kept as " + report.keptAs;
  return text;
}

bool RemoveSecondaryCommitFile(const std::string& secondary, const CommitFileAccess& access) {
  const std::shared_ptr<FileSystem> fs = access.fileSystem ? access.fileSystem : PosixFileSystem();
  const Status removed = fs->Remove(secondary);
  if (!removed && removed.Code() != StatusCode::kNotFound) return false;
  // A failed flush leaves a file that a power cut may bring back; the next
  // cycle then recovers it as it would recover any secondary file.
  (void)fs->SyncFolder(FolderPart(secondary));
  return true;
}

int ApplyEngineCommitFiles(EngineData& model, const std::string& primary, const std::string& secondary,
                           std::string* log, const CommitCollisionHandler& onCollision,
                           const CommitFileAccess& access, const EngineCommitDamageHandler& onDamage,
                           const CommitWarningHandler& onWarning, const EngineCommitForeignHandler& onForeign) {
  const std::shared_ptr<FileSystem> fs = access.fileSystem ? access.fileSystem : PosixFileSystem();
  const auto note = [&](const std::string& text) {
    if (log != nullptr) *log += text;
  };
  model.commitCounter = 0;
  CommitApplier applier(model, log);
  applier.SetCollisionHandler(onCollision);
  applier.SetWarningHandler(onWarning);
  applier.SetFileSystem(fs);

  if (Exists(*fs, secondary)) {
    note("Recovery. Using secondary Commit file (" + secondary + "). ");
    model.secondaryApplied = 1;
    const int applied = applier.ApplyFile(secondary);
    WarnRefused(applier.Failure(), secondary, onWarning);
    if (applier.Damage()) ReportDamage(fs, secondary, *applier.Damage(), {}, note, onDamage);
    if (!applier.Foreign().empty()) KeepForeign(fs, primary, secondary, model, applier.Foreign(), {}, note, onForeign);
    return applied;
  }
  if (!Exists(*fs, primary)) {
    note("Commit file (" + primary + ") not found.");
    return kEngineCommitNone;
  }
  const CommitTakeResult taken = TakeCommitFile(primary, secondary, access);
  if (taken.code != kCommitTaken) {
    // The files stay as they are: the next cycle takes the primary over (or
    // recovers a secondary that a rename left behind).
    note("Commit file (" + primary + ") not taken over: " +
         (taken.message.empty() ? taken.status.Reason() : taken.message) + ". ");
    WarnRefused(taken.status, primary, onWarning);
    return kEngineCommitNone;
  }
  if (!taken.message.empty()) note(taken.message + ". ");
  std::vector<uint8_t> image;
  std::string error;
  if (!ReadCommitFile(secondary, image, &error, fs.get())) {
    // Taken but not read: the secondary stays unmarked, so the cycle keeps
    // it and the next one recovers it.
    note("Could not open " + secondary + ". " + error + " ");
    return kEngineCommitNone;
  }
  model.secondaryApplied = 1;
  note(secondary + " opened. ");
  if (image.size() >= kCommitFileMinimumSize) note(std::to_string(image.size()) + " bytes to commit. ");
  // A file too short for a record is still looked at: its bytes may be the
  // damage to report.
  applier.ApplyImage(image);
  if (!applier.Foreign().empty()) KeepForeign(fs, primary, secondary, model, applier.Foreign(), image, note, onForeign);
  if (applier.Damage()) ReportDamage(fs, secondary, *applier.Damage(), std::move(image), note, onDamage);
  return kEngineCommitTaken;
}

int32_t ApplyEngineCommitStage(ScanningEngine& engine, std::string& logText) {
  const bool wantLog = engine.Model().store.logLevel > 4;
  const auto onCollision = [&engine](const CommitCollision& collision) {
    const std::string text = "Two consoles created " + collision.kind + " " + std::to_string(collision.id) +
                             " at once ([" + collision.firstSender + "] and [" + collision.secondSender +
                             "]); the later creation replaced the earlier one";
    WriteEngineLog(engine, 1, 2, nullptr, false, text);
    engine.Model().Events().push_back(std::make_unique<EventObject>(kEventKindNotification, text));
  };
  // Whatever the log level: changes a console sent were lost.
  const auto onDamage = [&engine](const EngineCommitDamage& damage) {
    const std::string text = EngineCommitDamageText(damage);
    WriteEngineLog(engine, 1, 2, nullptr, false, text);
    engine.Model().Events().push_back(std::make_unique<EventObject>(kEventKindNotification, text));
  };
  // Whatever the log level: a console's change may have been overwritten or
  // left out, or a commit file was refused.
  const auto onWarning = [&engine](const std::string& text) { WriteEngineLog(engine, 1, 2, nullptr, false, text); };
  // Whatever the log level: changes a console sent were not applied.
  const auto onForeign = [&engine](const EngineCommitForeign& foreign) {
    const std::string text = EngineCommitForeignText(foreign);
    WriteEngineLog(engine, 1, 2, nullptr, false, text);
    engine.Model().Events().push_back(std::make_unique<EventObject>(kEventKindNotification, text));
  };
  // Records made against another database than the one open are kept aside.
  const double identity = engine.Database().Header().databaseIdentity;
  static_assert(sizeof identity == sizeof engine.Model().databaseIdentity);
  std::memcpy(&engine.Model().databaseIdentity, &identity, sizeof identity);
  ApplyEngineCommitFiles(engine.Model(), engine.Location().CommitFileName(),
                         engine.Location().SecondCommitFileName(), wantLog ? &logText : nullptr, onCollision, {},
                         onDamage, onWarning, onForeign);
  return static_cast<int32_t>(engine.Model().commitCounter);
}

}  // namespace qv
